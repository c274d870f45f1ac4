// The helper as the controller sees it: the version check, returning fans before sleep and quit,
// resuming after wake.
#include <chrono>

#include "app/control/FanController.h"
#include "app/automation/AppActivityMonitor.h"
#include "app/control/HelperTransport.h"
#include "app/shell/CSVLogger.h"
#include "app/shell/DispatchGroup.h"
#include "app/shell/HistoryStore.h"
#include "core/HelperProtocol.h"
#include "core/TavelinIdentity.h"
#include "platform/Log.h"

namespace tavelin {

namespace {

// Tracks whether the helper accepts commands, and hands the fans back and takes them up again
// around sleep and wake. A version reply becomes a helper state here, checkHelper stores it, and
// both restoreAutomatic and isHardwareControlReady go ahead only when that state is connected.
// willSleep raises the sleeping flag before it returns the fans; didWake lowers it but sets a
// resume time, which isHardwareControlReady waits for.
HelperState stateForVersionReply(const std::string& reply, std::optional<bool> helperCanReadThisProgram)
{
    const std::string expected(TavelinIdentity::helperProtocolVersion);
    if (reply == "OK " + expected)
        return HelperStateConnected{};
    // A refusal counts as unauthorized only when it carries the expected version; with another
    // version it falls through to outdated. The cause is named only on a definite false: an empty
    // optional stays unknown.
    if (reply == "DENIED " + expected)
        return HelperStateUnauthorized{helperCanReadThisProgram == false ? HelperRefusal::programUnreadable
                                                                         : HelperRefusal::unknown};
    return HelperStateOutdated{};
}

} // namespace

void FanController::checkHelper()
{
    if (!m_helperTransport.isInstalled()) {
        m_helper.state.set(HelperStateNotInstalled{});
        updateMenuBarText();
        return;
    }
    m_helperTransport.send("VERSION", whileAlive([this](std::optional<std::string> reply) {
        if (!reply) {
            markHelperUnreachable();
            return;
        }
        HelperState state = stateForVersionReply(*reply, m_helperTransport.helperCanReadThisProgram());
        // Compared with the stored state before that is replaced, so repeated checks with the same
        // result log nothing.
        if (!(state == m_helper.state.peek())) {
            const auto* refused = std::get_if<HelperStateUnauthorized>(&state);
            Log::notice(LogCategory::helper,
                        "Helper: " + std::string(helperStateName(state))
                            + (refused && refused->cause == HelperRefusal::programUnreadable
                                   ? " (it cannot read this program's executable)"
                                   : ""));
        }
        m_helper.state.set(std::move(state));
        // Runs after each reply, even when the state is unchanged. reapplyAll depends on this: it
        // empties lastSent and lets this call send the modes again.
        applyModes();
    }));
}

bool FanController::restoreAutomatic()
{
    if (!std::holds_alternative<HelperStateConnected>(m_helper.state.peek()))
        return false;
    // Short: at quit the helper returns a closed connection's fans on its own anyway, and a
    // stopped helper must not hold the quit (or the sleep) for two receive time-outs.
    const auto reply = m_helperTransport.sendSync("AUTOALL", handBackWait);
    if (reply && *reply == "OK")
        return true;
    // Only this one error reply drives the forced fans to maximum. No reply, or a different one,
    // just returns false.
    if (reply && *reply == HelperProtocol::errAutomaticNotConfirmed)
        runForcedFansAtMaximum();
    return false;
}

void FanController::willSleep()
{
    Log::info(LogCategory::lifecycle, "Sleep: returning fans to Automatic");
    // Set before the fans are returned, so isHardwareControlReady already answers false while the
    // hand-back is under way.
    m_helper.isSleeping.set(true);
    const bool ok = restoreAutomatic();

    // Replies to commands sent before this point find no token of theirs and change nothing.
    m_control.forgetBeforeSleep(ok, m_live.fans, [this](FanId fan) { return modeOf(fan).isAuto(); });

    m_alertEngine.conditionSince.clear();
    m_alertEngine.lastTrackedTarget.clear();
    m_alertEngine.jobArmed.clear();
    m_alertEngine.lastTick.reset();

    // Both flushes share one group and get at most 250 ms together. The result is dropped, so a
    // slow disk cannot hold up sleep any longer.
    auto group = std::make_shared<DispatchGroup>();
    m_historyStore->flushAsync(group);
    m_csvLogger->flushAsync(group);
    (void)group->wait(std::chrono::milliseconds(250));
    updateMenuBarText();
}

void FanController::didWake()
{
    m_helper.isSleeping.set(false);
    // Taken from the monotonic clock, so a change of the wall clock does not shorten or lengthen
    // the grace period.
    m_helper.controlResumesAt.set(m_clock.monotonicNow() +
                                  std::chrono::duration_cast<MonoTime::duration>(Seconds(m_helper.wakeGrace)));
    // Applications may have started or quit while the machine slept.
    if (m_appMonitor && m_appMonitor->isStarted())
        m_appMonitor->refreshSnapshot();
    evaluateActivation();
}

void FanController::reapplyAll()
{
    m_commands.lastSent.set({});
    checkHelper();
}

void FanController::installHelper()
{
    auto installed = m_helperTransport.install();
    if (!installed) {
        m_helper.state.set(HelperStateError{installed.error()});
        return;
    }
    m_helper.state.set(HelperStateChecking{});
    m_mainQueue.postAfter(std::chrono::seconds(1), whileAlive([this] { checkHelper(); }));
}

bool FanController::isHardwareControlReady() const
{
    m_display.displayRevision.get();
    if (m_launch.controlSuspended || m_helper.isSleeping.get() || !m_display.controlSupport.get().isModeKeys())
        return false;
    return std::holds_alternative<HelperStateConnected>(m_helper.state.get()) &&
           m_clock.monotonicNow() >= m_helper.controlResumesAt.get();
}

} // namespace tavelin
