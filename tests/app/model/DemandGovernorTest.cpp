/*
 * Drives DemandGovernor tick by tick on an artificial clock, so delays and rates that span seconds
 * run without waiting. Each step takes a raw demand, a response, the autoAtIdle and bypass flags
 * and the time of the tick, and returns the governed demand and whether the system has the fan.
 * Samples, the last tick and pending timers carry over from one step to the next, so the spacing
 * and order of calls decide the results. Some tests write that state directly to start in the
 * middle of a situation.
 */
#include "app/model/DemandGovernor.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// An hour past the clock's epoch, so negative offsets such as at(-100) still land after it and no
// tick used here equals a default MonoTime.
const MonoTime t0 = MonoTime{} + std::chrono::hours(1);

MonoTime at(double seconds)
{
    return t0 + std::chrono::duration_cast<MonoTime::duration>(Seconds(seconds));
}

// With no earlier tick there is nothing to average or limit against, so even response 0 passes 40
// straight through. A raw demand that is not a number turns into full demand, which errs towards
// cooling.
TEST(DemandGovernorTest, FirstStepReturnsTheRawDemand)
{
    for (const double response : {0.0, 0.2, 0.5, 1.0}) {
        DemandGovernor governor;
        EXPECT_EQ(governor.step(40, response, true, false, t0), (DemandGovernor::Output{40, false}));
    }
    DemandGovernor unusable;
    EXPECT_EQ(unusable.step(std::nan(""), 0.2, false, false, t0).demand, 100);
}

// At response 1 the window has no length: drops skip the fall delay as rises skip the limit, and
// only the newest sample is kept.
TEST(DemandGovernorTest, InstantResponseFollowsEveryStep)
{
    DemandGovernor governor;
    double time = 0;
    for (const double raw : {10.0, 80.0, 30.0, 0.0, 100.0, 55.0}) {
        EXPECT_EQ(governor.step(raw, 1, false, false, at(time)).demand, raw);
        EXPECT_EQ(governor.samples.size(), 1u);
        time += 2;
    }
}

TEST(DemandGovernorTest, SlowestResponseRisesAtMostTwoPercentPerSecond)
{
    DemandGovernor governor;
    double time = 0;
    // Twenty seconds of zeros fill the 15 s window. The first 100 then adds only a 2 s ramp, an
    // area of 100 over 15 s, which gives the 6.7 average.
    for (int i = 0; i < 10; ++i, time += 2)
        governor.step(0, 0, false, false, at(time));
    double previous = 0;
    bool reached = false;
    // Two minutes of ticks leave ample room, since 0 to 100 at 2 % per second takes at least 50 s.
    for (int i = 0; i < 60; ++i, time += 2) {
        const double demand = governor.step(100, 0, false, false, at(time)).demand;
        if (i == 0) {
            EXPECT_DOUBLE_EQ(demand, 4); // the average is already 6.7, the rise limit holds it back
        }
        EXPECT_LE(demand - previous, 4 + 1e-9);
        EXPECT_GE(demand, previous);
        EXPECT_LE(demand, governor.timeWeightedAverage(at(time), 15) + 1e-9);
        reached = reached || demand == 100;
        previous = demand;
    }
    EXPECT_TRUE(reached);
}

