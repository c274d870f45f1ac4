/*
 * Checks the alert rules against one tick of readings and returns the alerts that fire on it. A
 * condition must first hold for the rule's duration, timed from conditionSince, and then pass the
 * cooldown measured from lastFiredAt. Both maps are keyed by rule and optional fan, so a fan-fault
 * rule times each fan separately while other rules use a single entry. Sleep, clock gaps and
 * edited rules discard part of this state before the rules run, so evaluate() has to do that
 * housekeeping first. Readings that are not numbers never count as a condition being met.
 */
#include "app/automation/AlertEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavelin {

namespace {

// Merges several lambdas into one callable for std::visit. A lambda naming the exact alternative
// is preferred over a generic one, which then serves as the default.
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};

// A step of exactly 15 s still counts as continuous; anything longer restarts the holds.
constexpr auto gapLimit = std::chrono::seconds(15);
constexpr auto freshTargetWindow = std::chrono::seconds(5);
// In rpm, compared with the target recorded on the previous tick.
constexpr double targetMoveRestartsHold = 200;
constexpr double stalledFanRPM = 100;

double secondsBetween(MonoTime later, MonoTime earlier)
{
    return std::chrono::duration<double>(later - earlier).count();
}

// Whole numbers for texts. A reading that is not a number (a failed sensor read) must not stop
// the program, so it is written as a word instead of being converted.
std::string wholeNumber(double value)
{
    if (!std::isfinite(value))
        return "unknown";
    // Just below the largest 64-bit integer, about 9.22e18, because converting a double outside
    // the integer's range is undefined.
    constexpr double limit = 9.0e18;
    return std::to_string(static_cast<std::int64_t>(std::clamp(value, -limit, limit)));
}

// Drops the fraction, so 1999.9 is written as 1999.
std::string truncatedRPM(double rpm)
{
    return wholeNumber(std::trunc(rpm));
}

// Rounds to nearest with halves away from zero, so 19.5 is written as 20.
std::string roundedPercent(double percent)
{
    return wholeNumber(std::round(percent));
}

// Matches on the rule part of the key alone, which removes the entries of all its fans at once.
template <class Map>
void eraseRule(Map& map, const Uuid& ruleID)
{
    std::erase_if(map, [&](const auto& entry) { return entry.first.ruleID == ruleID; });
}

std::string lowerCased(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // plain char can give for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string thermalLevelName(int state)
{
    if (state == 2)
        return "Serious";
    if (state == 3)
        return "Critical";
    return "Unknown";
}

} // namespace

std::vector<TriggeredAlert> AlertEngine::evaluate(const std::vector<AlertRule>& rules, const Input& input)
{
    if (input.isSleeping) {
        // Cooldowns are kept through sleep: only the holds and the armed jobs go. Clearing
        // lastTick means the first tick after waking is not measured against one from before.
        clearHolds();
        lastTick.reset();
        activeRuleNames.clear();
        return {};
    }
    // Ticks too far apart (or a clock that went back) say nothing about what happened between them.
    if (lastTick) {
        const auto step = input.monotonicNow - *lastTick;
        if (step < MonoTime::duration::zero() || step > gapLimit)
            clearHolds();
    }
    lastTick = input.monotonicNow;
    // Has to run before the rules are checked, so that an edited rule does not fire on a hold or
    // cooldown gathered under its old parameters.
    prune(rules);

    std::vector<std::string> names;
    std::vector<TriggeredAlert> alerts;
    for (const auto& rule : rules) {
        if (!rule.enabled || !rule.isValid())
            continue;
        if (const auto* fanFault = std::get_if<AlertRule::FanFault>(&rule.kind)) {
            auto result = evaluateFanFaultRule(rule, fanFault->deviationRPM, fanFault->durationSeconds, input);
            // Active names include rules still inside their hold or cooldown, so a name can be
            // listed on a tick that returns no alert for it.
            if (result.anyFanActive)
                names.push_back(rule.name);
            std::move(result.fired.begin(), result.fired.end(), std::back_inserter(alerts));
            continue;
        }

        const TimerKey key {rule.id, std::nullopt};
        auto texts = evaluateSingleRule(rule, input);
        if (!texts) {
            // One tick without the condition ends the hold; the time does not add up across
            // interruptions.
            conditionSince.erase(key);
            continue;
        }
        names.push_back(rule.name);

        // try_emplace keeps the existing start time, so the hold runs from the first tick of an
        // unbroken run. With a 30 s hold, a condition first seen at 100 s can fire from the tick
        // at 130 s.
        const MonoTime start = conditionSince.try_emplace(key, input.monotonicNow).first->second;
        // Kinds without a duration get 0 and can fire on the first tick that meets them. A
        // negative duration is treated as 0 as well.
        const double hold = std::visit(Overloaded {
                                           [](const AlertRule::TemperatureAbove& k) { return k.durationSeconds; },
                                           [](const AlertRule::JobFinished& k) { return k.durationSeconds; },
                                           [](const AlertRule::ThermalPressure& k) { return k.durationSeconds; },
                                           [](const auto&) { return 0.0; },
                                       },
                                       rule.kind);
        if (secondsBetween(input.monotonicNow, start) < std::max(hold, 0.0))
            continue;

        if (std::holds_alternative<AlertRule::BatteryService>(rule.kind)) {
            // Once per run, whichever battery-service rule comes first; no cooldown applies.
            if (batteryServiceFired)
                continue;
            batteryServiceFired = true;
        } else {
            const auto fired = lastFiredAt.find(key);
            // During the cooldown the hold and the job's armed state are left alone, so a
            // condition that lasts fires on the first tick after the cooldown ends.
            if (fired != lastFiredAt.end() && secondsBetween(input.monotonicNow, fired->second) < rule.cooldownSeconds)
                continue;
            if (std::holds_alternative<AlertRule::JobFinished>(rule.kind)) {
                // A finished job must be seen busy again before it can finish again.
                jobArmed.erase(rule.id);
                conditionSince.erase(key);
            }
        }
        alerts.push_back(fire(rule, key, std::move(texts->first), std::move(texts->second), input));
    }
    activeRuleNames = std::move(names);
    return alerts;
}

