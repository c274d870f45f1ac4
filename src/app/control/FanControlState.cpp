/*
 * Clears what is remembered about driving the fans, with one method for each occasion, from a
 * single mode change to sleep. Engine memory and command memory are cleared separately, because
 * some occasions must keep the tokens of commands still awaiting a reply. The part shared by
 * several occasions sits in two private helpers, where forgetSpeedHistory() builds on
 * stopGoverningSpeeds().
 */
#include "app/control/FanControlState.h"

namespace tavelin {

void FanControlState::stopGoverningSpeeds()
{
    engine.governors.clear();
    engine.liveProfileHandedOff.clear();
    engine.thermalGuard.guardedFans.clear();
    // The tracked flag is stored apart from the guarded set, so emptying the set alone would leave
    // observers seeing an active guard.
    engine.thermalGuardActive.set(false);
}

void FanControlState::forgetSpeedHistory()
{
    engine.liveProfileDemand.clear();
    engine.liveProfileWinningInput.clear();
    stopGoverningSpeeds();
    commands.faultedFans.clear();
}

void FanControlState::forgetBeforeSleep(bool handedBack,
                                        const std::vector<Fan>& fans,
                                        const std::function<bool(FanId)>& hasAutomaticMode)
{
    commands.lastSent.set({});
    stopGoverningSpeeds();
    commands.handBackToken.clear();
    commands.pendingToken.set({});
    commands.confirmedHandedBack.clear();
    commands.handBackUnconfirmed.clear();
    if (handedBack) {
        commands.attemptedForcedFans.clear();
        commands.needsAutoConfirmation.clear();
    } else {
        for (const auto& fan : fans) {
            // A fan may still be forced when the reading shows it or an earlier attempt is on
            // record; one with neither is passed over.
            if (!fan.isForced && !commands.attemptedForcedFans.count(fan.id))
                continue;
            commands.attemptedForcedFans.insert(fan.id);
            if (hasAutomaticMode(fan.id))
                commands.needsAutoConfirmation.insert(fan.id);
        }
    }
    commands.faultedFans.clear();
    commands.acknowledgedTargets.clear();
    commands.writeRetry.set({});
    commands.autoRetry = {};
}

void FanControlState::forgetModeChange(FanId fan)
{
    // Without a last speed, decideFanCommand() sends the next one however close it is: 2010 after
    // 2000 differs by 10, under the threshold of 25, and would otherwise be held back for a forced
    // fan.
    commands.lastSent.modify([&](auto& sent) { sent.erase(fan); });
    engine.governors.erase(fan);
    engine.liveProfileDemand.erase(fan);
    engine.liveProfileWinningInput.erase(fan);
    engine.liveProfileHandedOff.erase(fan);
    engine.thermalGuard.guardedFans.erase(fan);
    commands.faultedFans.erase(fan);
    commands.handBackToken.erase(fan);
    commands.confirmedHandedBack.erase(fan);
}

void FanControlState::forgetPresetApplied()
{
    forgetSpeedHistory();
    commands.handBackToken.clear();
    commands.confirmedHandedBack.clear();
    commands.lastSent.set({});
}

void FanControlState::forgetForReset()
{
    forgetSpeedHistory();
    commands.confirmedHandedBack.clear();
    commands.acknowledgedTargets.clear();
    commands.lastSent.set({});
    commands.handBackUnconfirmed.clear();
}

void FanControlState::forgetReturnToAutomatic(bool joinsResetHandBack)
{
    commands.lastSent.set({});
    stopGoverningSpeeds();
    commands.faultedFans.clear();
    commands.acknowledgedTargets.clear();
    // The tokens below must survive in this case, or the reset's reply would no longer match its
    // command.
    if (joinsResetHandBack)
        return;
    commands.handBackToken.clear();
    commands.pendingToken.set({});
    commands.confirmedHandedBack.clear();
    commands.attemptedForcedFans.clear();
    commands.needsAutoConfirmation.clear();
    commands.handBackUnconfirmed.clear();
}

} // namespace tavelin
