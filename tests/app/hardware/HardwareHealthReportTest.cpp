/*
 * Checks the health report, a list of items each with an id, a title, a detail text and a
 * severity. The local evaluate wrapper fills in the inputs a test does not care about, and item
 * picks an entry by id. The fans and sensors come first and are read by position; the other items
 * are looked up because some appear only when their data exists. Severities are tested on both
 * sides of their limits, and the current time is passed in, so uptime does not depend on the real
 * clock.
 */
#include "app/hardware/HardwareHealthReport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Severity = HardwareHealthReport::Severity;
// A fixed time, so that uptime worked out from a boot date is the same on every run.
const WallTime now = WallTime(std::chrono::seconds(1'800'000'000));

Fan fan(double current, double min = 1200, double max = 6000)
{
    return Fan{0, "Fan", min, max, current, 0, false};
}

// The name differs from the id, which lets the tests show that the very hot message prints the
// name.
Sensor sensor(const std::string& id, double value, SensorGroup group = SensorGroup::cpu)
{
    return Sensor{id, id + " name", group, value};
}

// Returns an empty item when the id is absent, so a test proves absence by comparing the id with
// "".
HardwareHealthReport::Item item(const HardwareHealthReport& report, const std::string& id)
{
    for (const auto& entry : report.items) {
        if (entry.id == id) {
            return entry;
        }
    }
    return {};
}

// Degraded comes after the snapshot here but before it in the real call, so that tests can leave
// it out more often. The two empty optionals are the boot date and the last wake.
HardwareHealthReport evaluate(const std::vector<Fan>& fans,
                              const std::vector<Sensor>& sensors,
                              const SystemSnapshot& stats = {},
                              const std::set<std::string>& degraded = {},
                              const HelperState& helper = HelperStateConnected{})
{
    return HardwareHealthReport::evaluate(fans, sensors, degraded, stats, helper, TemperatureUnit::celsius,
                                          std::nullopt, std::nullopt, now);
}

TEST(HardwareHealthReportTest, FansAndSensors)
{
    struct Case
    {
        const char* label;
        std::vector<Fan> fans;
        std::vector<Sensor> sensors;
        std::set<std::string> degraded;
        HardwareHealthReport::Item fansItem;
        HardwareHealthReport::Item sensorsItem;
    };
    // A fan at 0 rpm is a warning only while the CPU is above 85°C: 86 warns, exactly 85 does not.
    // Sensors of the group other are neither counted nor checked for heat, so 110 is ignored and a
    // report with only that sensor counts 0. With two sensors tied at 100, the first in the list
    // is named. Degraded ids come from a set and are listed alphabetically, whatever order they
    // were given in.
    const Case cases[] = {
        {"nothing",
         {},
         {},
         {},
         {"fans", "Fans", "No fans reported — this Mac may be fanless.", Severity::info},
         {"sensors", "Sensors", "0 sensors reporting plausible readings.", Severity::warning}},
        {"one fan",
         {fan(2000)},
         {sensor("cpu.max", 60)},
         {},
         {"fans", "Fans", "1 fan responding within limits.", Severity::healthy},
         {"sensors", "Sensors", "1 sensors reporting plausible readings.", Severity::healthy}},
        {"stalled fan, hot CPU",
         {fan(2000), fan(0)},
         {sensor("cpu.max", 86)},
         {},
         {"fans", "Fans", "A fan is at 0 rpm while CPU is at 86°C.", Severity::warning},
         {"sensors", "Sensors", "1 sensors reporting plausible readings.", Severity::healthy}},
        {"stalled fan at exactly 85",
         {fan(2000), fan(0)},
         {sensor("cpu.max", 85)},
         {},
         {"fans", "Fans", "2 fans responding within limits.", Severity::healthy},
         {"sensors", "Sensors", "1 sensors reporting plausible readings.", Severity::healthy}},
        {"bad limits",
         {fan(2000, 3000, 2000)},
         {},
         {},
         {"fans", "Fans", "A fan reports invalid RPM limits.", Severity::warning},
         {"sensors", "Sensors", "0 sensors reporting plausible readings.", Severity::warning}},
        {"very hot, other keys ignored",
         {fan(2000)},
         {sensor("smc:TXYZ", 110, SensorGroup::other), sensor("smc:TC0P", 100), sensor("smc:TC0D", 100)},
         {},
         {"fans", "Fans", "1 fan responding within limits.", Severity::healthy},
         {"sensors", "Sensors", "smc:TC0P name is very hot (100°C).", Severity::warning}},
        {"other key alone",
         {fan(2000)},
         {sensor("smc:TXYZ", 110, SensorGroup::other)},
         {},
         {"fans", "Fans", "1 fan responding within limits.", Severity::healthy},
         {"sensors", "Sensors", "0 sensors reporting plausible readings.", Severity::warning}},
        {"degraded",
         {fan(2000)},
         {sensor("cpu.max", 50)},
         {"gpu.max", "cpu.max"},
         {"fans", "Fans", "1 fan responding within limits.", Severity::healthy},
         {"sensors", "Sensors",
          "Missing or implausible leaf reading in cpu.max, gpu.max — fail-safe active if used for control.",
          Severity::warning}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto report = evaluate(c.fans, c.sensors, {}, c.degraded);
        // Indexing below needs both entries, so a shorter report must stop the test here.
        ASSERT_GE(report.items.size(), 2u);
        EXPECT_EQ(report.items[0], c.fansItem);
        EXPECT_EQ(report.items[1], c.sensorsItem);
    }
}

TEST(HardwareHealthReportTest, PressureBatteryAndAdapter)
{
    SystemSnapshot stats;
    stats.thermalState = ThermalState::fair;
    stats.memoryPressure = SystemSnapshot::MemoryPressure::warn;
    stats.isLowPowerMode = true;
    // Only conditions that apply are added to the text. With an empty snapshot the detail shrinks
    // to "Thermal nominal" and the severity to healthy, as the next checks show.
    EXPECT_EQ(
        item(evaluate({}, {}, stats), "pressure"),
        (HardwareHealthReport::Item{"pressure", "Thermal & Memory",
                                    "Thermal fair (macOS limiting performance) · Memory pressure warn · Low Power Mode",
                                    Severity::warning}));
    EXPECT_EQ(item(evaluate({}, {}, {}), "pressure").detail, "Thermal nominal");
    EXPECT_EQ(item(evaluate({}, {}, {}), "pressure").severity, Severity::healthy);

    // A capacity of 80% is still healthy and 79% is a warning. "Service Recommended" warns even at
    // 95%. A missing condition is shown as Unknown but does not warn by itself, and missing
    // capacity or cycles are left out of the text.
    const std::tuple<std::optional<std::string>, std::optional<std::int64_t>, std::optional<std::int64_t>, std::string,
                     Severity>
        batteries[] = {
            {"Normal", std::nullopt, std::nullopt, "Condition: Normal", Severity::healthy},
            {std::nullopt, 80, 312, "Condition: Unknown · Capacity 80% · 312 cycles", Severity::healthy},
            {"Good", 79, std::nullopt, "Condition: Good · Capacity 79%", Severity::warning},
            {"Service Recommended", 95, std::nullopt, "Condition: Service Recommended · Capacity 95%",
             Severity::warning},
        };
    for (const auto& [condition, health, cycles, detail, severity] : batteries) {
        SCOPED_TRACE(detail);
        SystemSnapshot b;
        // The battery item exists only when a percentage is known, so each case needs one.
        b.batteryPercent = 50;
        b.batteryCondition = condition;
        b.batteryHealth = health;
        b.batteryCycles = cycles;
        const auto battery = item(evaluate({}, {}, b), "battery");
        EXPECT_EQ(battery.detail, detail);
        EXPECT_EQ(battery.severity, severity);
    }

    // With the battery as power source there is no adapter to report, so the lookup comes back
    // empty.
    SystemSnapshot onBattery;
    onBattery.powerSource = SystemSnapshot::PowerSource::battery;
    EXPECT_EQ(item(evaluate({}, {}, onBattery), "adapter").id, "");
    EXPECT_EQ(item(evaluate({}, {}, onBattery), "battery").id, "") << "no percentage, no battery item";

    SystemSnapshot ac;
    ac.onACPower = true;
    ac.adapterWatts = 96;
    // The adapter delivers 0.2 W while the battery supplies 8 W, so the Mac is living off its
    // battery although the charger is attached.
    ac.adapterInput = 0.2;
    ac.batteryPowerSMC = 8;
    EXPECT_EQ(
        item(evaluate({}, {}, ac), "adapter"),
        (HardwareHealthReport::Item{"adapter", "Power Adapter",
                                    "96 W adapter · delivering 0.2 W — running on battery despite attached charger.",
                                    Severity::warning}));
    // Charging takes precedence: the power readings are unchanged, yet the warning goes away.
    ac.isCharging = true;
    EXPECT_EQ(item(evaluate({}, {}, ac), "adapter").severity, Severity::healthy);
}

TEST(HardwareHealthReportTest, HelperStates)
{
    // Checking and not installed are only informational, since monitoring works without the
    // helper. Unauthorized has one text by default and another when the refusal says the program
    // could not be read. An error shows its own message unchanged.
    const std::tuple<HelperState, std::string, Severity> cases[] = {
        {HelperStateChecking{}, "Checking helper connection…", Severity::info},
        {HelperStateNotInstalled{}, "Not installed — monitoring only.", Severity::info},
        {HelperStateOutdated{}, "Installed helper needs update.", Severity::warning},
        {HelperStateNotRunning{}, "Installed helper is not responding.", Severity::warning},
        {HelperStateConnected{}, "Installed and connected (protocol v2).", Severity::healthy},
        {HelperStateUnauthorized{}, "Helper installed for a different build — reinstall.", Severity::warning},
        {HelperStateUnauthorized{HelperRefusal::programUnreadable},
         "The helper can't read this app's program — install the helper.", Severity::warning},
        {HelperStateError{"Installation failed."}, "Installation failed.", Severity::warning},
    };
    for (const auto& [state, detail, severity] : cases) {
        SCOPED_TRACE(detail);
        EXPECT_EQ(item(evaluate({}, {}, {}, {}, state), "helper"),
                  (HardwareHealthReport::Item{"helper", "Fan Helper", detail, severity}));
    }
}

TEST(HardwareHealthReportTest, UptimeAndLoad)
{
    // The four that remain are fans, sensors, pressure and helper; battery and adapter are absent
    // as well because the snapshot is empty.
    EXPECT_EQ(evaluate({}, {}).items.size(), 4u) << "no uptime, boot date or load: no uptime item";

    SystemSnapshot stats;
    // 90061 is 86400 + 3600 + 60 + 1, which gives one day, one hour and one minute; the last
    // second is dropped.
    stats.uptimeSeconds = 90061;
    stats.loadAverages = {1.5, 0.255, 2};
    EXPECT_EQ(
        item(evaluate({}, {}, stats), "uptime"),
        (HardwareHealthReport::Item{"uptime", "Uptime & Load", "Up 1d 1h 1m · load 1.50, 0.26, 2.00", Severity::info}));

    // The snapshot has no uptime now, so it is worked out as now minus the boot date, two hours.
    stats = {};
    const auto boot = now - std::chrono::hours(2);
    auto report = HardwareHealthReport::evaluate({}, {}, {}, stats, HelperStateConnected{}, TemperatureUnit::celsius,
                                                 boot, boot + std::chrono::minutes(30), now);
    const auto detail = item(report, "uptime").detail;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The wake time that follows is not compared.
    EXPECT_EQ(detail.rfind("Up 2h 0m · last wake ", 0), 0u) << detail;

    // The boot date lies an hour ahead, so the difference is negative. It is raised to 0, and the
    // smallest text shown is "1m".
    report = HardwareHealthReport::evaluate({}, {}, {}, stats, HelperStateConnected{}, TemperatureUnit::celsius,
                                            now + std::chrono::hours(1), std::nullopt, now);
    EXPECT_EQ(item(report, "uptime").detail, "Up 1m") << "a boot date in the future counts as 0";
}

TEST(HardwareHealthReportTest, FormatsUptime)
{
    // Less than a minute and not-a-number both give "1m", never "0m". Once a larger unit appears
    // the smaller ones stay even at zero, as in "1d 0h 0m".
    const std::pair<double, std::string> cases[] = {
        {30, "1m"}, {59 * 60, "59m"}, {3600, "1h 0m"}, {90061, "1d 1h 1m"}, {86400, "1d 0h 0m"}, {NAN, "1m"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(HardwareHealthReport::formatUptime(seconds), text);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