TEST(DemandGovernorTest, FallsOnlyAfterADelayAndThenGradually)
{
    // Starts a governor at demand 60 with one old sample. Later steps feed the same value, so the
    // average stays constant and only the fall logic can move the demand.
    const auto settled = [](double average) {
        DemandGovernor governor;
        governor.currentDemand = 60;
        governor.lastTick = t0;
        governor.samples = {{t0, average}};
        return governor;
    };

    // Dead band: a drop under 2 with nothing pending is ignored.
    DemandGovernor flicker = settled(58.5);
    for (int s = 1; s <= 20; ++s)
        EXPECT_EQ(flicker.step(58.5, 0, false, false, at(s)).demand, 60);
    EXPECT_FALSE(flicker.fallRequestedSince);

    DemandGovernor falling = settled(55);
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(falling.step(55, 0, false, false, at(s)).demand, 60) << s;
    // The timer keeps the tick that first asked for the drop. Were it renewed on each tick, the 5
    // s delay would never run out.
    EXPECT_EQ(falling.fallRequestedSince, at(1));
    double previous = falling.step(55, 0, false, false, at(6)).demand;
    // After the delay the gap closes exponentially with a 5 s time constant: a 1 s tick removes 1
    // - exp(-0.2), about 18 %, of the 5 points.
    EXPECT_NEAR(previous, 60 - 5 * (1 - std::exp(-0.2)), 1e-9);
    for (int s = 7; s <= 60; ++s) {
        const double demand = falling.step(55, 0, false, false, at(s)).demand;
        EXPECT_LE(previous - demand, 2 + 1e-9);
        EXPECT_GE(demand, 55);
        previous = demand;
    }
    // Exact equality matters: the exponential alone would still be about 0.00008 above 55 after
    // these 55 falling ticks, so the last bit has to snap to the target. The pending request also
    // carries the fall through the final 2 points, which the dead band would otherwise ignore.
    EXPECT_EQ(previous, 55);
}

// At response 0.995 the window is 0.075 s, so it starts at 96.25 on the ramp and averages (96.25 +
// 100) / 2 = 98.125. The rise limit is 2 + 7.96 = 9.96 % per second, or 19.92 over the 2 s tick.
TEST(DemandGovernorTest, ResponseSetsTheWindowAndTheRiseRate)
{
    // From 0, raw demand 100 arrives 2 s later. The window is (1 - response) x 15 s; the rise is
    // limited to (2 + 8 x response) % per second below 0.999, and averaging stops once the window
    // is 0.01 s or shorter.
    const struct
    {
        double response;
        double average; // the trapezoidal mean over the window
        double demand;
    } cases[] = {
        {0, 50, 4},
        {0.5, 50, 12},
        {0.9, 62.5, 18.4},       // the 1.5 s window starts halfway up the ramp
        {0.995, 98.125, 19.92},  // averaging and the rise limit still apply
        {0.9995, 100, 100},      // no window, no limit
        {1, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        DemandGovernor governor;
        governor.step(0, c.response, false, false, at(0));
        const double demand = governor.step(100, c.response, false, false, at(2)).demand;
        // For 0.9995 this also shows that the first sample was dropped: with both kept, a 0.0075 s
        // window would average about 99.8.
        EXPECT_NEAR(governor.timeWeightedAverage(at(2), (1 - c.response) * 15), c.average, 1e-6);
        EXPECT_NEAR(demand, c.demand, 1e-9);
    }

    // Older samples go, but the one just before the window start stays so the mean covers it all.
    DemandGovernor governor;
    for (int s = 0; s <= 20; ++s)
        governor.step(50, 0.5, false, false, at(s));
    // The 7.5 s window starts at 12.5 s, so the samples from 12 s to 20 s remain, nine in all.
    EXPECT_EQ(governor.samples.size(), 9u);
    EXPECT_EQ(governor.samples.front().date, at(12));
}

TEST(DemandGovernorTest, DeadBandIgnoresOnlyDropsUnderTwoAboveIdle)
{
    const struct
    {
        double current;
        double average;
        bool falls;
    } cases[] = {
        {60, 58.1, false},
        {60, 57.9, true},
        {1.5, 0.6, false},
        {1.5, 0.4, true}, // at idle level even a small drop goes through
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.average);
        DemandGovernor governor;
        governor.currentDemand = c.current;
        governor.lastTick = t0;
        governor.samples = {{t0, c.average}};
        double demand = c.current;
        // Twelve seconds is longer than the fall delay, so an unchanged demand means the drop was
        // ignored and not merely waiting.
        for (int s = 1; s <= 12; ++s)
            demand = governor.step(c.average, 0.5, false, false, at(s)).demand;
        EXPECT_EQ(governor.fallRequestedSince.has_value(), c.falls);
        if (c.falls)
            EXPECT_LT(demand, c.current);
        else
            EXPECT_EQ(demand, c.current);
    }
}

