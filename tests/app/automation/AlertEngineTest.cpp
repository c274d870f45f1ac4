/*
 * Tests when the alert engine fires, what its alerts say and which timing state it keeps. Time is
 * virtual: tick() sets both clocks in the shared input and evaluates the current rules once, so a
 * test reads as a series of ticks with changes in between. A condition must first last for its
 * hold, and after an alert the rule's cooldown must run out. Since the engine remembers earlier
 * ticks, their spacing and order are part of each test.
 */
#include "app/automation/AlertEngine.h"

#include <limits>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;
using R = AlertRule;

// The ID has room for one digit only, so n must lie between 0 and 9. An empty name becomes "Rule"
// and the number.
AlertRule makeRule(int n, AlertRule::Kind kind, double cooldown, std::string name = "")
{
    return AlertRule {Uuid::fromLiteral("A1E27000-0000-4000-8000-00000000000" + std::to_string(n)),
                      name.empty() ? "Rule " + std::to_string(n) : name, true, std::move(kind), true, cooldown, false};
}

// Drives the engine on virtual time: tick(t) evaluates at t seconds after an arbitrary start.
class AlertEngineTest : public ::testing::Test
{
protected:
    // Both clocks move by the same offset. The large base lets offsets below zero, such as -100,
    // still give times after the clock's zero point.
    std::vector<TriggeredAlert> tick(double seconds)
    {
        const auto offset = std::chrono::duration_cast<MonoTime::duration>(std::chrono::duration<double>(seconds));
        m_input.monotonicNow = MonoTime {} + 1000h + offset;
        m_input.wallNow = WallTime {} + 480'000h + std::chrono::duration_cast<WallTime::duration>(offset);
        return m_engine.evaluate(m_rules, m_input);
    }
    // The ticks (every `step` seconds from `from` to `to`) at which something fired.
    std::vector<double> firingTicks(double from, double to, double step)
    {
        // The tests use whole-number steps, which doubles add up exactly, so the collected times
        // can be compared for equality.
        std::vector<double> fired;
        for (double t = from; t <= to; t += step) {
            if (!tick(t).empty())
                fired.push_back(t);
        }
        return fired;
    }
    // Must use the same base as tick(), so that mono(-100) lies 100 s before tick(0).
    MonoTime mono(double seconds) const
    {
        return MonoTime {} + 1000h + std::chrono::duration_cast<MonoTime::duration>(std::chrono::duration<double>(seconds));
    }
    void setSensors(double cpuMax)
    {
        // The odd sensor reads 150, above the limits used with it, and checks that sensors in the
        // "other" group are left out.
        m_input.sensors = {{"cpu.max", "CPU Max", SensorGroup::cpu, cpuMax},
                           {"smc:TXYZ", "Odd key", SensorGroup::other, 150}};
    }

    AlertEngine m_engine;
    std::vector<AlertRule> m_rules;
    AlertEngine::Input m_input;
};

// With a hold of 15 s and a cooldown of 300 s, a condition that starts at 0 fires at 15, 315 and
// 615.
TEST_F(AlertEngineTest, HoldThenCooldownWhileTheConditionLasts)
{
    m_rules = {makeRule(1, R::TemperatureAbove {R::TempScope::hottestCPU, std::nullopt, 95, 15}, 300)};
    setSensors(96);
    EXPECT_TRUE(tick(0).empty());
    // The rule counts as active from the first tick on, well before its alert fires.
    EXPECT_EQ(m_engine.activeRuleNames, std::vector<std::string> {"Rule 1"});
    EXPECT_TRUE(tick(10).empty());
    const auto alerts = tick(15);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Temperature alert: CPU Max");
    EXPECT_EQ(alerts[0].body, "CPU Max reached 96°C (limit 95°C).");
    EXPECT_EQ(alerts[0].ruleID, m_rules[0].id);
    EXPECT_EQ(alerts[0].date, m_input.wallNow);
    EXPECT_TRUE(alerts[0].playSound);
    // The hold is not served again after a cooldown: as the condition never stopped, the rule
    // fires as soon as 300 s are over.
    EXPECT_EQ(firingTicks(20, 640, 5), (std::vector<double> {315, 615}));

    // The limit stays in Celsius and only the text is converted: 96°C is 204.8°F, shown as 205,
    // and 95°C is 203°F.
    m_input.unit = TemperatureUnit::fahrenheit;
    // Forgets the hold and the last alert, so the next one is due 15 s after the first new tick.
    m_engine.reset();
    tick(1000);
    const auto fahrenheit = tick(1015);
    ASSERT_EQ(fahrenheit.size(), 1u);
    EXPECT_EQ(fahrenheit[0].body, "CPU Max reached 205°F (limit 203°F).");

    setSensors(90); // the condition ends: so does the hold, and the names list
    EXPECT_TRUE(tick(1020).empty());
    EXPECT_TRUE(m_engine.activeRuleNames.empty());
    EXPECT_TRUE(m_engine.conditionSince.empty());
}

