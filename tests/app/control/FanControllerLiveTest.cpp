/*
 * Tests a FanController running on a fake fixture: its menu bar text, mode descriptions, energy
 * total, live-display refreshes and sensor rediscovery. The text tests feed in one prepared
 * reading at construction and then only query. The tests of behaviour over time make their own
 * ControllerFixture, edit poller.reading, and advance virtual time with tick() or drain queued
 * work with runUntilIdle() before checking results.
 */
#include <clocale>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "fakes/ControllerFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Readout = MenuBarConfig::Readout;

class FanControllerLiveTest : public testing::Test
{
protected:
    // A fixture-style controller: no hardware work, one reading applied at construction.
    FanController& start(HardwareReading reading = ControllerFixture::twoFanReading())
    {
        auto options = ControllerFixture::liveOptions();
        options.runsHardware = false;
        options.initialReading = std::move(reading);
        return fixture.start(options);
    }
    // Sets a complete new configuration on each call, so nothing carries over from one case to the
    // next.
    std::string menuBar(FanController& controller, std::vector<Readout> items, int fanIndex = 0)
    {
        MenuBarConfig config;
        config.items = std::move(items);
        config.fanIndex = fanIndex;
        config.customSensorID = "missing";
        controller.setMenuBarConfig(config);
        return controller.menuBarText();
    }

    ControllerFixture fixture;
};

TEST_F(FanControllerLiveTest, MenuBarReadoutTexts)
{
    auto reading = ControllerFixture::twoFanReading();
    reading.fans[0].currentRPM = 1800;
    // The fraction shows that rpm is cut, not rounded: 2400.7 must print as 2400.
    reading.fans[1].currentRPM = 2400.7;
    reading.stats.systemPower = 7.26;
    // 0.125 is exact in binary, so 100 times it is a true tie at 12.5 and pins the rounding mode.
    reading.stats.gpuLoad = 0.125;
    reading.stats.cpuLoad = 0.5;
    reading.stats.batteryPercent = 81;
    auto& controller = start(reading);

    struct Case
    {
        std::vector<Readout> items;
        int fanIndex;
        std::string text;
    };
    // A lone temperature prints bare, but two side by side each get a label. Fan index 3 matches
    // no fan and gives a dash, while -1 picks the second fan here, the faster of the two.
    const Case cases[] = {
        {{Readout::cpuTemp, Readout::fanRPM}, 0, "50°C  1800 rpm"},
        {{Readout::cpuTemp, Readout::gpuTemp, Readout::fanRPM}, 0, "CPU 50°C  GPU 45°C  1800 rpm"},
        {{Readout::fanRPM}, 3, "— rpm"},
        {{Readout::fanRPM}, -1, "2400 rpm"},
        {{Readout::customSensor}, 0, "—"},
        {{Readout::customSensor, Readout::hottestTemp}, 0, "Sensor —  Max 50°C"},
        {{Readout::systemPower, Readout::batteryPercent}, 0, "7.3 W  81%"},
        // Loads round as "%.0f" does (12.5 to even), a fan's share to the nearest with halves up.
        {{Readout::gpuLoad, Readout::cpuLoad}, 0, "GPU 12%  CPU 50%"},
        {{Readout::fanPercent}, 0, "13%"},
        {{Readout::fanPercent}, 1, "25%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(menuBar(controller, c.items, c.fanIndex), c.text);
    }
}

TEST_F(FanControllerLiveTest, MenuBarFiguresWithoutReadings)
{
    auto reading = ControllerFixture::twoFanReading();
    // The lowest and highest speeds are equal, so the share would divide by zero; 0% is expected
    // instead.
    reading.fans[0] = Fan{0, "Left", 3000, 3000, 3000, 3000, false};
    // On a range of 1200 to 6000, 3000 rpm is 1800 / 4800 = 37.5%, which rounds up to 38%.
    reading.fans[1] = Fan{1, "Right", 1200, 6000, 3000, 3000, false};
    reading.fans[1].currentRPM = 3000;
    auto& controller = start(reading);
    EXPECT_EQ(menuBar(controller, {Readout::fanPercent}, 0), "0%") << "a range without width";
    EXPECT_EQ(menuBar(controller, {Readout::fanPercent}, 1), "38%");
    EXPECT_EQ(menuBar(controller, {Readout::systemPower, Readout::gpuLoad, Readout::batteryPercent}),
              "— W  GPU —  Batt —");

    HardwareReading empty;
    ControllerFixture other;
    auto options = ControllerFixture::liveOptions();
    options.runsHardware = false;
    options.initialReading = empty;
    auto& bare = other.start(options);
    MenuBarConfig config;
    config.items = {Readout::fanRPM, Readout::fanPercent, Readout::cpuTemp};
    bare.setMenuBarConfig(config);
    EXPECT_EQ(bare.menuBarText(), "— rpm  Fan —  —");
}

TEST_F(FanControllerLiveTest, MenuBarNumbersIgnoreTheProcessLocale)
{
    auto reading = ControllerFixture::twoFanReading();
    reading.stats.systemPower = 7.26;
    auto& controller = start(reading);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    // The text is built while the comma locale is active. The old locale is put back before the
    // check, because the setting is process-wide and would leak into later tests.
    const auto text = menuBar(controller, {Readout::systemPower});
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "7.3 W");
}