// Judges each fan against the target last acknowledged for it. A fan still being timed sets
// anyFanActive but adds nothing to the fired list.
AlertEngine::FanFaultResult AlertEngine::evaluateFanFaultRule(const AlertRule& rule,
                                                              double deviation,
                                                              double duration,
                                                              const Input& input)
{
    FanFaultResult result;
    // Without control there is no target to hold a fan to. Past firings are kept, so giving up
    // control and taking it back does not shorten a cooldown.
    if (!input.isControlling) {
        eraseRule(conditionSince, rule.id);
        eraseRule(lastTrackedTarget, rule.id);
        return result;
    }
    for (const auto& fan : input.fans) {
        const TimerKey key {rule.id, fan.id};
        const auto acknowledged = input.acknowledgedTargets.find(fan.id);
        // Only a fan with a known positive minimum and a target at or above it is judged; this
        // also keeps a fan meant to stand still from being reported as stalled.
        if (acknowledged == input.acknowledgedTargets.end() || fan.minRPM <= 0 || acknowledged->second.rpm < fan.minRPM) {
            conditionSince.erase(key);
            lastTrackedTarget.erase(key);
            continue;
        }
        const AcknowledgedTarget& target = acknowledged->second;

        // A new target means the fan is still on its way there: time the fault afresh.
        if (const auto previous = lastTrackedTarget.find(key);
            previous != lastTrackedTarget.end() && std::abs(previous->second - target.rpm) >= targetMoveRestartsHold)
            conditionSince.erase(key);
        // Stored on every judged tick, so only the change since the last tick counts: a jump from
        // 2000 to 2200 rpm restarts the timing, while a ramp of 150 rpm per tick does not.
        lastTrackedTarget[key] = target.rpm;

        // Gives the fan 5 s after an acknowledgement to respond. A target acknowledged again
        // inside that time starts the window over and keeps the fault from being timed.
        if (input.monotonicNow - target.acknowledgedAt < freshTargetWindow) {
            conditionSince.erase(key);
            continue;
        }
        const bool stalled = fan.currentRPM < stalledFanRPM;
        // A stall counts whatever the allowed deviation is. Otherwise, with a target of 2000 and a
        // deviation of 500, 1400 rpm is a fault and 1500 is not. A reading that is not a number
        // fails both tests and ends the hold.
        if (!stalled && !(std::abs(fan.currentRPM - target.rpm) > deviation)) {
            conditionSince.erase(key);
            continue;
        }

        result.anyFanActive = true;
        const MonoTime start = conditionSince.try_emplace(key, input.monotonicNow).first->second;
        if (secondsBetween(input.monotonicNow, start) < duration)
            continue;
        // The key includes the fan, so one fan's cooldown does not silence a fault on another.
        const auto fired = lastFiredAt.find(key);
        if (fired != lastFiredAt.end() && secondsBetween(input.monotonicNow, fired->second) < rule.cooldownSeconds)
            continue;

        std::string title;
        std::string body;
        if (stalled) {
            title = "Fan fault: " + fan.name;
            body = fan.name + " is reading " + truncatedRPM(fan.currentRPM) + " rpm while driven to "
                   + truncatedRPM(target.rpm) + " rpm.";
        } else {
            title = "Fan off target: " + fan.name;
            body = fan.name + " is at " + truncatedRPM(fan.currentRPM) + " rpm (target " + truncatedRPM(target.rpm)
                   + " rpm).";
        }
        result.fired.push_back(fire(rule, key, std::move(title), std::move(body), input));
    }
    return result;
}

