#include "smcsim/SmcDevice.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "csmc/SMC.h"
#include "csmc/smc.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TestPaths.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

SimulatedMachine twoFanLaptop()
{
    auto machine =
        SimulatedMachine::load(testPaths::sourceDir() + "/profiles/two-fan-apple-silicon-laptop.json");
    EXPECT_TRUE(machine) << machine.error();
    return *machine;
}

// The device served in-process through the csmc transport, on virtual time.
class SmcDeviceTest : public ::testing::Test
{
protected:
    explicit SmcDeviceTest(SimulatedMachine machine = twoFanLaptop())
        : device(machine, queue.clock(), [this] { return load; })
    {
        smc_set_transport(&SmcDevice::exchange, &device);
    }
    ~SmcDeviceTest() override { smc_set_transport(nullptr, nullptr); }

    void elapse(std::chrono::milliseconds duration) { queue.advanceBy(duration); }

    smc_param request(std::uint8_t command, const char* key = "", std::uint32_t data32 = 0, bool writer = true)
    {
        smc_param in{};
        in.command = command;
        in.key = smc_key_code(key);
        in.data32 = data32;
        const auto reply = device.handle(reinterpret_cast<const std::uint8_t*>(&in), writer);
        smc_param out{};
        std::memcpy(&out, reply.data(), SMC_PARAM_SIZE);
        return out;
    }

    smc_param control(const char* name, std::uint32_t data32, const std::string& argument = {})
    {
        smc_param in{};
        in.command = SMC_CMD_CONTROL;
        in.key = smc_key_code(name);
        in.data32 = data32;
        std::memcpy(in.data, argument.data(), std::min<std::size_t>(argument.size(), SMC_MAX_DATA));
        smc_param out{};
        std::memcpy(&out, device.handle(reinterpret_cast<const std::uint8_t*>(&in), true).data(), SMC_PARAM_SIZE);
        return out;
    }

    ManualMainQueue queue;
    double load = 0.0;
    SmcDevice device;
};

TEST_F(SmcDeviceTest, ServesTheProfileWithRealTypesAndSizes)
{
    struct Case
    {
        const char* key;
        const char* type;
        std::uint32_t size;
        double value;
    };
    const Case cases[] = {{"FNum", "ui8 ", 1, 2},    {"F0Ac", "flt ", 4, 1200}, {"F1Mx", "flt ", 4, 6200},
                          {"F0Md", "ui8 ", 1, 0},    {"Ftst", "ui8 ", 1, 0},    {"Tp01", "flt ", 4, 44.25},
                          {"TB0T", "sp78", 2, 30.5}, {"PSTR", "flt ", 4, 8.5},  {"#KEY", "ui32", 4, 35},
                          {"XTPL", "ui8 ", 1, 0}};
    elapse(5s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        smc_value value{};
        ASSERT_EQ(smc_read(c.key, &value), 0);
        EXPECT_STREQ(value.type, c.type);
        EXPECT_EQ(value.size, c.size);
        EXPECT_DOUBLE_EQ(smc_decode(&value, nullptr), c.value);
    }
    const auto keys = SMC::allKeys();
    ASSERT_EQ(keys.size(), 35u);
    EXPECT_EQ(keys.front(), "#KEY");
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(SMC::hidTemperatures().at("PMU tdie10"), 47.0);
}

TEST_F(SmcDeviceTest, MalformedRequestsAreRefusedNeverFatal)
{
    EXPECT_EQ(request(0x42).result, SmcDevice::resultBadRequest);
    EXPECT_EQ(request(SMC_CMD_KEY_INFO, "Nope").result, SmcDevice::resultUnknownKey);
    EXPECT_EQ(request(SMC_CMD_READ_KEY, "F0Ac").result, SmcDevice::resultBadRequest); // size 0, not 4
    EXPECT_EQ(request(SMC_CMD_KEY_AT_INDEX, "", 0xFFFFFFFFu).result, SmcDevice::resultUnknownKey);
    EXPECT_EQ(request(SMC_CMD_HID_READ, "", 9999).result, SmcDevice::resultUnknownKey);
    EXPECT_EQ(control("WHAT", 1).result, SmcDevice::resultBadRequest);
    std::mt19937 random(7);
    std::uint8_t bytes[SMC_PARAM_SIZE];
    for (int round = 0; round < 2000; ++round) {
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        EXPECT_GE(device.handle(bytes, round % 2 == 0).size(), std::size_t{SMC_PARAM_SIZE});
    }
}

