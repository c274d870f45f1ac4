// The write side: the mode pass that turns desired speeds into helper commands, and every reply.
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/control/FanController.h"
#include "app/control/FanCommandDecision.h"
#include "app/control/HelperTransport.h"
#include "core/HelperProtocol.h"
#include "platform/Log.h"

namespace tavelin {

namespace {

// Modes may carry any 64-bit fan index (a stored preset, an import), but the helper knows fans 0 to
// maxFanCount - 1 only: any other index names no fan and never goes on the wire.
bool namesSmcFan(FanId fan)
{
    // The upper bound is exclusive and negative indexes fail, so the highest index accepted is
    // maxFanCount - 1.
    return fan >= 0 && fan < HelperProtocol::maxFanCount;
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    // compare clamps the length to the text, so a reply shorter than the prefix simply doesn't
    // match instead of reading past its end.
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

// Registers a command as the latest one for its fan and returns the token its reply must present.
// The counter is shared by all fans and only grows. If token 7 is out for a fan and a new command
// takes 8, the entry becomes 8, and the reply holding 7 is recognised as stale.
std::uint64_t FanController::beginCommand(FanId fan)
{
    const std::uint64_t token = m_commands.nextCommandToken.peek() + 1;
    m_commands.nextCommandToken.set(token);
    m_commands.pendingToken.modify([&](auto& pending) { pending[fan] = token; });
    return token;
}

// Clears the pending entry only if this token still owns it. A late reply to a replaced command
// therefore can't release the fan while the newer command is still out.
void FanController::endCommand(FanId fan, std::uint64_t token)
{
    const auto& pending = m_commands.pendingToken.peek();
    if (const auto found = pending.find(fan); found != pending.end() && found->second == token)
        m_commands.pendingToken.modify([&](auto& map) { map.erase(fan); });
}

void FanController::markHelperUnreachable()
{
    // No reply from a transport whose helper is no longer installed means it was removed: the
    // tick never re-checks that state, so it has to be the one the views and gate see.
    if (m_helperTransport.isInstalled())
        m_helper.state.set(HelperStateNotRunning{});
    else
        m_helper.state.set(HelperStateNotInstalled{});
    updateMenuBarText();
}

// One control pass: refresh the curve, profile and guard state, then decide at most one command
// per fan. Reply handlers call it again when a result needs acting on before the next tick.
void FanController::applyModes()
{
    // One reading of the clock serves the whole pass, so the guard, the gate and the retry
    // deadlines of each fan are judged at the same instant.
    const MonoTime now = m_clock.monotonicNow();
    updateCurveHandOff();
    const auto evaluations = updateProfiles(now);
    // The guard works on the evaluations the profiles just produced, so it has to follow
    // updateProfiles. All three updates run even when the gate below is closed.
    updateThermalGuard(now, evaluations);

    // Every condition must hold before a fan command goes out: no reset under way, mode keys
    // supported, control not suspended, the machine awake, the helper connected, the resume time
    // reached, and no stored modes still waiting for running apps.
    const bool gateOpen = !m_reset.resettingDefaults && m_display.controlSupport.peek().isModeKeys() &&
                          !m_launch.controlSuspended && !m_helper.isSleeping.peek() &&
                          std::holds_alternative<HelperStateConnected>(m_helper.state.peek()) &&
                          now >= m_helper.controlResumesAt.peek() &&
                          !(m_launch.modesAwaitRunningApps && awaitingRunningApps());
    // With the gate closed the fault marks and retry state stay as the last open pass left them;
    // only the menu bar text is refreshed.
    if (gateOpen) {
        // A copy: replies never run inside this loop, but a later reading may replace the fans.
        const std::vector<Fan> fans = m_live.fans;
        for (const auto& fan : fans) {
            // Readings list SMC fans only; a reader that lists more gets no command for them.
            if (!namesSmcFan(fan.id))
                continue;
            const bool faulted = isSensorFaulted(fan);
            // Read before the set is updated below, because the decision needs to tell a fault
            // that has just begun from one already known.
            const bool wasFaulted = m_commands.faultedFans.count(fan.id) != 0;
            if (faulted) {
                m_commands.faultedFans.insert(fan.id);
                // Only the start of a fault drops the write back-off, so the first command for it
                // needn't wait out an earlier failure. Clearing it on every pass would defeat the
                // back-off for as long as the fault lasts.
                if (!wasFaulted)
                    m_commands.writeRetry.modify([&](FanWriteRetry& retry) { retry.fans.erase(fan.id); });
            } else {
                m_commands.faultedFans.erase(fan.id);
            }
            // One command at a time per fan. The fault marks above are updated first, so a fault
            // that begins while a reply is outstanding is still recorded.
            if (m_commands.pendingToken.peek().count(fan.id))
                continue;

            FanCommandInput input;
            input.desiredRPM = desiredRPM(fan);
            if (input.desiredRPM) {
                // A fan with a speed of its own again is no longer being handed back.
                m_commands.confirmedHandedBack.erase(fan.id);
                // Every trace of the hand-back goes, including its token and retry time; a
                // leftover entry would feed the decision below with a state that no longer
                // applies.
                m_commands.needsAutoConfirmation.erase(fan.id);
                m_commands.handBackUnconfirmed.erase(fan.id);
                m_commands.handBackToken.erase(fan.id);
                m_commands.autoRetry.fans.erase(fan.id);
            }
            input.faulted = faulted;
            input.wasFaulted = wasFaulted;
            input.isForced = fan.isForced;
            input.maxRPM = fan.maxRPM;
            input.automaticMode = modeOf(fan.id).isAuto();
            input.needsAutoConfirmation = m_commands.needsAutoConfirmation.count(fan.id) != 0;
            // The fan counts as handed off if any one of the three holds: its curve, the live
            // profile or the thermal guard.
            input.handedOffBySet = m_engine.curveHandedOff.count(fan.id) || m_engine.liveProfileHandedOff.count(fan.id) ||
                                   m_engine.thermalGuard.guardedFans.count(fan.id);
            input.confirmedHandedBack = m_commands.confirmedHandedBack.count(fan.id) != 0;
            input.handBackOutstanding = m_commands.handBackToken.count(fan.id) != 0;
            input.handBackUnconfirmed = m_commands.handBackUnconfirmed.count(fan.id) != 0;
            // With no retry entry the deadline stays at its default in the input; the same goes
            // for the write retry and the last sent speed below.
            if (const auto retry = m_commands.autoRetry.fans.find(fan.id); retry != m_commands.autoRetry.fans.end())
                input.autoRetryAt = retry->second.retryAt;
            const auto& writeRetries = m_commands.writeRetry.peek().fans;
            if (const auto retry = writeRetries.find(fan.id); retry != writeRetries.end())
                input.writeRetryAt = retry->second.retryAt;
            const auto& lastSent = m_commands.lastSent.peek();
            if (const auto previous = lastSent.find(fan.id); previous != lastSent.end())
                input.lastSent = previous->second;
            input.now = now;

            const FanCommand command = decideFanCommand(input);
            if (command.kind == FanCommand::Kind::handBack)
                handBack(fan.id);
            else if (command.kind == FanCommand::Kind::setRPM)
                sendSpeed(fan, command.rpm, command.wholeRPM, faulted);
        }
    }
    updateMenuBarText();
}

// Sends one speed. The token, the attempted mark and the last speed are all stored before the
// send, so the reply handler finds them in place.
void FanController::sendSpeed(const Fan& fan, double rpm, std::int64_t whole, bool faulted)
{
    const std::uint64_t token = beginCommand(fan.id);
    m_commands.hasIssuedControl = true;
    m_commands.attemptedForcedFans.insert(fan.id);
    // The unrounded speed is remembered while the whole number goes on the wire. Later
    // comparisons, such as the one with maxRPM in handleSetReply, therefore use the same kind of
    // value.
    m_commands.lastSent.modify([&](auto& map) { map[fan.id] = rpm; });
    const SentSet sent{fan.id, token, faulted, rpm};
    m_helperTransport.send("SET " + std::to_string(fan.id) + " " + std::to_string(whole),
                           whileAlive([this, sent](std::optional<std::string> reply) { handleSetReply(sent, reply); }));
}

// Settles one SET. Only the reply whose token is still pending may change the fan's state; a reply
// to a replaced command is dropped.
void FanController::handleSetReply(const SentSet& sent, const std::optional<std::string>& reply)
{
    const auto& pending = m_commands.pendingToken.peek();
    const auto current = pending.find(sent.fan);
    if (current == pending.end() || current->second != sent.token) {
        endCommand(sent.fan, sent.token);
        return;
    }
    // The fan must be released before the outcome is handled: applyModes skips fans with a pending
    // token, so the pass at the end could otherwise send this one nothing.
    endCommand(sent.fan, sent.token);

    const Fan* fan = liveFan(sent.fan);
    const bool faultedNow = fan && isSensorFaulted(*fan);
    // A speed that wasn't accepted must not remain as the last one sent or as an acknowledged
    // target.
    auto forgetSpeed = [&] {
        m_commands.lastSent.modify([&](auto& map) { map.erase(sent.fan); });
        m_commands.acknowledgedTargets.erase(sent.fan);
    };

    if (!reply) {
        forgetSpeed();
        markHelperUnreachable();
    } else if (startsWith(*reply, "ERR")) {
        forgetSpeed();
        // The fault began after this command left, so the refusal concerns a speed chosen before
        // it. The back-off is cleared to let the pass below send at once.
        if (faultedNow && !sent.wasFaulted) {
            m_commands.writeRetry.modify([&](FanWriteRetry& retry) { retry.fans.erase(sent.fan); });
        } else if (*reply == "ERR fan write failed") {
            std::pair<int, bool> outcome;
            m_commands.writeRetry.modify(
                [&](FanWriteRetry& retry) { outcome = retry.failed(sent.fan, m_clock.monotonicNow()); });
            Log::error(LogCategory::control, "SET fan " + std::to_string(sent.fan) + " failed (" +
                                                 std::to_string(outcome.first) + " in a row): " + *reply);
            // The first part of the outcome is the number of failures in a row, for the log; the
            // second says whether to tell the user now.
            if (outcome.second) {
                const std::string name = fan ? fan->name : "Fan " + std::to_string(sent.fan);
                setLastError(name + " hasn't accepted a manual speed for over a minute, so the system is "
                                              "still controlling it. Tavelin will keep trying.");
            }
        } else {
            // The same refusal comes back until something changes (another instance holds the
            // fan, the SMC is gone): back off as for a failed write, and say it once per run.
            bool first = false;
            m_commands.writeRetry.modify([&](FanWriteRetry& retry) {
                (void)retry.failed(sent.fan, m_clock.monotonicNow());
                first = retry.firstReport(sent.fan);
            });
            if (first)
                Log::error(LogCategory::control, "SET fan " + std::to_string(sent.fan) + " failed: " + *reply);
            // A bare "ERR" gives no reason worth showing.
            if (reply->size() > 4)
                setLastError(reply->substr(4));
            // Leaves before the faulted-fan check. The last speed was just forgotten, so for a
            // faulted fan that check would hold and start another pass straight after the refusal.
            return;
        }
    } else if (*reply == "OK") {
        m_commands.writeRetry.modify([&](FanWriteRetry& retry) { retry.fans.erase(sent.fan); });
        m_commands.confirmedHandedBack.erase(sent.fan);
        // The target is stored with the time of the acknowledgement, not of the send.
        m_commands.acknowledgedTargets[sent.fan] = {sent.rpm, m_clock.monotonicNow()};
        updateMenuBarText();
    } else {
        forgetSpeed();
    }

    // A fan that faulted while its command was out gets its maximum now, not a tick later.
    if (fan && faultedNow) {
        // Skips the extra pass when the maximum is already the last speed. With a maximum of 6000,
        // an accepted 3000 triggers a pass and an accepted 6000 doesn't; a forgotten speed
        // triggers one too.
        const auto& lastSent = m_commands.lastSent.peek();
        const auto last = lastSent.find(sent.fan);
        if (last == lastSent.end() || last->second != fan->maxRPM)
            applyModes();
    }
}

// Returns one fan to automatic control during a mode pass. The last speed is forgotten at once,
// without waiting for the reply, so no later decision compares against it.
void FanController::handBack(FanId fan)
{
    const std::uint64_t token = beginCommand(fan);
    m_commands.handBackToken[fan] = token;
    m_commands.lastSent.modify([&](auto& map) { map.erase(fan); });
    m_commands.acknowledgedTargets.erase(fan);
    m_helperTransport.send("AUTO " + std::to_string(fan),
                           whileAlive([this, fan, token](std::optional<std::string> reply) {
                               handleHandBackReply(fan, token, reply);
                           }));
}

void FanController::handleHandBackReply(FanId fan, std::uint64_t token, const std::optional<std::string>& reply)
{
    if (!settleHandBack(fan, token))
        return;

    bool unconfirmedNow = false;
    if (reply && *reply == "OK") {
        m_commands.autoRetry.fans.erase(fan);
        m_commands.handBackUnconfirmed.erase(fan);
        // Recorded only for a fan whose mode is still manual: isControllingAnyFan uses it to leave
        // out a fan that has a manual mode but is back with the system.
        if (!modeOf(fan).isAuto())
            m_commands.confirmedHandedBack.insert(fan);
        m_commands.attemptedForcedFans.erase(fan);
        m_commands.needsAutoConfirmation.erase(fan);
        afterConfirmedAutomatic();
    } else {
        // Any outcome but "OK" counts as a failure, a missing reply included, and schedules the
        // next attempt.
        m_commands.autoRetry.failed(fan, m_clock.monotonicNow());
        if (reply && m_commands.autoRetry.firstReport(fan))
            Log::error(LogCategory::control, "AUTO fan " + std::to_string(fan) + " failed: " + *reply);
        if (!reply)
            markHelperUnreachable();
        unconfirmedNow = noteUnconfirmedHandBack(fan, reply);
    }

    // Another pass runs at once in two cases: the helper has just reported for the first time that
    // automatic control isn't confirmed, or the fan is faulted and shouldn't wait for the next
    // tick.
    if (const Fan* live = liveFan(fan); unconfirmedNow || (live && isSensorFaulted(*live)))
        applyModes();
}

bool FanController::noteUnconfirmedHandBack(FanId fan, const std::optional<std::string>& reply)
{
    if (!reply || *reply != HelperProtocol::errAutomaticNotConfirmed)
        return false;
    // True only when the fan is newly added. Repeated refusals return false, so they don't start a
    // pass each time.
    return m_commands.handBackUnconfirmed.insert(fan).second;
}

// Closes a hand-back and tells whether its reply still counts. The match is taken before
// endCommand, which erases the entry it depends on.
bool FanController::settleHandBack(FanId fan, std::uint64_t token)
{
    const auto& pending = m_commands.pendingToken.peek();
    const auto found = pending.find(fan);
    const bool current = found != pending.end() && found->second == token;
    endCommand(fan, token);
    // Checked apart from the pending token: a newer command may have replaced that one while this
    // hand-back is still the fan's recorded one.
    if (const auto handBack = m_commands.handBackToken.find(fan);
        handBack != m_commands.handBackToken.end() && handBack->second == token)
        m_commands.handBackToken.erase(handBack);
    return current;
}

void FanController::afterConfirmedAutomatic()
{
    updateMenuBarText();
    if (m_live.displays.anyVisible())
        bumpDisplayRevision();
    // A reconciliation that was waiting for fans to be automatic can go on now, so the activation
    // is evaluated again.
    if (m_activation.needsBaselineReconciliation)
        evaluateActivation();
}

void FanController::sendAutoConfirmation(FanId fan)
{
    if (!namesSmcFan(fan)) {
        // No reply can ever settle this fan, and an entry left here would keep
        // blockedByPendingAutoConfirmation true for any modes that force it.
        m_commands.needsAutoConfirmation.erase(fan);
        // Stored modes keep such a fan; every later mode change would name it again.
        if (m_commands.reportedUnknownFans.insert(fan).second)
            Log::error(LogCategory::control,
                       "AUTO fan " + std::to_string(fan) + " not sent: no SMC fan has this index");
        return;
    }
    const std::uint64_t token = beginCommand(fan);
    m_commands.handBackToken[fan] = token;
    m_commands.acknowledgedTargets.erase(fan);
    m_helperTransport.send("AUTO " + std::to_string(fan),
                           whileAlive([this, fan, token](std::optional<std::string> reply) {
                               handleAutoConfirmationReply(fan, token, reply);
                           }));
}

void FanController::handleAutoConfirmationReply(FanId fan,
                                                 std::uint64_t token,
                                                 const std::optional<std::string>& reply)
{
    if (!settleHandBack(fan, token))
        return;

    if (reply && *reply == "OK") {
        m_commands.autoRetry.fans.erase(fan);
        m_commands.handBackUnconfirmed.erase(fan);
        m_commands.attemptedForcedFans.erase(fan);
        m_commands.needsAutoConfirmation.erase(fan);
        m_commands.confirmedHandedBack.erase(fan);
        afterConfirmedAutomatic();
        return;
    }
    // Nobody is waiting for this fan's confirmation, so a failure schedules no retry; a lost
    // helper is still reported.
    if (!m_commands.needsAutoConfirmation.count(fan)) {
        if (!reply)
            markHelperUnreachable();
        return;
    }
    m_commands.autoRetry.failed(fan, m_clock.monotonicNow());
    if (!reply)
        markHelperUnreachable();
    if (noteUnconfirmedHandBack(fan, reply))
        applyModes();
}

// Asks for automatic control of all fans with one command. Each fan still gets its own token, so a
// later command for one fan takes only that fan out of the shared reply.
void FanController::sendAutoAllConfirmation()
{
    m_commands.acknowledgedTargets.clear();
    std::map<FanId, std::uint64_t> tokens;
    const std::vector<Fan> fans = m_live.fans;
    for (const auto& fan : fans) {
        const std::uint64_t token = beginCommand(fan.id);
        m_commands.handBackToken[fan.id] = token;
        // Confirmation is owed only by fans that may really be forced: the reading says so, or a
        // speed was sent and no hand-back has been confirmed since.
        if (fan.isForced || m_commands.attemptedForcedFans.count(fan.id))
            m_commands.needsAutoConfirmation.insert(fan.id);
        tokens[fan.id] = token;
    }
    m_helperTransport.send("AUTOALL", whileAlive([this, tokens](std::optional<std::string> reply) {
                               handleAutoAllReply(tokens, reply);
                           }));
}

void FanController::handleAutoAllReply(const std::map<FanId, std::uint64_t>& tokens,
                                       const std::optional<std::string>& reply)
{
    std::vector<FanId> currentFans;
    // Every token is settled, but only fans without a newer command are kept; the reply says
    // nothing about the state of the others.
    for (const auto& [fan, token] : tokens)
        if (settleHandBack(fan, token))
            currentFans.push_back(fan);
    if (currentFans.empty())
        return;

    if (reply && *reply == "OK") {
        for (const FanId fan : currentFans) {
            m_commands.autoRetry.fans.erase(fan);
            m_commands.attemptedForcedFans.erase(fan);
            m_commands.needsAutoConfirmation.erase(fan);
        }
        afterConfirmedAutomatic();
        return;
    }
    // Fans that owe no confirmation get no retry entry.
    for (const FanId fan : currentFans)
        if (m_commands.needsAutoConfirmation.count(fan))
            m_commands.autoRetry.failed(fan, m_clock.monotonicNow());
    if (!reply)
        markHelperUnreachable();
}

void FanController::runForcedFansAtMaximum()
{
    // Which fan the helper could not return is not said; every fan this run may have forced is
    // left at its maximum (the helper still returns the ones it can once the connection closes).
    for (const auto& fan : m_live.fans) {
        if (!namesSmcFan(fan.id) || (!fan.isForced && !m_commands.attemptedForcedFans.count(fan.id)))
            continue;
        // A maximum with no whole value gives nothing to send, so that fan is skipped. The send
        // waits for its reply, up to handBackWait for each fan in turn.
        if (const auto whole = wholeRPM(fan.maxRPM))
            (void)m_helperTransport.sendSync("SET " + std::to_string(fan.id) + " " + std::to_string(*whole),
                                             handBackWait);
    }
}

// True if the given modes would force a fan whose return to automatic is still unconfirmed. Fans
// the map doesn't name, or names as automatic, don't block.
bool FanController::blockedByPendingAutoConfirmation(const std::map<FanId, FanMode>& modes) const
{
    for (const FanId fan : m_commands.needsAutoConfirmation) {
        const auto found = modes.find(fan);
        if (found != modes.end() && !found->second.isAuto())
            return true;
    }
    return false;
}

bool FanController::isControllingAnyFan() const
{
    if (m_helper.isSleeping.peek() || m_launch.controlSuspended || !m_display.controlSupport.peek().isModeKeys() ||
        !std::holds_alternative<HelperStateConnected>(m_helper.state.peek()))
        return false;
    for (const auto& fan : m_live.fans) {
        // An automatic fan still counts while its confirmation is owed, since it may yet be
        // running at a forced speed. A manual one counts until its hand-back is confirmed.
        if (modeOf(fan.id).isAuto()) {
            if (m_commands.needsAutoConfirmation.count(fan.id))
                return true;
        } else if (!m_commands.confirmedHandedBack.count(fan.id)) {
            return true;
        }
    }
    return false;
}

} // namespace tavelin