// Returns the title and body when the condition is met on this tick, leaving hold and cooldown to
// evaluate(). It must still be called on each tick, because job rules are armed and disarmed in
// here.
std::optional<std::pair<std::string, std::string>> AlertEngine::evaluateSingleRule(const AlertRule& rule, const Input& input)
{
    using Texts = std::optional<std::pair<std::string, std::string>>;
    return std::visit(
        Overloaded {
            [](const AlertRule::FanFault&) -> Texts { return std::nullopt; },
            [&](const AlertRule::TemperatureAbove& k) -> Texts {
                // Points into input.sensors or stays null, so it is valid only for this call.
                const Sensor* hottest = nullptr;
                // A failed read (NaN) compares false against everything, so taken first it would
                // hide every real reading after it.
                const auto consider = [&](const Sensor& sensor) {
                    if (!std::isfinite(sensor.value))
                        return;
                    if (!hottest || sensor.value > hottest->value)
                        hottest = &sensor;
                };
                switch (k.scope) {
                case AlertRule::TempScope::anySensor:
                    for (const auto& sensor : input.sensors) {
                        // Sensors in the other group are left out here, but a rule can still name
                        // one through the specific scope.
                        if (sensor.group != SensorGroup::other)
                            consider(sensor);
                    }
                    break;
                case AlertRule::TempScope::hottestCPU:
                    for (const auto& sensor : input.sensors) {
                        // The higher of the two wins; either one is enough if the other is missing
                        // or its read failed.
                        if (sensor.id == "cpu.max" || sensor.id == "cpu.avg")
                            consider(sensor);
                    }
                    break;
                case AlertRule::TempScope::specific:
                    if (k.sensorID) {
                        const auto found = std::find_if(input.sensors.begin(), input.sensors.end(),
                                                        [&](const Sensor& s) { return s.id == *k.sensorID; });
                        // Bypasses the finite check in consider; a failed read is turned away by
                        // the threshold comparison below instead.
                        if (found != input.sensors.end())
                            hottest = &*found;
                    }
                    break;
                }
                // Written as a negated <= so that a value that is not a number fails it. A reading
                // equal to the threshold does trigger.
                if (!hottest || !(k.thresholdCelsius <= hottest->value))
                    return std::nullopt;
                return std::pair {"Temperature alert: " + hottest->name,
                                  hottest->name + " reached " + format(input.unit, hottest->value) + " (limit "
                                      + format(input.unit, k.thresholdCelsius) + ")."};
            },
            [&](const AlertRule::JobFinished& k) -> Texts {
                const auto& load = k.metric == AlertRule::JobMetric::cpu ? input.stats.cpuLoad : input.stats.gpuLoad;
                if (!load) {
                    // Without a load reading the job's progress is unknown, so it must be seen
                    // busy again before it can finish.
                    jobArmed.erase(rule.id);
                    return std::nullopt;
                }
                const double percent = *load * 100;
                // Arming needs a clear margin above the finish limit, with a floor of 25%. A limit
                // of 20 arms at 30% and a limit of 10 arms at 25%. Loads between the limit and the
                // arming level end the hold but leave the job armed.
                if (percent >= std::max(k.belowPercent + 10, 25.0)) {
                    jobArmed.insert(rule.id);
                    return std::nullopt;
                }
                if (!jobArmed.contains(rule.id) || !(percent <= k.belowPercent))
                    return std::nullopt;
                return std::pair {std::string("Job finished"),
                                  std::string(rawValue(k.metric)) + " has stayed at or below " + roundedPercent(k.belowPercent)
                                      + "% (now " + roundedPercent(percent) + "%)."};
            },
            [&](const AlertRule::ThermalPressure& k) -> Texts {
                // Levels are compared by raw value, so a rule set to a lower level also fires at
                // higher ones.
                const int state = rawValue(input.stats.thermalState);
                if (state < rawValue(k.minimum))
                    return std::nullopt;
                const std::string level = thermalLevelName(state);
                return std::pair {"Thermal pressure: " + level, "macOS is reporting " + lowerCased(level) + " thermal pressure."};
            },
            [&](const AlertRule::BatteryBelow& k) -> Texts {
                const auto& percent = input.stats.batteryPercent;
                // The limit is inclusive: with a limit of 20, a charge of 20% triggers and 21%
                // does not. An unknown charge never does.
                if (input.stats.onACPower || !percent || *percent > k.percent)
                    return std::nullopt;
                const std::string value = std::to_string(*percent);
                return std::pair {"Low battery: " + value + "%", "Battery dropped to " + value + "% while running on battery."};
            },
            [&](const AlertRule::BatteryService&) -> Texts {
                const auto& condition = input.stats.batteryCondition;
                if (!condition)
                    return std::nullopt;
                const std::string lower = lowerCased(*condition);
                // Looks for words anywhere in the text regardless of case, so "Service
                // Recommended" matches through "service".
                if (lower.find("service") == std::string::npos && lower.find("poor") == std::string::npos
                    && lower.find("replace") == std::string::npos)
                    return std::nullopt;
                return std::pair {std::string("Battery service recommended"),
                                  "macOS reports battery condition: " + *condition + "."};
            },
        },
        rule.kind);
}