TEST_F(SmcDeviceTest, WritesNeedAWriterAndAWritableKeyOfTheRightSize)
{
    smc_param in{};
    in.command = SMC_CMD_WRITE_KEY;
    in.key = smc_key_code("F0Tg");
    in.info_size = 4;
    const float speed = 3000.0f;
    std::memcpy(in.data, &speed, 4);
    const auto result = [&](bool writer) {
        return device.handle(reinterpret_cast<const std::uint8_t*>(&in), writer)[offsetof(smc_param, result)];
    };
    EXPECT_EQ(result(false), SmcDevice::resultNotPermitted);
    EXPECT_EQ(control("PRES", 3).result, SmcDevice::resultOk);
    in.info_size = 2;
    EXPECT_EQ(result(true), SmcDevice::resultBadRequest);
    in.info_size = 4;
    EXPECT_EQ(result(true), SmcDevice::resultOk);
    EXPECT_EQ(device.value("F0Tg"), 3000.0);
    EXPECT_EQ(smc_write_number("Tp01", 20.0), -1); // read-only
    EXPECT_EQ(smc_write_number("PSTR", 20.0), -1);
    EXPECT_EQ(smc_write_number("F0Md", 2.0), -1);
}

TEST_F(SmcDeviceTest, ManualModeNeedsTheUnlockAndSlewsTowardTheTarget)
{
    ASSERT_EQ(smc_write_number("F0Tg", 4200.0), 0);
    ASSERT_EQ(smc_write_number("F0Md", 1.0), 0);
    EXPECT_EQ(smc_read_number("F0Md"), 0.0); // locked: the controller keeps the fan
    ASSERT_EQ(smc_write_number("Ftst", 1.0), 0);
    ASSERT_EQ(smc_write_number("F0Md", 1.0), 0);
    EXPECT_EQ(smc_read_number("F0Md"), 1.0);
    ASSERT_EQ(smc_write_number("F0Tg", 4200.0), 0);
    elapse(1s);
    EXPECT_NEAR(smc_read_number("F0Ac"), 1200.0 + 1500.0, 1.0);
    elapse(2s);
    EXPECT_NEAR(smc_read_number("F0Ac"), 4200.0, 1.0);
    ASSERT_EQ(smc_write_number("F0Tg", 9000.0), 0); // beyond the range: held at the maximum
    elapse(5s);
    EXPECT_NEAR(smc_read_number("F0Ac"), 5700.0, 1.0);
    EXPECT_NEAR(smc_read_number("F1Ac"), 1300.0, 1.0); // the other fan stays on automatic

    ASSERT_EQ(smc_write_number("Ftst", 0.0), 0); // locking again hands every fan back
    EXPECT_EQ(smc_read_number("F0Md"), 0.0);
    elapse(10s);
    EXPECT_NEAR(smc_read_number("F0Ac"), 1200.0, 1.0);
}

TEST_F(SmcDeviceTest, LoadHeatsAndFansCoolAndAutomaticFansFollowTheirCurve)
{
    load = 1.0;
    elapse(120s);
    const double hot = smc_read_number("Tp0D");
    EXPECT_GT(hot, 60.0); // automatic fans have spun up...
    EXPECT_GT(smc_read_number("F0Ac"), 1200.0);
    EXPECT_NEAR(smc_read_number("F0Tg"), smc_read_number("F0Ac"), 50.0);
    EXPECT_GT(SMC::hidTemperatures().at("PMU tdie1"), 60.0);
    EXPECT_DOUBLE_EQ(smc_read_number("TCHP"), 0.0); // an implausible file value never moves

    ASSERT_EQ(smc_write_number("Ftst", 1.0), 0);
    for (const char* fan : {"F0", "F1"}) {
        ASSERT_EQ(smc_write_number((std::string(fan) + "Md").c_str(), 1.0), 0);
        ASSERT_EQ(smc_write_number((std::string(fan) + "Tg").c_str(), 7000.0), 0);
    }
    elapse(120s);
    EXPECT_LT(smc_read_number("Tp0D"), hot - 3.0); // ...and full fans cool further
    load = 0.0;
    elapse(300s);
    EXPECT_NEAR(smc_read_number("Tp0D"), 46.0 - 15.0, 0.5);
}

