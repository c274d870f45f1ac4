/*
 * Checks how a set of controller keys is classified as controllable, fanless or unsupported. Each
 * case takes a valid set for two fans, changes or removes a few keys and compares the result,
 * including the reason text. The checks stop at the first failure, so their order is part of the
 * expected behaviour. Explanations and hashing are checked separately.
 */
#include "app/hardware/FanControlSupport.h"

#include <map>
#include <unordered_set>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Keys = std::map<std::string, double>;

// Stands in for the hardware with a map lookup in which a missing key gives nullopt. The lambda
// holds keys by reference, so it is usable only while the caller's map lives.
FanControlSupport classify(const Keys& keys)
{
    return FanControlSupport::classify([&](const std::string& key) -> std::optional<double> {
        const auto found = keys.find(key);
        return found == keys.end() ? std::nullopt : std::optional<double>(found->second);
    });
}

// A valid starting point for every case. The two fans hold different accepted modes, 0 and 3. Keys
// number the fans from 0 but messages count from 1, so F1Mx is reported as fan 2.
Keys twoGoodFans()
{
    return {{"FNum", 2},    {"F0Mn", 1200}, {"F0Mx", 6000}, {"F0Md", 0},
            {"F1Mn", 1200}, {"F1Mx", 6000}, {"F1Md", 3},    {"Ftst", 0}};
}

FanControlSupport unsupported(const std::string& reason)
{
    return FanControlSupport{FanControlSupport::Unsupported{reason}};
}

TEST(FanControlSupportTest, ClassifiesByTheFirstFailedCheck)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::optional<double>> changes; // nullopt removes the key
        FanControlSupport expected;
    };
    const FanControlSupport modeKeys{FanControlSupport::ModeKeys{}};
    const FanControlSupport noFans{FanControlSupport::NoFans{}};
    // A missing or zero FNum means no fans, while a negative, fractional or too large one is
    // unsupported. The range must satisfy minimum below maximum, so 6000 to 6000 fails. The mode
    // key may be spelled F0Md or F0md, and a missing Ftst is accepted just like 0 or 1. The last
    // case breaks both range and mode and must name the range.
    const Case cases[] = {
        {"two good fans", {}, modeKeys},
        {"no FNum", {{"FNum", std::nullopt}}, noFans},
        {"FNum 0", {{"FNum", 0}}, noFans},
        {"FNum 17", {{"FNum", 17}}, unsupported("unexpected fan count")},
        {"FNum 1.5", {{"FNum", 1.5}}, unsupported("unexpected fan count")},
        {"FNum negative", {{"FNum", -1}}, unsupported("unexpected fan count")},
        {"fan 2 max 25000", {{"F1Mx", 25000}}, unsupported("fan 2 reports no valid speed range")},
        {"fan 2 min equals max", {{"F1Mn", 6000}}, unsupported("fan 2 reports no valid speed range")},
        {"fan 1 negative min", {{"F0Mn", -1}}, unsupported("fan 1 reports no valid speed range")},
        {"fan 1 without max", {{"F0Mx", std::nullopt}}, unsupported("fan 1 reports no valid speed range")},
        {"lower-case mode key", {{"F0Md", std::nullopt}, {"F0md", 1}}, modeKeys},
        {"no mode key", {{"F0Md", std::nullopt}}, unsupported("fan 1 has no control register")},
        {"mode 4", {{"F0Md", 4}}, unsupported("fan 1 reports an unknown mode")},
        {"mode 2.5", {{"F0Md", 2.5}}, unsupported("fan 1 reports an unknown mode")},
        {"Ftst 2", {{"Ftst", 2}}, unsupported("unexpected unlock value")},
        {"Ftst 1", {{"Ftst", 1}}, modeKeys},
        {"no Ftst", {{"Ftst", std::nullopt}}, modeKeys},
        {"range checked before mode",
         {{"F0Mx", 30000}, {"F0Md", 9}},
         unsupported("fan 1 reports no valid speed range")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's changes from leaking into the next.
        Keys keys = twoGoodFans();
        for (const auto& [key, value] : c.changes) {
            if (value)
                keys[key] = *value;
            else
                keys.erase(key);
        }
        EXPECT_EQ(classify(keys), c.expected);
    }
}

TEST(FanControlSupportTest, ExplanationsAndHashing)
{
    EXPECT_EQ(FanControlSupport{FanControlSupport::NoFans{}}.explanation(),
              "This Mac has no fans. Tavelin shows temperatures only.");
    EXPECT_EQ(unsupported("unexpected unlock value").explanation(),
              "Tavelin doesn't recognise this Mac's fan controller (unexpected unlock value), so it monitors only "
              "and never changes your fans.");
    // A supported controller has nothing to explain, so there is no text at all rather than an
    // empty one.
    EXPECT_EQ(FanControlSupport{FanControlSupport::ModeKeys{}}.explanation(), std::nullopt);

    // The reason takes part in equality: the two "a" entries collapse, "b" stays apart, and NoFans
    // makes three.
    std::unordered_set<FanControlSupport> set{unsupported("a"), unsupported("a"), unsupported("b"),
                                              FanControlSupport{FanControlSupport::NoFans{}}};
    EXPECT_EQ(set.size(), 3u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
