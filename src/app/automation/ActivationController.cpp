/*
 * Turns the current inputs into one preset choice by dropping lapsed holds first and then trying
 * the sources in turn, returning at the first one whose preset is available. The clean-up has to
 * come first because the choice reads the same hold maps and suppression sets. Each return path
 * writes currentSource and copies it into the result, so the stored source and the reported one
 * agree. Schedule holds live in two maps from rule to end date, which evaluation, display,
 * restore, pruning and the JSON functions share.
 */
#include "app/automation/ActivationController.h"

#include "platform/json/JsonCodec.h"

#include <algorithm>

namespace tavelin {

namespace {

constexpr auto launchDateTolerance = std::chrono::seconds(2);

// A relaunched application is another process: same pid and bundle identifier are not enough
// when both sides know a launch date that differs by 2 s or more.
bool isTrackedProcess(const RunningAppInfo& app, const TrackedAppProcess& tracked)
{
    if (app.pid != tracked.pid || app.bundleID != tracked.bundleID)
        return false;
    // With a date missing on either side, pid and bundle identifier alone decide.
    if (!app.launchDate || !tracked.launchDate)
        return true;
    // Subtracts the earlier date from the later so the difference is never negative. Launch dates
    // 1.5 s apart in either direction count as the same process.
    const auto difference = *app.launchDate > *tracked.launchDate ? *app.launchDate - *tracked.launchDate
                                                                  : *tracked.launchDate - *app.launchDate;
    return difference < launchDateTolerance;
}

// A deadline is exclusive: at the exact date the override is already over. An empty list of
// running applications ends an override that waits for one to quit, since no entry can match.
bool isAlive(const TemporaryOverride& override, const ActivationController::Input& input)
{
    if (const auto* deadline = std::get_if<TemporaryOverride::Deadline>(&override.expiry))
        return input.wallNow < deadline->date;
    // std::get throws if the expiry holds some other alternative, so a new kind of expiry needs
    // its own branch above this line.
    const auto& tracked = std::get<TemporaryOverride::UntilAppQuits>(override.expiry).process;
    return std::any_of(input.runningApps.begin(), input.runningApps.end(),
                       [&](const RunningAppInfo& app) { return isTrackedProcess(app, tracked); });
}

std::optional<Uuid> powerPreset(const PowerSourceRules& rules, PowerSourceRules::Bucket bucket)
{
    switch (bucket) {
    case PowerSourceRules::Bucket::ac:
        return rules.acPresetID;
    case PowerSourceRules::Bucket::battery:
        return rules.batteryPresetID;
    case PowerSourceRules::Bucket::lowBattery:
        // Falls back to the battery preset when no low-battery preset is set. A preset that is set
        // but no longer exists does not trigger the fallback, because availability is checked
        // later by the caller.
        return rules.lowBatteryPresetID ? rules.lowBatteryPresetID : rules.batteryPresetID;
    }
    return std::nullopt;
}

// The predicate says what stays, the reverse of std::erase_if, so callers can state the condition
// under which a hold is still good.
template <class Keep>
void keepEntries(std::map<Uuid, WallTime>& map, Keep keep)
{
    std::erase_if(map, [&](const auto& entry) { return !keep(entry.first, entry.second); });
}

} // namespace

bool ActivationController::readsRunningApps(const std::vector<AppTriggerRule>& appTriggers) const
{
    if (temporaryOverride && std::holds_alternative<TemporaryOverride::UntilAppQuits>(temporaryOverride->expiry))
        return true;
    return std::any_of(appTriggers.begin(), appTriggers.end(), [](const AppTriggerRule& rule) { return rule.enabled; });
}

ActivationController::Evaluation ActivationController::evaluate(const Input& input)
{
    // A suppression lasts only while its rule keeps matching: once the application quits or
    // leaves the front (or the rule goes), the next match applies again.
    std::erase_if(suppressedAppRuleIDs, [&](const Uuid& ruleID) {
        const auto rule = std::find_if(input.appTriggers.begin(), input.appTriggers.end(),
                                       [&](const AppTriggerRule& r) { return r.id == ruleID; });
        // The test for a removed rule must stay first, since the end iterator may not be
        // dereferenced.
        return rule == input.appTriggers.end() || !rule->matches(input.runningApps, input.frontmostBundleID);
    });

    // Holds of rules that are disabled or fail isValid() are dropped below, even when no calendar
    // is given.
    std::set<Uuid> validSchedules;
    for (const auto& rule : input.weeklySchedules) {
        if (rule.enabled && rule.isValid())
            validSchedules.insert(rule.id);
    }
    // The end date is exclusive: a hold until 18:00 is gone in an evaluation at 18:00 sharp.
    const auto stillHeld = [&](const Uuid& ruleID, WallTime until) {
        return validSchedules.contains(ruleID) && input.wallNow < until;
    };
    keepEntries(pausedScheduleOccurrences, stillHeld);
    keepEntries(suppressedScheduleOccurrences, stillHeld);

    // A manual choice holds the power rule back only until the power situation changes.
    if (input.powerBucket && input.powerBucket != lastObservedPowerBucket) {
        // An unknown power state skips this block, so battery, unknown, battery again does not
        // release the suppression. The first known bucket differs from the empty last observation
        // and therefore clears it too.
        suppressedPowerBucket.reset();
        lastObservedPowerBucket = input.powerBucket;
    }

    Evaluation result;
    // Filled in before any source is chosen, so paused schedules are reported even when an
    // override or an application rule wins.
    if (input.calendar) {
        result.pausedSchedules =
            matchingPausedSchedules(input.weeklySchedules, input.wallNow, *input.calendar, input.availablePresetIDs);
    }
    const auto available = [&](const Uuid& presetID) { return input.availablePresetIDs.contains(presetID); };

    if (temporaryOverride) {
        if (isAlive(*temporaryOverride, input) && available(temporaryOverride->presetID)) {
            currentSource = ActivationSource::temporaryOverride();
            result.desiredPresetID = temporaryOverride->presetID;
            result.source = currentSource;
            return result;
        }
        // A dead override, or one whose preset has gone, is removed for good and does not return
        // if the preset reappears. Evaluation carries on below, so the next source takes over in
        // the same call.
        temporaryOverride.reset();
        result.expiredTemporary = true;
    }

    // List order is priority. A suppressed rule, or one without a usable preset, does not block a
    // later rule that matches.
    for (const auto& rule : input.appTriggers) {
        if (rule.enabled && !suppressedAppRuleIDs.contains(rule.id)
            && rule.matches(input.runningApps, input.frontmostBundleID) && available(rule.presetID)) {
            currentSource = ActivationSource::appTrigger(rule.id, rule.name);
            result.desiredPresetID = rule.presetID;
            result.source = currentSource;
            result.activeAppRuleID = rule.id;
            return result;
        }
    }

    if (input.calendar) {
        for (const auto& rule : input.weeklySchedules) {
            // A held schedule is only skipped, so a later schedule that is also running can take
            // over while the first is paused.
            if (!rule.enabled || !available(rule.presetID) || pausedScheduleOccurrences.contains(rule.id)
                || suppressedScheduleOccurrences.contains(rule.id))
                continue;
            if (const auto occurrence = rule.activeOccurrence(input.wallNow, *input.calendar)) {
                // The end date is part of the source, so two occurrences of the same rule that end
                // at different times compare as different sources.
                currentSource = ActivationSource::weeklySchedule(rule.id, rule.name, occurrence->endsAt);
                result.desiredPresetID = rule.presetID;
                result.source = currentSource;
                result.activeScheduleRuleID = rule.id;
                return result;
            }
        }
    }

    // An empty suppressedPowerBucket never equals a known bucket, so with nothing suppressed this
    // comparison lets the rule through.
    if (input.powerBucket && input.powerRules.enabled && input.powerBucket != suppressedPowerBucket) {
        const auto presetID = powerPreset(input.powerRules, *input.powerBucket);
        if (presetID && available(*presetID)) {
            currentSource = ActivationSource::powerSource(*input.powerBucket);
            result.desiredPresetID = presetID;
            result.source = currentSource;
            return result;
        }
    }

    currentSource = ActivationSource::manualDefault();
    result.source = currentSource;
    // If the baseline is absent or its preset is gone, the source is still the manual default but
    // no preset is requested.
    if (defaultPresetID && available(*defaultPresetID))
        result.desiredPresetID = defaultPresetID;
    return result;
}

std::vector<PausedScheduleInfo> ActivationController::matchingPausedSchedules(
    const std::vector<WeeklyScheduleRule>& weeklySchedules,
    WallTime wallNow,
    const Calendar& calendar,
    const std::set<Uuid>& availablePresetIDs) const
{
    std::vector<PausedScheduleInfo> result;
    // Guards against the same rule identifier appearing twice in the list; only its first reported
    // entry counts.
    std::set<Uuid> listed;
    for (const auto& rule : weeklySchedules) {
        if (!rule.enabled || !availablePresetIDs.contains(rule.presetID) || listed.contains(rule.id))
            continue;
        const auto occurrence = rule.activeOccurrence(wallNow, calendar);
        if (!occurrence)
            continue;
        // Checks the date again because this method can be called on its own, when the maps may
        // still contain holds that evaluate() has not yet removed.
        const auto held = [&](const std::map<Uuid, WallTime>& holds) -> std::optional<WallTime> {
            const auto found = holds.find(rule.id);
            if (found == holds.end() || !(wallNow < found->second))
                return std::nullopt;
            return found->second;
        };
        bool explicitPause = true;
        // The explicit pause is looked up first and wins when both maps hold the rule. A pause
        // that has run out gives way to a suppression that is still current.
        auto until = held(pausedScheduleOccurrences);
        if (!until) {
            explicitPause = false;
            until = held(suppressedScheduleOccurrences);
        }
        if (!until)
            continue;
        // Reports whichever comes first: a hold until 20:00 on an occurrence that ends at 18:00 is
        // shown as lasting until 18:00.
        result.push_back({rule.id, rule.name, rule.presetID, std::min(*until, occurrence->endsAt), explicitPause});
        listed.insert(rule.id);
    }
    return result;
}

void ActivationController::restoreScheduleOverrides(const PersistedScheduleOverrides& stored,
                                                    WallTime wallNow,
                                                    const std::set<Uuid>& validRuleIDs)
{
    const auto current = [&](const Uuid& ruleID, WallTime until) { return validRuleIDs.contains(ruleID) && until > wallNow; };
    pausedScheduleOccurrences = stored.paused;
    keepEntries(pausedScheduleOccurrences, current);
    suppressedScheduleOccurrences = stored.suppressed;
    // Runs after the pauses are filtered, because it reads them. In this order an expired pause
    // cannot push out a suppression that is still in force.
    keepEntries(suppressedScheduleOccurrences, [&](const Uuid& ruleID, WallTime until) {
        return current(ruleID, until) && !pausedScheduleOccurrences.contains(ruleID);
    });
}

// Dates are not looked at here; holds that have run out are left for the next evaluate().
void ActivationController::pruneScheduleState(const std::set<Uuid>& validRuleIDs, const std::set<Uuid>& invalidatedRuleIDs)
{
    const auto keep = [&](const Uuid& ruleID, WallTime) {
        return validRuleIDs.contains(ruleID) && !invalidatedRuleIDs.contains(ruleID);
    };
    keepEntries(pausedScheduleOccurrences, keep);
    keepEntries(suppressedScheduleOccurrences, keep);
}

// Assigning a fresh value clears the override, the manual baseline and the holds alike, and covers
// a field added later without a change here.
void ActivationController::reset()
{
    *this = ActivationController {};
}

// Both keys are written even when their maps are empty, because from_json rejects an object that
// lacks either.
void to_json(nlohmann::json& out, const ActivationController::PersistedScheduleOverrides& overrides)
{
    out = nlohmann::json::object();
    out["paused"] = json::encodeUuidMap(overrides.paused);
    out["suppressed"] = json::encodeUuidMap(overrides.suppressed);
}

void from_json(const nlohmann::json& in, ActivationController::PersistedScheduleOverrides& overrides)
{
    const auto field = [&](const char* key) {
        const auto& object = json::expectObject(in);
        const auto found = object.find(key);
        if (found == object.end())
            json::fail(std::string("No value associated with key \"") + key + "\".");
        // Catches a decoding error from inside the map so that it can be reported together with
        // the key it occurred under.
        try {
            return json::decodeUuidMap<WallTime>(*found);
        } catch (const json::DecodingError& error) {
            json::failWithin(error, key);
        }
    };
    overrides.paused = field("paused");
    overrides.suppressed = field("suppressed");
}

} // namespace tavelin