TEST(DemandGovernorTest, HandsAnIdleFanToTheSystemAndTakesItBack)
{
    DemandGovernor governor;
    // A demand of 0.3 already counts as idle. The wait runs from the first idle tick at 0 s, so
    // the tick at 14 s is still too early and the one at 15 s hands over.
    for (int s = 0; s < 15; ++s)
        EXPECT_FALSE(governor.step(0.3, 1, true, false, at(s)).handedOff) << s;
    EXPECT_TRUE(governor.step(0.3, 1, true, false, at(15)).handedOff);
    EXPECT_TRUE(governor.handedOffToSystem);

    // Below the retake level the fan stays with the system, still governed.
    const auto low = governor.step(4, 1, true, false, at(16));
    EXPECT_TRUE(low.handedOff);
    EXPECT_EQ(low.demand, 4);

    // Taking the fan back needs 3 s at the higher demand: the wait starts at 17 s and ends at 20
    // s.
    for (int s = 17; s < 20; ++s)
        EXPECT_TRUE(governor.step(6, 1, true, false, at(s)).handedOff) << s;
    EXPECT_FALSE(governor.step(6, 1, true, false, at(20)).handedOff);
    EXPECT_FALSE(governor.handedOffToSystem);

    // A dip during the retake wait restarts it.
    DemandGovernor dipping;
    dipping.handedOffToSystem = true;
    dipping.step(6, 1, true, false, at(0));
    dipping.step(2, 1, true, false, at(1));
    dipping.step(6, 1, true, false, at(2));
    // Counted from 0 s the wait would be over by now; counted from the restart at 2 s it has
    // lasted only 2 s.
    EXPECT_TRUE(dipping.step(6, 1, true, false, at(4)).handedOff);
    EXPECT_FALSE(dipping.step(6, 1, true, false, at(5)).handedOff);
}

TEST(DemandGovernorTest, WithoutAutoAtIdleTheFanIsNeverHandedOff)
{
    DemandGovernor governor;
    // The flag and the timer are set beforehand to show that a step without autoAtIdle clears
    // both, and 30 s is twice the usual hand-off wait.
    governor.handedOffToSystem = true;
    governor.zeroDemandSince = t0;
    for (int s = 0; s < 30; ++s)
        EXPECT_FALSE(governor.step(0, 1, false, false, at(s)).handedOff);
    EXPECT_FALSE(governor.handedOffToSystem);
    EXPECT_FALSE(governor.zeroDemandSince);
}

TEST(DemandGovernorTest, AGapOrABackwardClockRestartsTheWindowButHoldsTheDemand)
{
    for (const double later : {20.0, -3.0}) {
        SCOPED_TRACE(later);
        DemandGovernor governor;
        governor.step(30, 0.2, true, false, at(0));
        governor.step(30, 0.2, true, false, at(2));
        governor.handedOffToSystem = true;
        governor.fallRequestedSince = at(1);
        governor.retakeRequestedSince = at(1);
        // The window restarts with the new 90 alone, yet the output stays at 30, so a pause cannot
        // make the fan jump. The pending timers go because their start times no longer measure
        // continuous running.
        const auto output = governor.step(90, 0.2, true, false, at(2 + later));
        EXPECT_EQ(output, (DemandGovernor::Output{30, true}));
        EXPECT_EQ(governor.samples, (std::vector<DemandGovernor::Sample>{{at(2 + later), 90}}));
        EXPECT_FALSE(governor.fallRequestedSince || governor.retakeRequestedSince || governor.zeroDemandSince);
        EXPECT_EQ(governor.lastTick, at(2 + later));
        EXPECT_TRUE(governor.handedOffToSystem);
        // The same gap without autoAtIdle reports control, leaving the state for later.
        governor.lastTick = at(-100);
        EXPECT_FALSE(governor.step(90, 0.2, false, false, at(2 + later)).handedOff);
    }
}

