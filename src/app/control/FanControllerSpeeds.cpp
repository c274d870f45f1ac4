// Desired speeds: the per-pass hand-off, profile and thermal-guard steps over the live reading.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "app/control/FanController.h"
#include "platform/Log.h"

namespace tavelin {

namespace {

ControlInputs inputsOf(const std::vector<Sensor>& sensors,
                       const std::set<std::string>& degraded,
                       bool gpuPowerGated,
                       std::function<ProfileEvaluation(const CoolingProfile&)> evaluate)
{
    return ControlInputs{sensors, degraded, gpuPowerGated, std::move(evaluate)};
}

} // namespace

// Caches on two levels: one evaluator per distinct profile, compared by value, and one evaluation
// inside it. An edited profile therefore gets an entry of its own. A stored evaluation is returned
// for as long as it is set, so it has to be cleared before a new reading or unit can show in the
// result.
ProfileEvaluation FanController::evaluateProfile(const CoolingProfile& profile)
{
    // Two fans on one profile, and the fault test and the speed of one fan, share one evaluation.
    auto& prepared = m_engine.preparedProfiles;
    auto found = std::find_if(prepared.begin(), prepared.end(),
                              [&](const auto& each) { return each.evaluator.profile() == profile; });
    if (found == prepared.end()) {
        prepared.push_back({ProfileEvaluator(profile, m_live.discoveredSensorIDs, m_live.aggregateInputs), std::nullopt});
        // push_back may move the vector's storage, which invalidates the iterator from the search.
        found = std::prev(prepared.end());
    }
    if (!found->evaluation)
        found->evaluation = found->evaluator.evaluate(m_live.sensors, m_live.degradedAggregates, m_live.gpuPowerGated,
                                                      m_settings.unit.peek());
    // Returned by value: a reference into the vector could dangle once another profile is added.
    return *found->evaluation;
}

bool FanController::isSensorFaulted(const Fan& fan)
{
    const auto inputs = inputsOf(m_live.sensors, m_live.degradedAggregates, m_live.gpuPowerGated,
                                 [this](const CoolingProfile& profile) { return evaluateProfile(profile); });
    return DesiredSpeed::isSensorFaulted(fan, modeOf(fan.id), inputs);
}

// Combines the live reading with the hand-off state that updateCurveHandOff(), updateProfiles()
// and updateThermalGuard() leave in m_engine, so the result is only as current as their last run.
std::optional<double> FanController::desiredRPM(const Fan& fan)
{
    const auto inputs = inputsOf(m_live.sensors, m_live.degradedAggregates, m_live.gpuPowerGated,
                                 [this](const CoolingProfile& profile) { return evaluateProfile(profile); });
    FanHandOff handOff;
    handOff.thermalGuarded = m_engine.thermalGuard.guardedFans.count(fan.id) > 0;
    handOff.curveHandedOff = m_engine.curveHandedOff.count(fan.id) > 0;
    handOff.profileHandedOff = m_engine.liveProfileHandedOff.count(fan.id) > 0;
    // find() rather than operator[], which would insert an entry for a fan that has no profile.
    if (const auto demand = m_engine.liveProfileDemand.find(fan.id); demand != m_engine.liveProfileDemand.end())
        handOff.profileDemand = demand->second;
    return DesiredSpeed::desiredRPM(fan, modeOf(fan.id), inputs, handOff);
}

void FanController::updateCurveHandOff()
{
    // The evaluator is left empty, and calling an empty std::function throws, so the curve test
    // must not evaluate a profile.
    const auto inputs = inputsOf(m_live.sensors, m_live.degradedAggregates, m_live.gpuPowerGated, {});
    for (const auto& fan : m_live.fans) {
        // The previous state is an input to the decision, so it is read before the set changes.
        const bool was = m_engine.curveHandedOff.count(fan.id) > 0;
        if (DesiredSpeed::curveHandsOff(fan, modeOf(fan.id), inputs, was))
            m_engine.curveHandedOff.insert(fan.id);
        else
            m_engine.curveHandedOff.erase(fan.id);
    }
}

// Runs each profile's raw demand through the fan's own governor and stores the result for
// desiredRPM() and the display getters. The returned map holds only fans in profile mode and feeds
// updateThermalGuard(), which therefore has to run afterwards in the same pass.
std::map<FanId, ProfileEvaluation> FanController::updateProfiles(MonoTime at)
{
    std::map<FanId, ProfileEvaluation> evaluations;
    for (const auto& fan : m_live.fans) {
        const FanMode& mode = modeOf(fan.id);
        const auto* profile = mode.as<FanMode::Profile>();
        if (!profile) {
            // Everything kept for the fan goes when it leaves profile mode, so a later return
            // starts with a fresh governor and no stale demand.
            m_engine.governors.erase(fan.id);
            m_engine.liveProfileDemand.erase(fan.id);
            m_engine.liveProfileWinningInput.erase(fan.id);
            m_engine.liveProfileHandedOff.erase(fan.id);
            continue;
        }
        const ProfileEvaluation evaluation = evaluateProfile(profile->profile);
        evaluations[fan.id] = evaluation;
        auto& governor = m_engine.governors[fan.id];
        const auto output = governor.step(evaluation.rawDemand, profile->profile.response, profile->profile.autoAtIdle,
                                          evaluation.sensorMissing, at);
        m_engine.liveProfileWinningInput[fan.id] = evaluation.winningInput;
        m_engine.liveProfileDemand[fan.id] = output.demand;
        // A hand-off that coincides with a missing sensor is not recorded here, and an earlier
        // record is erased.
        if (output.handedOff && !evaluation.sensorMissing)
            m_engine.liveProfileHandedOff.insert(fan.id);
        else
            m_engine.liveProfileHandedOff.erase(fan.id);
    }
    return evaluations;
}

void FanController::updateThermalGuard(MonoTime at, const std::map<FanId, ProfileEvaluation>& evaluations)
{
    const ThermalGuard::Pass pass{
        m_live.fans,
        m_modes.peek(),
        m_live.stats.thermalState,
        at,
        m_commands.lastSent.peek(),
        m_engine.liveProfileDemand,
        evaluations,
        [this](const Fan& fan) { return isSensorFaulted(fan); },
        m_live.sensors,
    };
    // update() has to be the left operand: behind active() it would be skipped while the guard is
    // off, and the guard could never start. The notice appears only when update() returns true and
    // the guard is active afterwards, not on every guarded pass.
    if (m_engine.thermalGuard.update(pass) && m_engine.thermalGuard.active()) {
        std::ostringstream fans;
        fans << '[';
        bool first = true;
        for (const FanId fan : m_engine.thermalGuard.guardedFans) {
            fans << (first ? "" : ", ") << fan;
            first = false;
        }
        fans << ']';
        Log::notice(LogCategory::control, "Thermal pressure " + std::string(thermalStateName(m_live.stats.thermalState)) +
                                              ": handing constrained fan(s) " + fans.str() + " to macOS Automatic");
    }
    // Set on every pass, so the end of guarding is published as well as its start.
    m_engine.thermalGuardActive.set(m_engine.thermalGuard.active());
}

bool FanController::thermalGuardConfirmed() const
{
    // The value is discarded; the read matters for its effect on displayRevision, as the
    // containers below are plain ones.
    m_display.displayRevision.get();
    const auto& guarded = m_engine.thermalGuard.guardedFans;
    // Without this test the loop would have nothing to check and an idle guard would count as
    // confirmed.
    if (guarded.empty())
        return false;
    // One guarded fan without a confirmed hand-back is enough to make the whole answer false.
    for (const FanId fan : guarded)
        if (!m_commands.confirmedHandedBack.count(fan))
            return false;
    return true;
}

std::optional<double> FanController::profileDemand(FanId fan) const
{
    m_display.displayRevision.get();
    const auto found = m_engine.liveProfileDemand.find(fan);
    // updateProfiles() erases the entry of a fan outside profile mode, which reads as no demand
    // here.
    if (found == m_engine.liveProfileDemand.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> FanController::profileWinningInput(FanId fan) const
{
    m_display.displayRevision.get();
    const auto found = m_engine.liveProfileWinningInput.find(fan);
    if (found == m_engine.liveProfileWinningInput.end())
        return std::nullopt;
    return found->second;
}

} // namespace tavelin