TEST_F(AlertEngineTest, GapsAndBackwardClocksRestartHolds)
{
    m_rules = {makeRule(1, R::TemperatureAbove {R::TempScope::anySensor, std::nullopt, 95, 15}, 0)};
    setSensors(99);
    // Ticks 16 s apart are too far apart to prove that the condition lasted, so the hold starts
    // anew each time.
    EXPECT_TRUE(firingTicks(0, 160, 16).empty());

    m_engine.reset();
    // A gap of 15 s is still accepted. With no cooldown the rule fires on every tick once the hold
    // is served.
    EXPECT_EQ(firingTicks(1000, 1030, 15), (std::vector<double> {1015, 1030}));

    m_engine.reset();
    tick(2000);
    EXPECT_TRUE(tick(1990).empty()); // backwards: restart at 1990
    EXPECT_TRUE(tick(2000).empty());
    // 15 s after the restart at 1990. Counted from the first tick at 2000, only 5 s would have
    // passed.
    EXPECT_EQ(tick(2005).size(), 1u);
}

TEST_F(AlertEngineTest, NothingFiresWhileSleeping)
{
    m_rules = {makeRule(1, R::ThermalPressure {R::ThermalLevel::serious, 0}, 0)};
    m_input.stats.thermalState = ThermalState::critical;
    // Without a hold or cooldown the rule fires on each tick, so the silence that follows can only
    // come from sleeping.
    ASSERT_EQ(tick(0).size(), 1u);
    m_input.isSleeping = true;
    EXPECT_TRUE(tick(1).empty());
    EXPECT_TRUE(m_engine.activeRuleNames.empty());
    // With the last tick cleared, the time asleep cannot count towards a hold. The list of recent
    // alerts is kept.
    EXPECT_FALSE(m_engine.lastTick);
    EXPECT_EQ(m_engine.recentAlerts.size(), 1u);
}

TEST_F(AlertEngineTest, ThermalPressureTexts)
{
    // Rule 1 also matches a critical state, since its level is a minimum. Rule 2 matches only the
    // critical one.
    m_rules = {makeRule(1, R::ThermalPressure {R::ThermalLevel::serious, 15}, 300),
               makeRule(2, R::ThermalPressure {R::ThermalLevel::critical, 0}, 0)};
    m_input.stats.thermalState = ThermalState::serious;
    EXPECT_TRUE(tick(0).empty());
    const auto serious = tick(15);
    ASSERT_EQ(serious.size(), 1u);
    EXPECT_EQ(serious[0].title, "Thermal pressure: Serious");
    EXPECT_EQ(m_engine.activeRuleNames, std::vector<std::string> {"Rule 1"});

    m_input.stats.thermalState = ThermalState::critical;
    const auto critical = tick(20);
    ASSERT_EQ(critical.size(), 1u); // rule 1 is cooling down
    EXPECT_EQ(critical[0].ruleID, m_rules[1].id);
    EXPECT_EQ(critical[0].title, "Thermal pressure: Critical");
    EXPECT_EQ(critical[0].body, "macOS is reporting critical thermal pressure.");
}

