/*
 * Checks the path from a fan mode to a speed, and two mechanisms around it. DesiredSpeed turns a
 * mode and the sensor values into an RPM, or into no value when the system is to run the fan, and
 * goes to the maximum when the input is lost. ThermalGuard decides from thermal pressure which
 * fans to release to the system, and FanWriteRetry spaces out repeated attempts after failed
 * writes. Time is passed in as a parameter throughout, so nothing here waits.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/control/DesiredSpeed.h"
#include "app/control/FanWriteRetry.h"
#include "app/model/CoolingProfile.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The range 1200 … 6000, a span of 4800 RPM, is what the expected speeds below are worked out
// from.
const Fan fan{0, "Left", 1200, 6000, 2000, 2000, true};

// A healthy set of inputs that a test spoils in one place.
struct Reading
{
    std::vector<Sensor> sensors{{"cpu.avg", "CPU", SensorGroup::cpu, 60}, {"gpu.max", "GPU", SensorGroup::gpu, 50}};
    std::set<std::string> degraded;
    bool gpuPowerGated = false;
    ProfileEvaluation profileResult{40, "CPU", false, 1};

    // The profile callback reads profileResult through `this` at the time it is called, so the
    // Reading has to outlive the inputs made from it.
    ControlInputs inputs() const
    {
        return ControlInputs{sensors, degraded, gpuPowerGated, [this](const CoolingProfile&) { return profileResult; }};
    }
};

// `below` has three states: true gives the fan to the system below the lowest point, false holds
// that point's speed, and none leaves it unset. Points are kept in the order given, which need not
// be sorted.
FanMode::Curve curve(std::string sensorID, std::vector<std::pair<double, double>> points, std::optional<bool> below)
{
    FanMode::Curve mode{std::move(sensorID), {}, below};
    for (const auto& [temp, rpm] : points)
        mode.points.push_back(CurvePoint{Uuid::random(), temp, rpm});
    return mode;
}

TEST(DesiredSpeedTest, LostInputRunsTheFanAtItsMaximum)
{
    struct Case
    {
        const char* name;
        std::optional<double> cpuValue; // none: the sensor is gone from the reading
        std::set<std::string> degraded;
        bool faulted;
    };
    // A usable temperature lies strictly between 1 and 130 °C, so both limits themselves count as
    // lost. Degradation reaches across a sensor group: cpu.max makes cpu.avg faulty too, while
    // gpu.max does not.
    const Case cases[] = {
        {"missing", std::nullopt, {}, true},  {"1.0 °C", 1.0, {}, true},       {"130.0 °C", 130.0, {}, true},
        {"NaN", nan, {}, true},               {"1.1 °C", 1.1, {}, false},      {"129.9 °C", 129.9, {}, false},
        {"cpu.max degraded", 60, {"cpu.max"}, true}, {"other aggregate degraded", 60, {"gpu.max"}, false},
    };
    const FanMode ramp = FanMode::Sensor{"cpu.avg", 40, 80};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading reading;
        reading.degraded = c.degraded;
        if (c.cpuValue)
            reading.sensors[0].value = *c.cpuValue;
        else
            reading.sensors.erase(reading.sensors.begin());
        EXPECT_EQ(DesiredSpeed::isSensorFaulted(fan, ramp, reading.inputs()), c.faulted);
        // Losing the temperature must never slow the fan down, so the answer is the top of its
        // range.
        if (c.faulted) {
            EXPECT_EQ(DesiredSpeed::desiredRPM(fan, ramp, reading.inputs(), {}), 6000);
        }
    }
}

TEST(DesiredSpeedTest, ModesGiveTheirSpeedsInsideTheFanRange)
{
    struct Case
    {
        const char* name;
        FanMode mode;
        std::optional<double> rpm;
    };
    // At 60 °C the 40 … 80 ramp is halfway: 1200 + 0.5 × 4800 = 3600. The curve interpolates
    // between its own points instead: 2000 + 0.5 × 2000 = 3000. A ramp with equal ends has no
    // width to divide by and acts as a switch, with the end itself already giving the maximum. A
    // NaN constant also gives the maximum, the cooler choice.
    const Case cases[] = {
        {"auto", FanMode::Auto{}, std::nullopt},
        {"constant inside", FanMode::Constant{2400}, 2400},
        {"constant above", FanMode::Constant{100000}, 6000},
        {"constant below", FanMode::Constant{0}, 1200},
        {"constant NaN", FanMode::Constant{nan}, 6000},
        {"ramp halfway", FanMode::Sensor{"cpu.avg", 40, 80}, 3600},
        {"ramp as a step, at it", FanMode::Sensor{"cpu.avg", 60, 60}, 6000},
        {"ramp as a step, below it", FanMode::Sensor{"cpu.avg", 61, 61}, 1200},
        {"curve", curve("cpu.avg", {{40, 2000}, {80, 4000}}, std::nullopt), 3000},
    };
    Reading reading;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesiredSpeed::desiredRPM(fan, c.mode, reading.inputs(), {}), c.rpm);
    }
    // With the maximum below the minimum the maximum wins. std::clamp would be undefined for such
    // a range.
    Fan upsideDown = fan;
    upsideDown.maxRPM = 1000;
    EXPECT_EQ(DesiredSpeed::desiredRPM(upsideDown, FanMode::Constant{3000}, reading.inputs(), {}), 1000);
}

TEST(DesiredSpeedTest, PowerGatedGraphicsTakesTheLowestSetting)
{
    Reading reading;
    reading.gpuPowerGated = true;
    reading.sensors.pop_back(); // an unpowered GPU reports nothing
    const auto inputs = reading.inputs();

    // The sensor is gone, but a gated GPU is a known reason for that, so this is no fault and the
    // fan gets its minimum.
    const FanMode ramp = FanMode::Sensor{"gpu.max", 40, 80};
    EXPECT_FALSE(DesiredSpeed::isSensorFaulted(fan, ramp, inputs));
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, ramp, inputs, {}), 1200);

    // The points are listed hottest first on purpose: the lowest setting is the one at 40 °C, 2500
    // RPM, not the first in the list.
    const FanMode handsOff = curve("gpu.avg", {{50, 3000}, {40, 2500}}, true);
    EXPECT_TRUE(DesiredSpeed::curveHandsOff(fan, handsOff, inputs, false));
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, handsOff, inputs, {}), std::nullopt);
    const FanMode keeps = curve("gpu.avg", {{50, 3000}, {40, 2500}}, false);
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, keeps, inputs, {}), 2500);

    // One point does not make a curve. That is a fault even while the GPU is gated, so the maximum
    // applies.
    const FanMode single = curve("gpu.avg", {{50, 3000}}, true);
    EXPECT_TRUE(DesiredSpeed::isSensorFaulted(fan, single, inputs));
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, single, inputs, {}), 6000);
}

TEST(DesiredSpeedTest, HandOffsLeaveTheFanToTheSystemUnlessItsInputFaulted)
{
    Reading reading;
    FanHandOff guarded;
    guarded.thermalGuarded = true;
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, FanMode::Constant{3000}, reading.inputs(), guarded), std::nullopt);

    CoolingProfile profile;
    FanHandOff profileHandOff;
    profileHandOff.profileHandedOff = true;
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, FanMode::Profile{profile}, reading.inputs(), profileHandOff), std::nullopt);
    // A missing sensor outranks the profile's hand-off: leaving the fan to the system would hide
    // that its input is lost.
    reading.profileResult.sensorMissing = true;
    EXPECT_EQ(DesiredSpeed::desiredRPM(fan, FanMode::Profile{profile}, reading.inputs(), profileHandOff), 6000);
}

struct GuardFixture
{
    std::vector<Fan> fans{fan};
    std::map<FanId, FanMode> modes{{0, FanMode::Constant{3000}}};
    std::map<FanId, double> lastSent{{0, 3000}};
    std::map<FanId, double> demand;
    std::map<FanId, ProfileEvaluation> evaluations;
    std::vector<Sensor> sensors{{"cpu.avg", "CPU", SensorGroup::cpu, 60}};
    MonoTime start{};
    ThermalGuard guard;

    // Runs one update at `at` seconds after the start and returns whether the guarded set changed.
    // Times are absolute offsets, not steps, so successive calls should pass rising values.
    bool pass(ThermalState state, Seconds at)
    {
        return guard.update({fans, modes, state, start + std::chrono::duration_cast<MonoTime::duration>(at), lastSent,
                             demand, evaluations, [](const Fan&) { return false; }, sensors});
    }
};

TEST(ThermalGuardTest, GuardsFansBelowEightyFivePercentOfTheirRange)
{
    struct Case
    {
        const char* name;
        double current;
        double constant;
        bool guarded;
    };
    // Range 1200 ... 6000: the guard level is 5280.
    const Case cases[] = {
        {"slow fan, low target", 2900, 3000, true},
        {"fan already high", 5300, 3000, false},
        {"target above the level", 2900, 5500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardFixture fixture;
        fixture.fans[0].currentRPM = c.current;
        fixture.modes[0] = FanMode::Constant{c.constant};
        fixture.pass(ThermalState::serious, 0s);
        EXPECT_EQ(fixture.guard.active(), c.guarded);
    }
}

TEST(ThermalGuardTest, ProfileFansAreGuardedBelowDemandEightyFiveUnlessCapped)
{
    CoolingProfile uncapped;
    uncapped.floorPercent = 100; // can ask for 95 % and more
    // For the uncapped profile the limit is exclusive: 84.9 is guarded and 85.0 is not. The
    // default profile is guarded even at 99.
    for (const auto& [demand, profile, guarded] : {std::tuple{84.9, uncapped, true}, std::tuple{85.0, uncapped, false},
                                                   std::tuple{99.0, CoolingProfile{}, true}}) {
        SCOPED_TRACE(demand);
        GuardFixture fixture;
        fixture.modes[0] = FanMode::Profile{profile};
        fixture.demand[0] = demand;
        // Without a speed sent earlier, the demand has to decide.
        fixture.lastSent.clear();
        fixture.pass(ThermalState::critical, 0s);
        EXPECT_EQ(fixture.guard.active(), guarded);
    }
}

TEST(ThermalGuardTest, ReleasesAfterTenSecondsBelowSeriousAndReportsOnlyChanges)
{
    GuardFixture fixture;
    EXPECT_TRUE(fixture.pass(ThermalState::serious, 0s));
    EXPECT_FALSE(fixture.pass(ThermalState::serious, 1s)) << "an unchanged set is no change";
    fixture.pass(ThermalState::fair, 2s);
    fixture.pass(ThermalState::fair, Seconds(11.9));
    EXPECT_TRUE(fixture.guard.active()) << "9.9 s below serious";
    // Pressure rising again starts the 10 s over.
    fixture.pass(ThermalState::serious, 12s);
    fixture.pass(ThermalState::fair, 13s);
    // 9 s after the new start at 13 s; counted from the first drop at 2 s it would be 20 s, and
    // the guard would be gone. The pass at 23 s makes it exactly 10 s, which is enough.
    fixture.pass(ThermalState::fair, 22s);
    EXPECT_TRUE(fixture.guard.active());
    fixture.pass(ThermalState::fair, 23s);
    EXPECT_FALSE(fixture.guard.active());

    fixture.pass(ThermalState::serious, 24s);
    // Leaving happens at once, although the pressure is still serious and no 10 s have passed.
    fixture.modes[0] = FanMode::Auto{};
    fixture.pass(ThermalState::serious, 25s);
    EXPECT_FALSE(fixture.guard.active()) << "a fan set to automatic leaves the guard";
}

TEST(FanWriteRetryTest, BacksOffAndAlertsOncePerRunOfFailures)
{
    FanWriteRetry retry;
    const WallTime start{};
    // The first retry is immediate, then the delay doubles from 5 s and stops growing at 60 s.
    const double expectedDelays[] = {0, 5, 10, 20, 40, 60, 60, 60};
    WallTime at = start;
    int alerts = 0;
    for (std::size_t i = 0; i < std::size(expectedDelays); ++i) {
        SCOPED_TRACE(i + 1);
        const auto [attempts, alert] = retry.failed(0, at);
        EXPECT_EQ(attempts, static_cast<int>(i + 1));
        EXPECT_EQ(Seconds(retry.fans[0].retryAt - at).count(), expectedDelays[i]);
        // The first failure at least a minute into the run (the sixth, 75 s in) alerts, once.
        EXPECT_EQ(alert, i == 5);
        alerts += alert;
        // Each new failure comes exactly when the retry is due, so the failures fall at 0, 0, 5,
        // 15, 35 and 75 s. The fifth is still inside the first minute.
        at = retry.fans[0].retryAt;
    }
    EXPECT_EQ(alerts, 1);
    retry.fans.erase(0); // an "OK" ends the run
    // Over four minutes have passed since the first failure, yet there is no alert: the new run
    // counts its attempts and its minute afresh.
    EXPECT_EQ(retry.failed(0, at), std::make_pair(1, false));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