// Starts the cooldown and records the alert, so it must be called only once the hold and cooldown
// checks have passed. The newest alert goes to the front, which makes the trim drop the oldest.
TriggeredAlert AlertEngine::fire(const AlertRule& rule, const TimerKey& key, std::string title, std::string body, const Input& input)
{
    lastFiredAt[key] = input.monotonicNow;
    TriggeredAlert alert {Uuid::random(), rule.id, rule.name, std::move(title), std::move(body), rule.playSound, input.wallNow};
    recentAlerts.insert(recentAlerts.begin(), alert);
    if (recentAlerts.size() > recentAlertLimit)
        recentAlerts.resize(recentAlertLimit);
    return alert;
}

void AlertEngine::prune(const std::vector<AlertRule>& rules)
{
    std::set<Uuid> kept;
    for (const auto& rule : rules) {
        // A disabled rule counts as gone: its holds and cooldown are dropped, and enabling it
        // again starts it from nothing.
        if (!rule.enabled)
            continue;
        kept.insert(rule.id);
        // Editing a parameter starts the rule afresh, cooldown included.
        if (const auto known = ruleKinds.find(rule.id); known != ruleKinds.end() && !(known->second == rule.kind))
            forgetRule(rule.id);
        // Only the kind and its parameters are remembered, so changing a rule's name, sound or
        // cooldown does not restart it.
        ruleKinds.insert_or_assign(rule.id, rule.kind);
    }
    const auto gone = [&](const auto& entry) { return !kept.contains(entry.first.ruleID); };
    std::erase_if(ruleKinds, [&](const auto& entry) { return !kept.contains(entry.first); });
    std::erase_if(conditionSince, gone);
    std::erase_if(lastFiredAt, gone);
    std::erase_if(lastTrackedTarget, gone);
    std::erase_if(jobArmed, [&](const Uuid& id) { return !kept.contains(id); });
    if (kept.empty())
        activeRuleNames.clear();
}

// Also lets the battery-service alert fire again, which nothing else here does. The list of recent
// alerts is kept.
void AlertEngine::reset()
{
    conditionSince.clear();
    lastFiredAt.clear();
    lastTrackedTarget.clear();
    ruleKinds.clear();
    jobArmed.clear();
    batteryServiceFired = false;
    lastTick.reset();
    activeRuleNames.clear();
}

// Leaves ruleKinds alone, because prune() stores the new kind right after this call.
void AlertEngine::forgetRule(const Uuid& ruleID)
{
    eraseRule(conditionSince, ruleID);
    eraseRule(lastFiredAt, ruleID);
    eraseRule(lastTrackedTarget, ruleID);
    jobArmed.erase(ruleID);
}

// Drops whatever depends on unbroken observation and keeps lastFiredAt, so a gap or sleep cannot
// make a rule repeat before its cooldown ends.
void AlertEngine::clearHolds()
{
    conditionSince.clear();
    lastTrackedTarget.clear();
    jobArmed.clear();
}

} // namespace tavelin