TEST_F(AlertEngineTest, JobRuleFiresOnceAfterHighLoadFallsAndStaysLow)
{
    // The rules finish at or below 15% and 20%, each after 60 s. With no cooldown, only the arming
    // keeps them from firing again and again.
    m_rules = {makeRule(1, R::JobFinished {R::JobMetric::cpu, 15, 60}, 0),
               makeRule(2, R::JobFinished {R::JobMetric::cpu, 20, 60}, 0)};
    m_input.stats.cpuLoad = 0.07;
    EXPECT_TRUE(firingTicks(0, 120, 10).empty()); // never busy: never finished

    m_input.stats.cpuLoad = 0.25; // arms rule 1 (max(25, 25)); rule 2 needs 30
    tick(130);
    EXPECT_EQ(m_engine.jobArmed, std::set<Uuid> {m_rules[0].id});
    m_input.stats.cpuLoad = 0.16; // between the levels: still armed, not yet finished
    tick(140);
    m_input.stats.cpuLoad = 0.07;
    // At 140 the load of 16% was still above rule 1's level, so the 60 s start at 150 and end at
    // 210.
    EXPECT_TRUE(firingTicks(150, 200, 10).empty()); // the hold runs from 150
    const auto finished = tick(210);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].title, "Job finished");
    EXPECT_EQ(finished[0].body, "CPU load has stayed at or below 15% (now 7%).");
    EXPECT_TRUE(firingTicks(220, 400, 10).empty()); // disarmed until busy again

    m_input.stats.cpuLoad = 0.30;
    // 30% reaches both arming levels, 25 for rule 1 and 30 for rule 2.
    tick(410);
    EXPECT_EQ(m_engine.jobArmed.size(), 2u);
    m_input.stats.cpuLoad = std::nullopt; // no reading disarms
    tick(420);
    EXPECT_TRUE(m_engine.jobArmed.empty());
}

TEST_F(AlertEngineTest, BatteryRules)
{
    // The two service rules share one condition, to show that they give a single alert between
    // them.
    m_rules = {makeRule(1, R::BatteryBelow {15}, 900), makeRule(2, R::BatteryService {}, 0, "Service A"),
               makeRule(3, R::BatteryService {}, 0, "Service B")};
    m_input.stats.onACPower = false;
    m_input.stats.batteryPercent = 16;
    m_input.stats.batteryCondition = "Service Recommended";
    const auto first = tick(0);
    // At 16% the low-battery rule is not yet met. Both service rules are active, but only the
    // first one in the list fires.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].ruleName, "Service A");
    EXPECT_EQ(first[0].title, "Battery service recommended");
    EXPECT_EQ(first[0].body, "macOS reports battery condition: Service Recommended.");
    EXPECT_EQ(m_engine.activeRuleNames, (std::vector<std::string> {"Service A", "Service B"}));

    m_input.stats.batteryPercent = 15;
    // The limit is inclusive, so 15% fires. The service rules stay silent although their cooldown
    // is zero: their alert is given once until a reset.
    const auto low = tick(5);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].title, "Low battery: 15%");
    EXPECT_EQ(low[0].body, "Battery dropped to 15% while running on battery.");
    // The cooldown from 5 ends at 905, which the 10 s steps first reach at 910. The next one runs
    // from 910 to 1810.
    EXPECT_EQ(firingTicks(10, 1810, 10), (std::vector<double> {910, 1810}));

    // On AC power the low-battery rule no longer applies, even though the charge is still 15%.
    m_input.stats.onACPower = true;
    m_engine.reset();
    EXPECT_EQ(tick(2000).size(), 1u); // only the battery-service alert again, after the reset
    EXPECT_EQ(m_engine.activeRuleNames, (std::vector<std::string> {"Service A", "Service B"}));
}

