#include "smcsim/SimulatedMachine.h"
#include "fakes/TestPaths.h"

#include <string>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

std::string profileWith(const std::string& smc, const std::string& extra = {})
{
    return R"({"schemaVersion":1,"model":"Mac15,7","os":"14.5.0","architecture":"arm64","origin":"simulated",)"
           R"("smc":)" +
           smc + R"(,"hid":{"PMU tdie1":40})" + extra + "}";
}

TEST(SimulatedMachineTest, ShippedProfilesLoad)
{
    for (const char* name :
         {"two-fan-apple-silicon-laptop", "fanless-apple-silicon-laptop", "unknown-fan-controller"}) {
        SCOPED_TRACE(name);
        const auto machine = SimulatedMachine::load(testPaths::sourceDir() + "/profiles/" + name + ".json");
        ASSERT_TRUE(machine) << machine.error();
        EXPECT_FALSE(machine->smc.empty());
    }
}

TEST(SimulatedMachineTest, AssignsDefaultTypesAndHonoursOverrides)
{
    const auto machine = SimulatedMachine::parse(
        profileWith(R"({"FNum":2,"F0Md":1,"F0md":0,"Ftst":0,"FS! ":3,"F0Ac":1200.5,"TC0P":40.5,"TB0T":30,"PSTR":8.5})",
                    R"(,"simulation":{"temperatureType":"sp78","types":{"TB0T":"fpe2"}})"));
    ASSERT_TRUE(machine) << machine.error();
    const std::pair<const char*, const char*> expected[] = {{"FNum", "ui8 "}, {"F0Md", "ui8 "}, {"F0md", "ui8 "},
                                                            {"Ftst", "ui8 "}, {"FS! ", "ui16"}, {"F0Ac", "flt "},
                                                            {"TC0P", "sp78"}, {"TB0T", "fpe2"}, {"PSTR", "flt "}};
    for (const auto& [key, type] : expected)
        EXPECT_EQ(machine->smc.at(key).type, type) << key;
}

TEST(SimulatedMachineTest, MalformedProfileNamesTheProblem)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "the top level is not an object"},
        {R"({"schemaVersion":1,"os":"1","architecture":"a","origin":"o","smc":{},"hid":{}})", "missing \"model\""},
        {profileWith("[]"), "missing or non-object \"smc\""},
        {profileWith(R"({"FNum5":1})"), "smc key \"FNum5\" is not four bytes long"},
        {profileWith(R"({"FNum":"2"})"), "smc key \"FNum\" is not a number"},
        {profileWith(R"({"FNum":300})"), "smc key \"FNum\" value does not fit its type \"ui8 \""},
        {profileWith(R"({"F0Md":0.5})"), "smc key \"F0Md\" value does not fit its type \"ui8 \""},
        {profileWith(R"({"#KEY":3})"), "smc key \"#KEY\" is the simulator's own"},
        {profileWith(R"({"TC0P":40})", R"(,"simulation":{"types":{"TC0P":"ch8*"}})"),
         "simulation type of \"TC0P\" is not a known type"},
        {profileWith(R"({"TC0P":40})", R"(,"simulation":{"types":{"TC0D":"sp78"}})"),
         "simulation type given for \"TC0D\", which has no value"},
        {profileWith(R"({})", R"(,"simulation":{"pressureCelsius":[90,80,100]})"),
         "simulation \"pressureCelsius\" must increase"},
        {profileWith(R"({})", R"(,"simulation":{"timeConstantSeconds":0})"),
         "simulation \"timeConstantSeconds\" must be above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto machine = SimulatedMachine::parse(c.text);
        ASSERT_FALSE(machine);
        EXPECT_EQ(machine.error(), c.message);
    }
    EXPECT_FALSE(SimulatedMachine::parse(R"({"schemaVersion":1,"model":"m","os":"1","architecture":"a",)"
                                         R"("origin":"o","smc":{},"hid":{"":3}})"));
    const auto missing = SimulatedMachine::load("/nonexistent/profile.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot open /nonexistent/profile.json");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
