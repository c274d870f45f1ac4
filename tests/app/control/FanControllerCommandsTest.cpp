/*
 * Drives a FanController against a fake helper, poller and sleep source and compares the exact
 * command lines that reach the helper. A test changes the fake reading or the helper's answers,
 * lets time pass, then takes the lines sent. Taking empties the list, so an expectation covers
 * just the span since the previous take. With holding on, replies stay out until the test releases
 * them, which is how the cases with a command in flight are built.
 */
#include <gtest/gtest.h>

#include "fakes/ControllerFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Lines = std::vector<std::string>;

class FanControllerCommandsTest : public testing::Test
{
protected:
    // Drops what start-up sent, such as the VERSION check, so the first expectation sees only the
    // test's own commands.
    FanController& start()
    {
        auto& controller = fixture.start();
        fixture.helper.takeSent();
        return controller;
    }
    // Changes only the fake reading; the controller learns of it at a later poll, so a tick has to
    // follow. The fan's id doubles as its index in the list.
    void setFan(FanId fan, double current, bool forced)
    {
        fixture.poller.reading.fans[static_cast<std::size_t>(fan)].currentRPM = current;
        fixture.poller.reading.fans[static_cast<std::size_t>(fan)].isForced = forced;
    }
    Lines tick()
    {
        fixture.tick(2);
        return fixture.helper.takeSent();
    }

    ControllerFixture fixture;
};

// The fraction is cut off, not rounded: 2412.9 goes out as 2412, where rounding would give 2413.
TEST_F(FanControllerCommandsTest, OneCommandPerFanInFlightAndWholeRPMOnTheWire)
{
    auto& controller = start();
    fixture.helper.holding = true;
    controller.setModes({{0, FanMode::Constant{2412.9}}});
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"SET 0 2412"});
    EXPECT_EQ(tick(), Lines{}) << "no second command while the first is out";

    fixture.helper.holding = false;
    fixture.helper.releaseAll();
    fixture.runUntilIdle();
    setFan(0, 2400, true);
    EXPECT_EQ(tick(), Lines{});

    // Choosing modes forgets the speed sent; a ramp moves the target without that.
    controller.setModes({{0, FanMode::Sensor{"cpu.avg", 40, 80}}});
    // The figures fit a straight ramp from 1200 to 6000 RPM: 50 °C is a quarter of the way from 40
    // to 80, and 1200 + 0.25 × 4800 = 2400.
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"SET 0 2400"}) << "50 °C on a 40–80 °C ramp";
    fixture.runUntilIdle();
    // 50.1 °C moves the target to 1200 + 0.2525 × 4800 = 2412. That step is too small to send on
    // its own, yet the newer target is what goes out once the fan reads as not forced.
    for (auto& sensor : fixture.poller.reading.sensors)
        if (sensor.id == "cpu.avg")
            sensor.value = 50.1;
    EXPECT_EQ(tick(), Lines{}) << "12 RPM from the speed sent, fan forced";
    setFan(0, 2400, false);
    EXPECT_EQ(tick(), Lines{"SET 0 2412"}) << "a fan that reads as not forced is sent its speed again";
}

TEST_F(FanControllerCommandsTest, SpeedsThatDoNotFitAWholeNumberAreNeverSent)
{
    auto& controller = start();
    // With a limit this high, capping at the fan's maximum cannot bring 1e30 down to something
    // sendable. The tick lets the controller take in the limit before the modes are set.
    fixture.poller.reading.fans[0].maxRPM = 1e300;
    fixture.tick(2);
    fixture.helper.takeSent();
    // Fan 1 shows that dropping one fan's speed does not hold up the command for another.
    controller.setModes({{0, FanMode::Constant{1e30}}, {1, FanMode::Constant{3000}}});
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"SET 1 3000"});
}