TEST_F(SmcDeviceTest, TheModelMovesAtMostOnceAMillisecondAndKeepsItsCourse)
{
    // The same machine read once at the end: what a burst of requests must not change.
    SmcDevice calm(twoFanLaptop(), queue.clock(), [this] { return load; });
    for (SmcDevice* target : {&device, &calm}) {
        smc_set_transport(&SmcDevice::exchange, target);
        ASSERT_EQ(smc_write_number("Ftst", 1.0), 0);
        ASSERT_EQ(smc_write_number("F0Md", 1.0), 0);
        ASSERT_EQ(smc_write_number("F0Tg", 4200.0), 0);
    }
    smc_set_transport(&SmcDevice::exchange, &device);
    load = 1.0;
    elapse(5ms);
    const double start = smc_read_number("F0Ac");
    queue.advanceBy(400us);
    EXPECT_EQ(smc_read_number("F0Ac"), start); // within the millisecond: not moved
    queue.advanceBy(800us);
    EXPECT_NEAR(smc_read_number("F0Ac"), start + 1500.0 * 0.0012, 0.01); // the skipped time counts

    for (int i = 0; i < 10000; ++i) { // 4 s of a reading every 0.4 ms
        queue.advanceBy(400us);
        (void)smc_read_number(i % 2 ? "Tp0D" : "F0Ac");
    }
    // Temperatures and the manual fan; an automatic fan chases a curve and so depends a little on
    // the step size, as it always did.
    for (const char* key : {"F0Ac", "Tp0D", "TB0T"}) {
        SCOPED_TRACE(key);
        EXPECT_NEAR(*device.value(key), *calm.value(key), 0.05);
    }
    EXPECT_GT(*calm.value("Tp0D"), 46.0 + 3.0); // the load did heat it
    EXPECT_NEAR(*device.value("F0Ac"), 4200.0, 1.0);
}

TEST_F(SmcDeviceTest, ThermalPressureFollowsTheHottestTemperatureUnlessHeld)
{
    EXPECT_EQ(smc_read_number(SMC_THERMAL_PRESSURE_KEY), 0.0);
    ASSERT_EQ(control("PRES", 2).result, SmcDevice::resultOk);
    EXPECT_EQ(smc_read_number(SMC_THERMAL_PRESSURE_KEY), 2.0);
    ASSERT_EQ(control("PRES", 0xFFFFFFFFu).result, SmcDevice::resultOk);
    EXPECT_EQ(smc_read_number(SMC_THERMAL_PRESSURE_KEY), 0.0);
}

