#pragma once

#include "app/automation/AlertRule.h"
#include "app/automation/TriggeredAlert.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "platform/Uuid.h"
#include "platform/runtime/Clock.h"

#include <compare>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavelin {

// Turns the alert rules and one control tick's readings into the alerts due on that tick. Reads
// no clock of its own: every hold, cooldown and gap runs on the input's monotonic time, and alerts
// carry the input's wall time. A value owned by the fan controller, used on the main thread only;
// the controller also empties conditionSince, lastTrackedTarget and jobArmed and clears lastTick
// itself before the machine sleeps. Nothing of it is stored.
struct AlertEngine
{
    // The last speed the helper confirmed for a fan, and when (monotonic).
    struct AcknowledgedTarget
    {
        double rpm = 0;
        MonoTime acknowledgedAt;
        bool operator==(const AcknowledgedTarget&) const = default;
    };

    struct Input
    {
        std::vector<Fan> fans;
        std::vector<Sensor> sensors;
        SystemSnapshot stats;
        std::map<FanId, AcknowledgedTarget> acknowledgedTargets; // only fans driven at a speed of our own
        bool isControlling = false; // driving at least one fan, outside the wake grace period
        bool isSleeping = false;
        TemperatureUnit unit = TemperatureUnit::celsius;
        MonoTime monotonicNow;
        WallTime wallNow;
    };

    // A fan-fault rule times each fan on its own key; every other rule has one key.
    struct TimerKey
    {
        Uuid ruleID;
        std::optional<FanId> fanID;
        auto operator<=>(const TimerKey&) const = default;
    };

    static constexpr std::size_t recentAlertLimit = 20;

    std::map<TimerKey, MonoTime> conditionSince; // since when the condition has held unbroken
    std::map<TimerKey, MonoTime> lastFiredAt;
    std::map<TimerKey, double> lastTrackedTarget; // RPM a fan-fault key saw on its previous tick
    std::map<Uuid, AlertRule::Kind> ruleKinds;    // kind of each enabled rule when last seen
    std::set<Uuid> jobArmed;                      // job rules that saw high load since they fired
    bool batteryServiceFired = false;             // at most one battery-service alert per run
    std::optional<MonoTime> lastTick;
    std::vector<std::string> activeRuleNames; // rules whose condition holds on the latest tick
    std::vector<TriggeredAlert> recentAlerts; // newest first

    // The alerts raised on this tick, in rule order (and fan order within a fan-fault rule).
    std::vector<TriggeredAlert> evaluate(const std::vector<AlertRule>& rules, const Input& input);
    // Forgets the timing of rules that are gone, disabled, or whose kind or parameters changed.
    void prune(const std::vector<AlertRule>& rules);
    // Forgets all timing state; recentAlerts stay.
    void reset();

private:
    struct FanFaultResult
    {
        bool anyFanActive = false;
        std::vector<TriggeredAlert> fired;
    };
    FanFaultResult evaluateFanFaultRule(const AlertRule& rule, double deviation, double duration, const Input& input);
    std::optional<std::pair<std::string, std::string>> evaluateSingleRule(const AlertRule& rule, const Input& input);
    TriggeredAlert fire(const AlertRule& rule, const TimerKey& key, std::string title, std::string body, const Input& input);
    void forgetRule(const Uuid& ruleID);
    void clearHolds();
};

} // namespace tavelin