TEST_F(FanControllerCommandsTest, FanWriteFailuresBackOffAndTellTheUserOnce)
{
    auto& controller = start();
    fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
        return line.rfind("SET", 0) == 0 ? "ERR fan write failed" : "OK 2";
    };
    // Passes as frequent as the loop's steps make the measured gaps come from the back-off and not
    // from a slower update interval.
    controller.setUpdateInterval(0.5);
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    fixture.helper.takeSent();
    // After the first failure the next pass tries again; then 5, 10, 20, 40 and 60 s apart.
    std::vector<double> sentAt{0};
    for (int halfSeconds = 1; halfSeconds <= 400; ++halfSeconds) {
        fixture.tick(0.5);
        for (const auto& line : fixture.helper.takeSent())
            if (line == "SET 0 3000")
                sentAt.push_back(halfSeconds / 2.0);
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < sentAt.size(); ++i)
        gaps.push_back(sentAt[i] - sentAt[i - 1]);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(gaps, (std::vector<double>{0.5, 5, 10, 20, 40, 60, 60}));
    ASSERT_TRUE(controller.lastError().has_value());
    EXPECT_EQ(*controller.lastError(), "Left hasn't accepted a manual speed for over a minute, so the system is still "
                                       "controlling it. Tavelin will keep trying.");
}

TEST_F(FanControllerCommandsTest, RefusalNamesItsReasonAndTheSpeedIsSentAgain)
{
    auto& controller = start();
    fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
        return line.rfind("SET", 0) == 0 ? "ERR fan controlled by another connection" : "OK 2";
    };
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    fixture.helper.takeSent();
    // The stored error is the helper's reply without its leading ERR.
    EXPECT_EQ(controller.lastError(), "fan controlled by another connection");
    EXPECT_EQ(tick(), Lines{"SET 0 3000"});
}

// A missing reply, unlike an ERR, puts the helper itself in doubt: the state turns to not running
// and the next tick sends VERSION alone.
TEST_F(FanControllerCommandsTest, MissingReplyStopsCommandsUntilTheHelperAnswersAgain)
{
    auto& controller = start();
    fixture.helper.responder = [](const std::string&) { return std::nullopt; };
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    fixture.helper.takeSent();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateNotRunning{}));
    EXPECT_EQ(tick(), Lines{"VERSION"}) << "the re-check, and no SET";

    fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
        return line == "VERSION" ? "OK 2" : "OK";
    };
    // Six seconds leave room for another re-check, and the SET follows its answer within the same
    // span.
    fixture.tick(6);
    EXPECT_EQ(fixture.helper.takeSent(), (Lines{"VERSION", "SET 0 3000"})) << "the forgotten speed goes out again";
}

// While the SET for 2400 is unanswered, the lost sensor cannot lead to a second command. The
// maximum therefore has to go out on the reply itself, even when that reply is a refusal.
TEST_F(FanControllerCommandsTest, SensorFaultWhileACommandIsOutSendsTheMaximumAtOnce)
{
    auto& controller = start();
    fixture.helper.holding = true;
    controller.setModes({{0, FanMode::Sensor{"cpu.avg", 40, 80}}});
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"SET 0 2400"});

    fixture.poller.reading.sensors.erase(fixture.poller.reading.sensors.begin()); // cpu.avg is gone
    fixture.tick(2);
    fixture.helper.releaseNext("ERR invalid fan or RPM range");
    fixture.runUntilIdle();
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"SET 0 6000"}) << "without waiting for the next tick";

    // Holding is still on, so the SET for 6000 needs a release of its own.
    fixture.helper.releaseNext("OK");
    fixture.runUntilIdle();
    EXPECT_EQ(fixture.helper.takeSent(), Lines{}) << "an accepted maximum needs no further pass";
}