TEST_F(AlertEngineTest, ScopesChooseTheirSensors)
{
    // Rule 3 asks for a specific sensor but names none, so it can never match. Rule 4 names one
    // that is missing at first.
    m_rules = {makeRule(1, R::TemperatureAbove {R::TempScope::hottestCPU, std::nullopt, 95, 0}, 0),
               makeRule(2, R::TemperatureAbove {R::TempScope::anySensor, std::nullopt, 100, 0}, 0),
               makeRule(3, R::TemperatureAbove {R::TempScope::specific, std::nullopt, 20, 0}, 0),
               makeRule(4, R::TemperatureAbove {R::TempScope::specific, "ssd.0", 20, 0}, 0)};
    // The GPU and SSDs at 99 are over rule 1's limit of 95, but they are not CPU sensors. Rule 2
    // needs 100, and the odd key does not count for it.
    m_input.sensors = {{"gpu.max", "GPU", SensorGroup::gpu, 99}, {"smc:TXYZ", "Odd key", SensorGroup::other, 150},
                       {"ssd.a", "SSD A", SensorGroup::storage, 99}, {"ssd.b", "SSD B", SensorGroup::storage, 99}};
    EXPECT_TRUE(tick(0).empty());
    m_input.sensors.push_back({"ssd.0", "SSD", SensorGroup::storage, 30});
    // Raises SSD A and SSD B to the same value, so that rule 2 has a tie to settle.
    m_input.sensors[2].value = 101;
    m_input.sensors[3].value = 101;
    const auto alerts = tick(1);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "Temperature alert: SSD A"); // the first of equal hottest values
    EXPECT_EQ(alerts[1].title, "Temperature alert: SSD");
}

TEST_F(AlertEngineTest, FailedReadingsDoNotHideHotSensorsAfterThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a search for the maximum that started from the failed
    // first reading would never move on to the 110 behind it. The infinite GPU reading must be
    // skipped as well, or it would win as the hottest.
    m_rules = {makeRule(1, R::TemperatureAbove {R::TempScope::anySensor, std::nullopt, 100, 0}, 0),
               makeRule(2, R::TemperatureAbove {R::TempScope::hottestCPU, std::nullopt, 100, 0}, 0)};
    m_input.sensors = {{"cpu.avg", "CPU Average", SensorGroup::cpu, nan},
                       {"cpu.max", "CPU Max", SensorGroup::cpu, 110},
                       {"gpu.max", "GPU", SensorGroup::gpu, std::numeric_limits<double>::infinity()}};
    const auto alerts = tick(0);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "Temperature alert: CPU Max");
    EXPECT_EQ(alerts[1].title, "Temperature alert: CPU Max");
}

// Adds one driven fan and a rule that allows 500 rpm of deviation and holds for 30 s.
class FanFaultTest : public AlertEngineTest
{
protected:
    FanFaultTest()
    {
        m_rules = {makeRule(1, R::FanFault {500, 30}, 300)};
        m_input.isControlling = true;
        m_input.fans = {Fan {0, "Left", 1200, 6000, 1200, 1200, true}};
        // Dated 100 s before the first tick, so the target is old enough to be judged from the
        // start.
        acknowledge(1200, -100);
    }
    // Sets the target for fan 0 together with the time it was confirmed, on the same time base as
    // the ticks.
    void acknowledge(double rpm, double atSeconds) { m_input.acknowledgedTargets[0] = {rpm, mono(atSeconds)}; }
};