TEST(DemandGovernorTest, BypassFollowsTheRawDemandAndClearsEverything)
{
    DemandGovernor governor;
    for (int s = 0; s <= 15; ++s)
        governor.step(0, 0.2, true, false, at(s));
    // The checks below prove nothing unless the fan was really handed off, so the test stops here
    // if it was not.
    ASSERT_TRUE(governor.handedOffToSystem);
    governor.fallRequestedSince = at(3);
    // Bypass skips both the rise limit and the 3 s retake wait, so the jump from 0 to 100 and the
    // return of control happen in one tick.
    EXPECT_EQ(governor.step(100, 0.2, true, true, at(16)), (DemandGovernor::Output{100, false}));
    EXPECT_FALSE(governor.handedOffToSystem);
    EXPECT_FALSE(governor.fallRequestedSince || governor.retakeRequestedSince || governor.zeroDemandSince);
    EXPECT_EQ(governor.samples.size(), 1u);
    EXPECT_EQ(governor.currentDemand, 100);
}

TEST(DemandGovernorTest, UnusableResponseBehavesAsTheDefault)
{
    DemandGovernor unusable;
    DemandGovernor fallback;
    double time = 0;
    // The sequence mixes rises, repeats and drops, so a difference in window length or rise rate
    // would show in at least one tick.
    for (const double raw : {10.0, 60.0, 60.0, 20.0, 20.0, 90.0, 0.0}) {
        EXPECT_EQ(unusable.step(raw, std::nan(""), false, false, at(time)),
                  fallback.step(raw, 0.2, false, false, at(time)));
        time += 2;
    }
}

TEST(DemandGovernorTest, AverageIsTrapezoidalOverTheWindow)
{
    DemandGovernor governor;
    EXPECT_EQ(governor.timeWeightedAverage(at(0), 10), 0);
    governor.samples = {{at(-10), 0}};
    EXPECT_EQ(governor.timeWeightedAverage(at(0), 5), 0);
    governor.samples.push_back({at(0), 100});
    // The window starts halfway up the 10 s ramp, at 50, so the mean is (50 + 100) / 2. With 20 s
    // asked for, only the 10 s that have samples count, and missing history does not pull the mean
    // down.
    EXPECT_DOUBLE_EQ(governor.timeWeightedAverage(at(0), 5), 75);
    EXPECT_DOUBLE_EQ(governor.timeWeightedAverage(at(0), 20), 50);
    // Identical dates carry no weight: the last sample stands.
    governor.samples = {{at(0), 10}, {at(0), 40}};
    EXPECT_EQ(governor.timeWeightedAverage(at(0), 5), 40);
}

TEST(DemandGovernorTest, ResponseDescriptionNamesTheWindow)
{
    // The text rounds (1 - response) x 15 s, so 0.93 gives 1.05 s and "~1 s". At 0.95 the 0.75 s
    // left would also round to 1, so "Instant" comes from a separate cut-off. Values out of range,
    // infinities included, are clamped to 0 or 1, while not-a-number falls back to 0.2.
    const struct
    {
        double response;
        const char* text;
    } cases[] = {
        {0, "Reaches new speed in ~15 s"},
        {0.2, "Reaches new speed in ~12 s"},
        {0.93, "Reaches new speed in ~1 s"},
        {0.95, "Instant"},
        {0.97, "Instant"},
        {1.5, "Instant"},
        {-2, "Reaches new speed in ~15 s"},
        {std::nan(""), "Reaches new speed in ~12 s"},
        {std::numeric_limits<double>::infinity(), "Instant"},
        {-std::numeric_limits<double>::infinity(), "Reaches new speed in ~15 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        EXPECT_EQ(DemandGovernor::responseDescription(c.response), c.text);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