// The fan keeps reading as forced throughout, so it is the helper's answer to AUTO, not the
// reading, that confirms the hand-back and stops it from being repeated.
TEST_F(FanControllerCommandsTest, ThermalGuardHandsBackOnceAndResumesWhenItLifts)
{
    auto& controller = start();
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    fixture.helper.takeSent();
    setFan(0, 2900, true);
    fixture.poller.reading.stats.thermalState = ThermalState::serious;
    EXPECT_EQ(tick(), Lines{"AUTO 0"});
    EXPECT_TRUE(controller.thermalGuardActive());
    EXPECT_TRUE(controller.thermalGuardConfirmed());
    EXPECT_FALSE(controller.isControllingAnyFan());
    EXPECT_EQ(tick(), Lines{}) << "confirmed: not handed back again";

    fixture.poller.reading.stats.thermalState = ThermalState::nominal;
    // Five calm ticks are not enough; the sixth, ten seconds after the first calm reading, brings
    // the speed back. The mode was kept meanwhile, so it need not be chosen again.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tick(), Lines{});
    EXPECT_EQ(tick(), Lines{"SET 0 3000"});
    EXPECT_FALSE(controller.thermalGuardActive());
}

TEST_F(FanControllerCommandsTest, AutomaticForAllWaitsForItsReplyThenFallsBackToEachFan)
{
    auto& controller = start();
    controller.setModes({{0, FanMode::Constant{3000}}, {1, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    setFan(0, 3000, true);
    setFan(1, 3000, true);
    fixture.tick(2);
    fixture.helper.takeSent();

    fixture.helper.holding = true;
    fixture.helper.responder = [](const std::string& line) -> std::optional<std::string> {
        return line == "AUTOALL" ? "ERR Automatic not confirmed" : "OK";
    };
    controller.apply(Preset::automatic(), false);
    EXPECT_EQ(fixture.helper.takeSent(), Lines{"AUTOALL"});
    EXPECT_EQ(tick(), Lines{}) << "no fan gets a command until the AUTOALL reply";
    EXPECT_TRUE(controller.isControllingAnyFan()) << "automatic but unconfirmed";

    fixture.helper.holding = false;
    fixture.helper.releaseAll();
    fixture.runUntilIdle();
    EXPECT_EQ(tick(), (Lines{"AUTO 0", "AUTO 1"}));
    EXPECT_FALSE(controller.isControllingAnyFan());
    EXPECT_EQ(tick(), Lines{});
}

// The reading still says forced after the hand-back, so control has to end on the helper's answer
// alone.
TEST_F(FanControllerCommandsTest, ConfirmedAutomaticForAllEndsControl)
{
    auto& controller = start();
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    setFan(0, 3000, true);
    fixture.tick(2);
    controller.apply(Preset::automatic(), false);
    fixture.runUntilIdle();
    fixture.helper.takeSent();
    EXPECT_FALSE(controller.isControllingAnyFan());
    EXPECT_EQ(tick(), Lines{});
}

// A missing reply would otherwise turn the state to not running and hide the real cause. The check
// settles on not installed at once; the two confirmations then go unanswered and must leave that
// state alone.
TEST_F(FanControllerCommandsTest, NoHelperInstalledStaysNotInstalledWhenAutomaticGetsNoReply)
{
    auto& controller = start();
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.runUntilIdle();
    setFan(0, 3000, true);
    fixture.tick(2);

    fixture.helper.installed = false;
    fixture.helper.responder = [](const std::string&) { return std::nullopt; };
    controller.checkHelper();
    ASSERT_EQ(controller.helperState(), HelperState(HelperStateNotInstalled{}));
    controller.sendAutoAllConfirmation();
    controller.sendAutoConfirmation(1);
    fixture.runUntilIdle();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateNotInstalled{}));
}

TEST_F(FanControllerCommandsTest, LateRepliesFromBeforeSleepChangeNothing)
{
    auto& controller = start();
    fixture.helper.holding = true;
    controller.setModes({{0, FanMode::Constant{3000}}});
    fixture.sleepWake.sleep();
    // Taken at face value, this missing reply would mean not running, as it does for a SET that is
    // unanswered while awake.
    fixture.helper.releaseNext(std::nullopt);
    fixture.runUntilIdle();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateConnected{})) << "a stale reply is ignored";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
