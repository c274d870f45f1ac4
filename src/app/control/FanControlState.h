#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/automation/AlertEngine.h"
#include "app/control/DesiredSpeed.h"
#include "app/control/FanWriteRetry.h"
#include "app/control/Tracked.h"
#include "app/model/CoolingProfile.h"
#include "app/model/DemandGovernor.h"
#include "app/model/Fan.h"
#include "app/model/ProfileEvaluation.h"
#include "app/model/ProfileEvaluator.h"

namespace tavelin {

// The desired-speed engine's memory of each fan: hand-offs, governors, profile demand, thermal guard.
struct FanEngineState
{
    std::set<FanId> curveHandedOff;
    std::map<FanId, DemandGovernor> governors;
    std::map<FanId, double> liveProfileDemand;
    std::map<FanId, std::string> liveProfileWinningInput;
    std::set<FanId> liveProfileHandedOff;
    ThermalGuard thermalGuard;
    Tracked<bool> thermalGuardActive{false};
    // Each distinct profile in use, prepared for the current sensor discovery, with its one
    // evaluation of the latest reading once made. A new discovery prepares them again; a reading
    // drops the evaluations, and the profiles the reading before did not use.
    struct PreparedProfile
    {
        ProfileEvaluator evaluator;
        std::optional<ProfileEvaluation> evaluation;
    };
    std::vector<PreparedProfile> preparedProfiles;
};

// The commands sent to the helper for each fan and what their replies said.
struct FanCommandState
{
    Tracked<std::map<FanId, double>> lastSent;
    Tracked<std::map<FanId, std::uint64_t>> pendingToken;
    Tracked<std::uint64_t> nextCommandToken{0};
    std::map<FanId, std::uint64_t> handBackToken;
    std::set<FanId> confirmedHandedBack;
    std::set<FanId> needsAutoConfirmation;
    std::set<FanId> attemptedForcedFans;
    std::set<FanId> faultedFans;
    // Fans the helper answered "ERR Automatic not confirmed" for: run at their maximum while
    // automatic is asked for again.
    std::set<FanId> handBackUnconfirmed;
    // Fans of modes no SMC fan has, already reported once.
    std::set<FanId> reportedUnknownFans;
    Tracked<FanWriteRetry> writeRetry;
    FanWriteRetry autoRetry;
    std::map<FanId, AlertEngine::AcknowledgedTarget> acknowledgedTargets;
    bool hasIssuedControl = false;
};

// Everything the controller remembers about driving its fans, and what each occasion forgets of
// it. The occasions are named here and nowhere else, so that a field added later is forgotten on
// every occasion that must forget it, wherever the occasion is handled.
struct FanControlState
{
    FanEngineState engine;
    FanCommandState commands;

    // Before sleep, once the synchronous hand-back is over (`handedBack`: the helper confirmed
    // it). Replies still out become stale; fans that may still be forced stay remembered, and
    // those whose mode is automatic are confirmed again after wake.
    void forgetBeforeSleep(bool handedBack,
                           const std::vector<Fan>& fans,
                           const std::function<bool(FanId)>& hasAutomaticMode);
    // One fan gets a new mode: what shaped or acknowledged its old speed.
    void forgetModeChange(FanId fan);
    // A preset replaces every mode.
    void forgetPresetApplied();
    // A factory reset that hands the fans back before it resets the settings.
    void forgetForReset();
    // The return to automatic before an update relaunch; joining a reset's hand-back keeps the
    // reset's commands, which its reply settles.
    void forgetReturnToAutomatic(bool joinsResetHandBack);

private:
    // What shaped the speeds last sent: governors, profile hand-offs and the thermal guard.
    void stopGoverningSpeeds();
    // The same, the profile demand and the fault marks.
    void forgetSpeedHistory();
};

} // namespace tavelin