TEST_F(SmcDeviceTest, FaultsSwitchOnAndOffAtRunTime)
{
    ASSERT_EQ(smc_write_number("Ftst", 1.0), 0);

    ASSERT_EQ(control("RWRT", 1, "F0Tg").result, SmcDevice::resultOk);
    EXPECT_EQ(smc_write_number("F0Tg", 3000.0), -1);
    EXPECT_EQ(smc_write_number("F1Tg", 3000.0), 0);
    ASSERT_EQ(control("RWRT", 0, "F0Tg").result, SmcDevice::resultOk);
    EXPECT_EQ(smc_write_number("F0Tg", 3000.0), 0);
    ASSERT_EQ(control("RWRT", 1).result, SmcDevice::resultOk);
    EXPECT_EQ(smc_write_number("F1Tg", 3000.0), -1);
    ASSERT_EQ(control("RWRT", 0).result, SmcDevice::resultOk);

    ASSERT_EQ(control("MFLP", 1).result, SmcDevice::resultOk);
    ASSERT_EQ(smc_write_number("F0Md", 1.0), 0);
    ASSERT_EQ(smc_write_number("F0Md", 0.0), 0);
    const double reads[] = {smc_read_number("F0Md"), smc_read_number("F0Md"), smc_read_number("F0Md"),
                            smc_read_number("F0Md")};
    EXPECT_EQ(reads[0], 0.0);
    EXPECT_EQ(reads[2], 0.0);
    EXPECT_EQ(reads[3], 1.0); // flipped back to manual
    ASSERT_EQ(control("MFLP", 0).result, SmcDevice::resultOk);

    ASSERT_EQ(control("ULCK", 1).result, SmcDevice::resultOk);
    EXPECT_EQ(smc_write_number("Ftst", 0.0), 0);
    EXPECT_EQ(smc_read_number("Ftst"), 1.0);
    ASSERT_EQ(control("ULCK", 0).result, SmcDevice::resultOk);

    ASSERT_EQ(control("DROP", 1, "Tp01").result, SmcDevice::resultOk);
    ASSERT_EQ(control("DROP", 1, "PMU tdie2").result, SmcDevice::resultOk);
    EXPECT_TRUE(std::isnan(smc_read_number("Tp01")));
    EXPECT_EQ(SMC::hidTemperatures().count("PMU tdie2"), 0u);
    ASSERT_EQ(control("DROP", 0, "Tp01").result, SmcDevice::resultOk);
    ASSERT_EQ(control("DROP", 0, "PMU tdie2").result, SmcDevice::resultOk);
    EXPECT_DOUBLE_EQ(smc_read_number("Tp01"), 44.25); // back: the dropout was never cached as missing
    EXPECT_EQ(SMC::hidTemperatures().count("PMU tdie2"), 1u);

    EXPECT_EQ(control("DROP", 1).result, SmcDevice::resultBadRequest);
    smc_param in{};
    in.command = SMC_CMD_CONTROL;
    in.key = smc_key_code("MFLP");
    in.data32 = 1;
    EXPECT_EQ(device.handle(reinterpret_cast<const std::uint8_t*>(&in), false)[offsetof(smc_param, result)],
              SmcDevice::resultNotPermitted);
}

class LegacyBitmaskTest : public SmcDeviceTest
{
protected:
    static SimulatedMachine machine()
    {
        auto parsed = SimulatedMachine::parse(
            R"({"schemaVersion":1,"model":"m","os":"1","architecture":"x86_64","origin":"o",)"
            R"("smc":{"FNum":2,"FS! ":0,"F0Ac":2000,"F0Mn":2000,"F0Mx":6000,"F0Tg":2000,)"
            R"("F1Ac":2000,"F1Mn":2000,"F1Mx":6000,"F1Tg":2000,"TC0P":40},"hid":{},)"
            R"("simulation":{"types":{"F0Ac":"fpe2","F0Tg":"fpe2","F0Mn":"fpe2","F0Mx":"fpe2"}}})");
        EXPECT_TRUE(parsed) << parsed.error();
        return *parsed;
    }
    LegacyBitmaskTest()
        : SmcDeviceTest(machine())
    {
    }
};

TEST_F(LegacyBitmaskTest, BitmaskForcesOnlyItsFans)
{
    ASSERT_EQ(smc_write_number("F0Tg", 5000.0), 0);
    ASSERT_EQ(smc_write_number("F1Tg", 5000.0), 0);
    ASSERT_EQ(smc_write_number("FS! ", 1.0), 0);
    elapse(10s);
    EXPECT_DOUBLE_EQ(smc_read_number("F0Ac"), 5000.0);
    EXPECT_DOUBLE_EQ(smc_read_number("F1Ac"), 2000.0);
}

TEST(SmcDeviceProfileTest, FanCountOfAnyTypeAndSizeIsServedWithoutFans)
{
    for (const char* count : {"1e30", "-1e30", "1e9"}) {
        SCOPED_TRACE(count);
        auto machine = SimulatedMachine::parse(
            std::string(R"({"schemaVersion":1,"model":"m","os":"1","architecture":"a","origin":"o",)"
                        R"("smc":{"FNum":)") +
            count + R"(,"TC0P":40},"hid":{},"simulation":{"types":{"FNum":"flt "}}})");
        ASSERT_TRUE(machine) << machine.error();
        ManualMainQueue queue;
        SmcDevice device(*machine, queue.clock(), [] { return 0.0; });
        queue.advanceBy(std::chrono::seconds(5));
        EXPECT_EQ(device.value("TC0P"), 40.0);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
