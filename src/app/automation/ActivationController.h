#pragma once

#include "app/automation/ActivationSource.h"
#include "app/automation/AppTriggerRule.h"
#include "app/automation/PausedScheduleInfo.h"
#include "app/automation/RunningAppInfo.h"
#include "app/automation/TemporaryOverride.h"
#include "app/automation/WeeklyScheduleRule.h"
#include "app/model/PowerSourceRules.h"
#include "platform/Uuid.h"
#include "platform/calendar/Calendar.h"
#include "platform/runtime/Clock.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// Decides which preset the automation wants in force and why, once per control tick. Precedence:
// temporary override, first matching application rule, first weekly schedule with a running
// occurrence, the power-source rule of the current bucket, then the manual baseline. A value owned
// by the fan controller on the main thread: it computes and updates its own fields only; the owner
// writes fields directly for the user's actions, applies the result and persists the schedule
// holds (PersistedScheduleOverrides). A rule whose preset does not exist is passed over.
struct ActivationController
{
    struct Input
    {
        WallTime wallNow;
        std::vector<RunningAppInfo> runningApps;
        std::optional<std::string> frontmostBundleID;
        PowerSourceRules powerRules;
        std::optional<PowerSourceRules::Bucket> powerBucket; // absent when the power state is unknown
        std::vector<AppTriggerRule> appTriggers;
        std::vector<WeeklyScheduleRule> weeklySchedules;
        // Borrowed for the call; schedules are read in its time zone. Without one no schedule runs.
        const Calendar* calendar = nullptr;
        std::set<Uuid> availablePresetIDs;
    };

    struct Evaluation
    {
        std::optional<Uuid> desiredPresetID; // absent only for manualDefault without a usable baseline
        ActivationSource source;
        bool expiredTemporary = false; // an override held at the start was dropped by this evaluation
        std::optional<Uuid> activeAppRuleID;
        std::optional<Uuid> activeScheduleRuleID;
        std::vector<PausedScheduleInfo> pausedSchedules;
        bool operator==(const Evaluation&) const = default;
    };

    // The schedule holds that survive a restart. JSON: {"paused": [...], "suppressed": [...]}, each
    // an array alternating rule UUID text and date (seconds since 2001); both keys required.
    struct PersistedScheduleOverrides
    {
        std::map<Uuid, WallTime> paused;
        std::map<Uuid, WallTime> suppressed;
        bool operator==(const PersistedScheduleOverrides&) const = default;
    };

    std::optional<TemporaryOverride> temporaryOverride;
    std::optional<Uuid> defaultPresetID; // the manual baseline; absent when it is custom fan modes
    std::set<Uuid> suppressedAppRuleIDs; // overridden by the user while matching
    std::map<Uuid, WallTime> pausedScheduleOccurrences;     // explicit pause, until the date
    std::map<Uuid, WallTime> suppressedScheduleOccurrences; // overridden by a manual choice, until the date
    std::optional<PowerSourceRules::Bucket> suppressedPowerBucket;
    std::optional<PowerSourceRules::Bucket> lastObservedPowerBucket;
    ActivationSource currentSource;

    Evaluation evaluate(const Input& input);
    // Whether an evaluation now would read the running applications: an enabled application rule,
    // or an override that lasts until an application quits. Without either the applications need
    // not be followed.
    bool readsRunningApps(const std::vector<AppTriggerRule>& appTriggers) const;

    // The running occurrences that are paused or held back now, in list order, for display.
    std::vector<PausedScheduleInfo> matchingPausedSchedules(const std::vector<WeeklyScheduleRule>& weeklySchedules,
                                                            WallTime wallNow,
                                                            const Calendar& calendar,
                                                            const std::set<Uuid>& availablePresetIDs) const;

    PersistedScheduleOverrides persistedScheduleOverrides() const
    {
        return {pausedScheduleOccurrences, suppressedScheduleOccurrences};
    }
    // Start-up: keeps stored holds of existing rules that lie in the future; a pause wins over a
    // suppression of the same rule.
    void restoreScheduleOverrides(const PersistedScheduleOverrides& stored, WallTime wallNow, const std::set<Uuid>& validRuleIDs);
    // After the schedule list changed: holds of removed rules, and of rules whose timing, preset or
    // enabled flag changed, lapse.
    void pruneScheduleState(const std::set<Uuid>& validRuleIDs, const std::set<Uuid>& invalidatedRuleIDs);
    void reset();

    bool operator==(const ActivationController&) const = default;
};

void to_json(nlohmann::json& out, const ActivationController::PersistedScheduleOverrides& overrides);
void from_json(const nlohmann::json& in, ActivationController::PersistedScheduleOverrides& overrides);

} // namespace tavelin
