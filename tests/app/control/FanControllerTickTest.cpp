/*
 * Drives the controller's periodic work with a manual clock and checks when it polls the hardware,
 * asks after the helper, repeats fan writes and evaluates cooling profiles. Each tick(n) moves
 * time on by n seconds, and the fakes count polls and record the lines sent, so intervals show up
 * as exact numbers. Readings are changed in place in the fake poller and reach the controller with
 * its next poll. Many tests empty the list of sent lines first, so that only what follows is
 * counted.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fakes/ControllerFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(FanControllerTickTest, IntervalIsKeptBetweenHalfASecondAndTenSeconds)
{
    // Finite values are pulled to the nearer bound, so 0.2 and -3 give 0.5 and 20 gives 10. NaN
    // and both infinities give 2 instead of a bound.
    const std::pair<double, double> cases[] = {{0.2, 0.5},  {20, 10},   {0.5, 0.5},       {10, 10}, {-3, 0.5},
                                               {NAN, 2},    {inf, 2},   {-inf, 2},        {3, 3}};
    for (const auto& [requested, used] : cases) {
        SCOPED_TRACE(requested);
        EXPECT_EQ(FanController::clampedInterval(requested), used);
    }
}

TEST(FanControllerTickTest, TimerRestartsOnEveryIntervalWrite)
{
    ControllerFixture fixture;
    auto& controller = fixture.start();
    fixture.tick(2);
    EXPECT_EQ(fixture.poller.polls, 1);

    // 20 is used as 10 seconds: 9.9 seconds after the write there is no new poll, and the
    // remaining 0.1 brings it.
    controller.setUpdateInterval(20);
    fixture.tick(9.9);
    EXPECT_EQ(fixture.poller.polls, 1);
    fixture.tick(0.1);
    EXPECT_EQ(fixture.poller.polls, 2);

    // The same value again still restarts: the next tick is one interval after the write.
    fixture.tick(5);
    // Written 5 seconds into the interval. The next 5 seconds would complete the old one, but
    // counting restarts at the write, so the poll comes only after 5 more.
    controller.setUpdateInterval(20);
    fixture.tick(5);
    EXPECT_EQ(fixture.poller.polls, 2);
    fixture.tick(5);
    EXPECT_EQ(fixture.poller.polls, 3);
}

TEST(FanControllerTickTest, WithoutHardwareNothingTicks)
{
    ControllerFixture fixture;
    auto options = ControllerFixture::liveOptions();
    // Switches off polling and helper checks alike. Setting an interval afterwards must not start
    // a timer.
    options.runsHardware = false;
    auto& controller = fixture.start(options);
    controller.setUpdateInterval(1);
    fixture.tick(30);
    EXPECT_EQ(fixture.poller.polls, 0);
    EXPECT_TRUE(fixture.helper.sent.empty()) << "no helper check either";
}

TEST(FanControllerTickTest, TickWhileAReadIsInFlightDoesNothing)
{
    ControllerFixture fixture;
    auto& controller = fixture.start();
    controller.setModes({{0, FanMode::Constant{2400}}});
    fixture.helper.takeSent();
    // The first tick starts a read that does not finish, and the next two find it still running,
    // which is why the poll count stays at 1.
    fixture.poller.holding = true;
    fixture.poller.reading.fans[0].isForced = true;
    // An unmistakable value: as soon as the held reading is applied, the speed shows it.
    fixture.poller.reading.fans[0].currentRPM = 9999;

    fixture.tick(2);
    fixture.tick(2);
    fixture.tick(2);
    EXPECT_EQ(fixture.poller.polls, 1);
    EXPECT_NE(controller.liveFans()[0].currentRPM, 9999) << "no reading applied while the read hangs";
    fixture.poller.release();
    fixture.runUntilIdle();
    EXPECT_EQ(controller.liveFans()[0].currentRPM, 9999);
}

TEST(FanControllerTickTest, LostHelperIsAskedAgainAtMostEveryFiveSeconds)
{
    ControllerFixture fixture;
    // Never answering makes the helper count as not running from the start, which the assertion
    // below relies on.
    fixture.helper.responder = [](const std::string&) { return std::nullopt; };
    auto& controller = fixture.start();
    ASSERT_EQ(controller.helperState(), HelperState(HelperStateNotRunning{}));
    controller.setUpdateInterval(1);
    fixture.helper.takeSent();

    std::vector<int> askedAt;
    for (int second = 1; second <= 11; ++second) {
        fixture.tick(1);
        for (const auto& line : fixture.helper.takeSent())
            if (line == "VERSION")
                askedAt.push_back(second);
    }
    // The first tick asks, then 5 seconds must pass: 1, 6 and 11 with ticks one second apart.
    EXPECT_EQ(askedAt, (std::vector<int>{1, 6, 11}));

    // Not installed, or in any state but not running: never asked by the tick.
    fixture.helper.installed = false;
    // Ten seconds is twice the re-check interval, so a question would have appeared if the tick
    // still asked.
    fixture.tick(10);
    EXPECT_TRUE(fixture.helper.takeSent().empty());
}

// NTP stepping a clock kept in local time back, often right after resume, must stall nothing.
TEST(FanControllerTickTest, AWallClockSteppedBackStallsNoInterval)
{
    using namespace std::chrono_literals;
    // rfind() from position 0 matches only at the very start of a line, so "SET 0" inside a longer
    // line would not count.
    const auto count = [](const std::vector<std::string>& lines, std::string_view prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    {
        SCOPED_TRACE("lost-helper re-check");
        ControllerFixture fixture;
        fixture.helper.responder = [](const std::string&) { return std::nullopt; };
        auto& controller = fixture.start();
        controller.setUpdateInterval(1);
        // Lets one check happen before the clock jumps, so that a time is already remembered. If
        // that were wall-clock time, an hour would have to pass before the next check.
        fixture.tick(1);
        fixture.main.clock().advanceWallClock(-1h);
        fixture.helper.takeSent();
        for (int second = 0; second < 60; ++second)
            fixture.tick(1);
        // 60 seconds at one check every 5 seconds gives 12.
        EXPECT_EQ(count(fixture.helper.takeSent(), "VERSION"), 12);
    }
    {
        SCOPED_TRACE("write back-off");
        ControllerFixture fixture;
        auto& controller = fixture.start();
        fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
            return line.rfind("SET", 0) == 0 ? "ERR fan write failed" : "OK";
        };
        controller.setModes({{0, FanMode::Constant {3000}}});
        fixture.tick(2);
        fixture.main.clock().advanceWallClock(-1h);
        fixture.helper.takeSent();
        // 60 ticks of 2 seconds make 120 seconds. Waits of 5, 10, 20 and 40 add up to 75, giving
        // four writes; if the wait stayed at 40 a fifth would come at about 115, so the count also
        // shows that it goes on growing.
        for (int tick = 0; tick < 60; ++tick)
            fixture.tick(2);
        EXPECT_EQ(count(fixture.helper.takeSent(), "SET 0"), 4) << "5, 10, 20 and 40 s apart";
    }
    {
        SCOPED_TRACE("wake grace");
        ControllerFixture fixture;
        auto& controller = fixture.start();
        controller.setModes({{0, FanMode::Constant {3000}}});
        // The fake reading has to report the fan as forced itself; the fake helper's OK does not
        // change the readings.
        fixture.poller.reading.fans[0].isForced = true;
        fixture.tick(2);
        fixture.sleepWake.sleep();
        fixture.sleepWake.wake();
        fixture.runUntilIdle();
        // Steps back while the wake grace is still running. The 12 seconds ticked below must be
        // enough to end it, with the target sent exactly once.
        fixture.main.clock().advanceWallClock(-30min);
        fixture.helper.takeSent();
        for (int tick = 0; tick < 6; ++tick)
            fixture.tick(2);
        EXPECT_EQ(count(fixture.helper.takeSent(), "SET 0 3000"), 1) << "sent again once the grace is over";
        EXPECT_TRUE(controller.isHardwareControlReady());
    }
}

TEST(FanControllerTickTest, AConnectedHelperIsPingedSoItsDeathIsNoticed)
{
    ControllerFixture fixture;
    auto options = ControllerFixture::liveOptions();
    // Shorter than the 12 seconds ticked below, so two pings fall due (5 and 10 seconds fit, 15
    // does not).
    options.helperPingInterval = 5;
    auto& controller = fixture.start(options);
    controller.setModes({{0, FanMode::Constant {3000}}});
    fixture.poller.reading.fans[0].isForced = true;
    fixture.tick(2);
    fixture.helper.takeSent();
    for (int i = 0; i < 6; ++i)
        fixture.tick(2);
    EXPECT_EQ(fixture.helper.takeSent(), (std::vector<std::string> {"PING", "PING"})) << "steady: nothing else";

    // The helper goes silent without any write being due. The 6 seconds that follow contain a
    // ping, and its missing reply is what reveals the loss.
    fixture.helper.responder = [](const std::string&) { return std::nullopt; };
    fixture.tick(2);
    fixture.tick(2);
    fixture.tick(2);
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateNotRunning {}));
    EXPECT_FALSE(controller.isHardwareControlReady());
    EXPECT_FALSE(controller.menuBarControlling());
}

TEST(FanControllerTickTest, AProfileIsPreparedAgainForANewDiscoveryOrAnEditedCurve)
{
    ControllerFixture fixture;
    auto& reading = fixture.poller.reading;
    reading.sensors = {Sensor{"cpu.max", "CPU Hottest", SensorGroup::cpu, 60},
                       Sensor{"gpu.max", "GPU Hottest", SensorGroup::gpu, 70}};
    reading.presentSensorIDs = {"cpu.max", "gpu.max"};
    // The curve below reads "chip.max", which is not a sensor of its own but is taken from the
    // sensors listed here; for now that is the CPU at 60.
    reading.aggregateInputs["chip.max"] = {"cpu.max"};
    auto& controller = fixture.start();
    SensorCurve chip;
    chip.name = "Chip";
    chip.sensorID = "chip.max";
    chip.points = {{Uuid::random(), 40, 0}, {Uuid::random(), 80, 80}};
    CoolingProfile profile;
    profile.name = "Mine";
    profile.curves = {chip};
    controller.setModes({{0, FanMode::Profile{profile}}});
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "Chip (60°C)");

    // The chip is now taken over both processors.
    reading.aggregateInputs["chip.max"] = {"cpu.max", "gpu.max"};
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "Chip (70°C)");

    // The sensors come in another order, then one of them is gone.
    reading.sensors = {Sensor{"gpu.max", "GPU Hottest", SensorGroup::gpu, 75},
                       Sensor{"cpu.max", "CPU Hottest", SensorGroup::cpu, 62}};
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "Chip (75°C)");
    // Removes the CPU sensor, the last in the list. The GPU still reads 75, but one missing input
    // makes the whole chip value unavailable, and the fan goes to full speed.
    reading.sensors.pop_back();
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "Chip unavailable — max speed");

    // The same profile with a curve edited so that its temperatures no longer rise.
    reading.sensors.push_back(Sensor{"cpu.max", "CPU Hottest", SensorGroup::cpu, 62});
    // The second point drops from 80 to 30, below the first at 40, so the temperatures no longer
    // rise.
    profile.curves[0].points[1].temp = 30;
    controller.setModes({{0, FanMode::Profile{profile}}});
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "Chip curve invalid — max speed");
}

TEST(FanControllerTickTest, ASensorSeenOnceStaysDiscovered)
{
    // An optional curve is skipped on a machine without its sensor, but once the sensor has been
    // seen, a reading without it sends the fan to full speed.
    ControllerFixture fixture;
    auto& reading = fixture.poller.reading;
    auto& controller = fixture.start();
    SensorCurve palm;
    palm.name = "Palm Rest";
    palm.sensorID = "smc:Ts0P";
    palm.optionalOnHardware = true;
    palm.points = {{Uuid::random(), 20, 0}, {Uuid::random(), 40, 100}};
    // Copied from the palm curve, so both share the same points and only the temperatures decide
    // which one wins.
    SensorCurve cpu = palm;
    cpu.name = "CPU";
    cpu.sensorID = "cpu.avg";
    cpu.optionalOnHardware = false;
    CoolingProfile profile;
    profile.curves = {cpu, palm};
    controller.setModes({{0, FanMode::Profile{profile}}});
    fixture.tick();
    // The palm sensor has never been seen, so its optional curve is left out and does not force
    // full speed.
    EXPECT_EQ(controller.profileWinningInput(0), "CPU (50°C)");

    // As many sensors as before, the same present set, one of them new.
    const Sensor graphics = reading.sensors[1];
    // Replaces a sensor instead of adding one and leaves presentSensorIDs alone, so neither the
    // count nor that set hints at the newcomer. The CPU still wins: 50 is past the curve's top
    // point at 40, while the palm's 30 lies halfway up.
    reading.sensors[1] = Sensor{"smc:Ts0P", "Palm Rest", SensorGroup::other, 30};
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "CPU (50°C)");
    // The palm sensor disappears again. Having been read once it is expected from now on, so its
    // absence is a fault even though the curve is optional.
    reading.sensors[1] = graphics;
    fixture.tick();
    EXPECT_EQ(controller.profileWinningInput(0), "Palm Rest unavailable — max speed");
}

TEST(FanControllerTickTest, ConnectedHelperIsNotAskedByTheTick)
{
    ControllerFixture fixture;
    fixture.start();
    fixture.helper.takeSent();
    // Advances well past the 5-second re-check used for a lost helper, to show that a connected
    // one is not asked for its version.
    fixture.tick(20);
    for (const auto& line : fixture.helper.takeSent())
        EXPECT_NE(line, "VERSION");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