TEST_F(FanFaultTest, DeviationAndStallTexts)
{
    struct Case
    {
        double reading;
        const char* title;
        const char* body;
    };
    // A deviation of exactly 500 rpm, at 1700 or 700, is still allowed. Readings are cut and not
    // rounded in the text, so 1701.9 becomes 1701 and 699.5 becomes 699. At 90 rpm the stall text
    // replaces the deviation text.
    const Case cases[] = {
        {1700, nullptr, nullptr},
        {1701.9, "Fan off target: Left", "Left is at 1701 rpm (target 1200 rpm)."},
        {700, nullptr, nullptr},
        {699.5, "Fan off target: Left", "Left is at 699 rpm (target 1200 rpm)."},
        {90, "Fan fault: Left", "Left is reading 90 rpm while driven to 1200 rpm."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        // A new engine, or the 300 s cooldown from the case before would silence this one.
        m_engine = AlertEngine {};
        m_input.fans[0].currentRPM = c.reading;
        EXPECT_TRUE(tick(0).empty());
        // This tick in the middle is needed: a jump from 0 straight to 30 would restart the hold.
        EXPECT_TRUE(tick(15).empty());
        const auto alerts = tick(30);
        if (!c.title) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_TRUE(m_engine.activeRuleNames.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, c.title);
        EXPECT_EQ(alerts[0].body, c.body);
    }
}

TEST_F(FanFaultTest, FreshOrMovedTargetsRestartTheHold)
{
    m_input.fans[0].currentRPM = 3000;
    acknowledge(1200, 0);
    EXPECT_TRUE(tick(4).empty()); // under 5 s old: not judged
    EXPECT_TRUE(m_engine.conditionSince.empty());
    EXPECT_TRUE(tick(10).empty()); // hold starts here
    acknowledge(1350, 15);         // moved by 150: the hold runs on
    EXPECT_TRUE(tick(20).empty());
    EXPECT_TRUE(tick(30).empty());
    // The hold that began at 10 has now lasted 30 s in spite of the new target.
    EXPECT_EQ(tick(40).size(), 1u);

    m_engine = AlertEngine {};
    acknowledge(1200, 0);
    tick(10);
    acknowledge(1450, 15); // moved by 250: restart at 20
    // The moved target is now 5 s old and can be judged again, so the new hold runs from 20 to 50.
    tick(20);
    EXPECT_TRUE(tick(35).empty());
    EXPECT_TRUE(tick(45).empty());
    EXPECT_EQ(tick(50).size(), 1u);
}

TEST_F(FanFaultTest, OnlyFansTheControllerDrivesAreJudged)
{
    m_input.fans[0].currentRPM = 0;
    m_input.fans.push_back(Fan {1, "Right", 0, 6000, 0, 0, false}); // unknown minimum
    m_input.acknowledgedTargets[1] = {1200, mono(-100)};
    m_input.fans.push_back(Fan {2, "Rear", 1200, 6000, 0, 0, false}); // no acknowledged target
    tick(0);
    // Only the left fan started a hold; the two added fans are left out.
    EXPECT_EQ(m_engine.conditionSince.size(), 1u);
    m_input.isControlling = false;
    // Giving up control ends the hold, so the fan at 0 rpm raises nothing here.
    EXPECT_TRUE(tick(30).empty());
    EXPECT_TRUE(m_engine.conditionSince.empty());
    EXPECT_TRUE(m_engine.activeRuleNames.empty());

    m_input.isControlling = true;
    m_input.fans[0].currentRPM = std::numeric_limits<double>::infinity(); // a broken reading must not stop us
    // Three ticks 15 s apart serve the 30 s hold without a gap that is too long. An infinite
    // reading counts as a deviation and appears as "unknown" in the text.
    tick(40);
    tick(55);
    const auto alerts = tick(70);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body, "Left is at unknown rpm (target 1200 rpm).");
}

TEST_F(AlertEngineTest, EditingParametersForgetsTimingButRenamingDoesNot)
{
    m_rules = {makeRule(1, R::TemperatureAbove {R::TempScope::hottestCPU, std::nullopt, 95, 15}, 300)};
    setSensors(99);
    tick(0);
    ASSERT_EQ(tick(15).size(), 1u);

    m_rules[0].name = "Renamed";
    // The rule fired at 15, so its cooldown runs until 315. An alert in this range would mean that
    // the new name had wiped it.
    EXPECT_TRUE(firingTicks(20, 60, 5).empty());

    std::get<R::TemperatureAbove>(m_rules[0].kind).thresholdCelsius = 90;
    // The new limit drops both the cooldown and the old hold. A fresh hold starts at 65 and fires
    // at 80, after which the cooldown applies again.
    EXPECT_EQ(firingTicks(65, 90, 5), (std::vector<double> {80}));

    m_rules[0].enabled = false;
    // The stored state of a disabled rule is cleared by the next evaluation.
    tick(95);
    EXPECT_TRUE(m_engine.lastFiredAt.empty());
    EXPECT_TRUE(m_engine.ruleKinds.empty());
}

TEST_F(AlertEngineTest, RecentAlertsKeepTheNewestTwenty)
{
    m_rules = {makeRule(1, R::ThermalPressure {R::ThermalLevel::serious, 0}, 0)};
    m_input.stats.thermalState = ThermalState::serious;
    std::vector<Uuid> ids;
    for (int i = 0; i < 25; ++i)
        ids.push_back(tick(i).at(0).id);
    ASSERT_EQ(m_engine.recentAlerts.size(), 20u);
    // The newest alert comes first. Of the 25 alerts, 0 to 4 are dropped, which leaves number 5 at
    // the end.
    EXPECT_EQ(m_engine.recentAlerts.front().id, ids.back());
    EXPECT_EQ(m_engine.recentAlerts.back().id, ids[5]);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
