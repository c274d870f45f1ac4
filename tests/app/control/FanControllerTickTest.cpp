#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fakes/ControllerFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(FanControllerTickTest, IntervalIsKeptBetweenHalfASecondAndTenSeconds)
{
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

    controller.setUpdateInterval(20);
    fixture.tick(9.9);
    EXPECT_EQ(fixture.poller.polls, 1);
    fixture.tick(0.1);
    EXPECT_EQ(fixture.poller.polls, 2);

    // The same value again still restarts: the next tick is one interval after the write.
    fixture.tick(5);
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
    fixture.poller.holding = true;
    fixture.poller.reading.fans[0].isForced = true;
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
    EXPECT_EQ(askedAt, (std::vector<int>{1, 6, 11}));

    // Not installed, or in any state but not running: never asked by the tick.
    fixture.helper.installed = false;
    fixture.tick(10);
    EXPECT_TRUE(fixture.helper.takeSent().empty());
}

TEST(FanControllerTickTest, ConnectedHelperIsNotAskedByTheTick)
{
    ControllerFixture fixture;
    fixture.start();
    fixture.helper.takeSent();
    fixture.tick(20);
    for (const auto& line : fixture.helper.takeSent())
        EXPECT_NE(line, "VERSION");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