TEST_F(FanControllerLiveTest, ModeDescriptions)
{
    auto& controller = start();
    CoolingProfile profile;
    profile.name = "Quiet";
    // Constant speeds are cut to whole rpm, 2412.9 to 2412. The sensor key "gone" matches nothing,
    // and fan 7 has no entry, which reads as Auto.
    controller.setModes({{0, FanMode::Constant{2412.9}},
                         {1, FanMode::Sensor{"gone", 40, 80}},
                         {2, FanMode::Curve{"cpu.avg", {}, std::nullopt}},
                         {3, FanMode::Profile{profile}}});
    EXPECT_EQ(controller.modeDescription(0), "Constant 2412 rpm");
    EXPECT_EQ(controller.modeDescription(1), "Sensor: Unavailable");
    EXPECT_EQ(controller.modeDescription(2), "Curve: CPU Average");
    EXPECT_EQ(controller.modeDescription(3), "Profile: Quiet");
    EXPECT_EQ(controller.modeDescription(7), "Auto");
}

TEST_F(FanControllerLiveTest, EnergyCountsAtMostFifteenSecondsPerReading)
{
    ControllerFixture live;
    live.poller.reading.stats.systemPower = 20;
    auto& ticking = live.start();
    const double before = ticking.liveEnergyWh();
    ticking.setUpdateInterval(10);
    live.tick(10);
    live.tick(10);
    live.tick(10);
    live.tick(10);
    // Four readings 10 s apart after the initial one: 40 s, all counted.
    EXPECT_NEAR(ticking.liveEnergyWh() - before, 40 * 20 / 3600.0, 1e-9);
    // With the next tick the wall clock shows 30 + 10 = 40 s since the last reading, but only 15 s
    // count: 55 s at 20 W is about 0.306 Wh in total.
    live.main.clock().advanceWallClock(std::chrono::seconds(30)); // a suspend: only the wall clock moves
    live.tick(10);
    EXPECT_NEAR(ticking.liveEnergyWh() - before, (40 + 15) * 20 / 3600.0, 1e-9);
}

TEST_F(FanControllerLiveTest, LiveDisplaysGateRefreshesAndProcessRows)
{
    ControllerFixture live;
    auto& controller = live.start();
    live.poller.reading.topProcesses = {ProcessSample{}};
    // Differs from the generation the controller accepts here, so the rows are refused until it is
    // set to 0 below.
    live.poller.reading.visibilityGeneration = 5;

    int refreshes = 0;
    auto token = controller.displayRevisionTracker().subscribe([&] { ++refreshes; });
    live.tick(2);
    EXPECT_EQ(refreshes, 0) << "no live display open";

    controller.setLiveDisplay(1, true);
    EXPECT_EQ(refreshes, 1) << "the first display draws at once";
    EXPECT_TRUE(live.poller.processSampling);
    // A second display joins one already open: no extra draw now, and still a single refresh for
    // the next reading.
    controller.setLiveDisplay(2, true);
    EXPECT_EQ(refreshes, 1);
    live.tick(2);
    EXPECT_EQ(refreshes, 2) << "one refresh per reading";
    EXPECT_TRUE(controller.liveTopProcesses().empty()) << "rows of another visibility generation are dropped";
    live.poller.reading.visibilityGeneration = 0;
    live.tick(2);
    EXPECT_EQ(controller.liveTopProcesses().size(), 1u);

    controller.setLiveDisplay(1, false);
    controller.setLiveDisplay(2, false);
    EXPECT_TRUE(controller.liveTopProcesses().empty());
    EXPECT_FALSE(live.poller.processSampling);
}

TEST_F(FanControllerLiveTest, RediscoveryIsAppliedWithoutAModePass)
{
    ControllerFixture live;
    auto& controller = live.start();
    controller.setModes({{0, FanMode::Constant{3000}}});
    live.runUntilIdle();
    live.helper.takeSent();
    live.poller.reading.sensors.push_back(Sensor{"smc:Ts0P", "Palm Rest", SensorGroup::system, 30});
    EXPECT_FALSE(controller.hasChassisSensors());
    controller.setShowAllSensors(true);
    live.runUntilIdle();
    EXPECT_EQ(live.poller.rediscoveries, 1);
    EXPECT_TRUE(controller.sensor("smc:Ts0P").has_value());
    EXPECT_TRUE(controller.hasChassisSensors());
    // Fan 0 is on a constant speed, so the empty list means the new sensors were taken in without
    // any fan command.
    EXPECT_TRUE(live.helper.takeSent().empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
