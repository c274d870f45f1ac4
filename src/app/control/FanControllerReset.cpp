// Factory reset and return to automatic: both hand every fan back to the system first and trust
// nothing but the helper's "OK".
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/control/HelperTransport.h"
#include "app/shell/HistoryStore.h"

namespace tavelin {

// The completion is posted to the main queue and not called here, so it does not run inside the
// caller, even on the paths that are decided at once. An empty completion is accepted and dropped.
void FanController::completeAutomatic(AutomaticCompletion completion, Expected<void, AutomaticError> result)
{
    if (!completion)
        return;
    m_mainQueue.post([completion = std::move(completion), result] { completion(result); });
}

// One sign is enough: control was issued, a forced fan was attempted, a confirmation is
// outstanding, or a live fan reads as forced. The last test also catches a forced fan that this
// controller has no record of.
bool FanController::handBackNeeded() const
{
    if (m_commands.hasIssuedControl || !m_commands.attemptedForcedFans.empty()
        || !m_commands.needsAutoConfirmation.empty())
        return true;
    for (const auto& fan : m_live.fans)
        if (fan.isForced)
            return true;
    return false;
}

void FanController::clearControlState()
{
    m_control.forgetForReset();
    m_modes.set({});
    // With the modes gone no preset runs; a refused reset must not leave one named (the settings
    // and the rules' manual default stay as they were).
    m_presets.activePresetID.set(std::nullopt);
}

void FanController::resetToFactoryDefaults(AutomaticCompletion completion)
{
    // Only one reset runs at a time. A second request fails at once and does not wait for the
    // outcome of the first.
    if (m_reset.resettingDefaults) {
        completeAutomatic(std::move(completion), makeUnexpected(AutomaticError::notConfirmed));
        return;
    }
    // With no fan to give back the helper is not needed, so the settings can be reset even while
    // it is disconnected. Activation checks stay suppressed meanwhile, because the setters replace
    // the rules one by one and a half-reset set could start a preset.
    if (!handBackNeeded()) {
        m_reset.resettingDefaults = true;
        m_activation.suppressActivationReevaluation = true;
        m_modes.set({});
        m_commands.acknowledgedTargets.clear();
        resetSettings();
        m_activation.suppressActivationReevaluation = false;
        m_reset.resettingDefaults = false;
        completeAutomatic(std::move(completion), {});
        return;
    }
    // Leaves before anything is changed, so a reset without the helper keeps both the modes and
    // the settings.
    if (!std::holds_alternative<HelperStateConnected>(m_helper.state.peek())) {
        completeAutomatic(std::move(completion), makeUnexpected(AutomaticError::helperUnavailable));
        return;
    }
    m_reset.resettingDefaults = true;
    m_activation.suppressActivationReevaluation = true;
    clearControlState();

    updateMenuBarText();
    std::vector<std::pair<FanId, std::uint64_t>> owned;
    const std::vector<Fan> fans = m_live.fans;
    for (const auto& fan : fans) {
        // Each fan gets its own command token, remembered as its hand-back token. When the reply
        // arrives, finishReset uses the pair to find out whether this reset still owns the fan.
        // The marks are made after clearControlState, so they stand whatever that call forgets.
        const std::uint64_t token = beginCommand(fan.id);
        m_commands.handBackToken[fan.id] = token;
        m_commands.needsAutoConfirmation.insert(fan.id);
        owned.emplace_back(fan.id, token);
    }

    m_reset.autoAllInFlight = true;
    auto settle = [this, owned, completion = std::move(completion)](std::optional<std::string> reply) mutable {
        m_reset.autoAllInFlight = false;
        // The list is moved out and cleared before any waiter runs, so a waiter that adds another
        // does not disturb the loop. Waiters are served before finishReset, which means a joined
        // return to automatic has recorded its outcome before the settings are replaced.
        auto waiters = std::move(m_reset.autoAllWaiters);
        m_reset.autoAllWaiters.clear();
        for (auto& waiter : waiters)
            waiter(reply);
        finishReset(owned, reply, std::move(completion));
    };
    m_helperTransport.send("AUTOALL", whileAlive(std::move(settle)));
}

// Ends the reset once the helper has answered or failed to. The settings are replaced only if the
// reply is exactly OK and every fan is still owned. With two fans and a newer command on one of
// them, even an OK counts as not confirmed. An empty fan list leaves the decision to the reply
// alone.
void FanController::finishReset(const std::vector<std::pair<FanId, std::uint64_t>>& owned,
                                const std::optional<std::string>& reply, AutomaticCompletion completion)
{
    std::vector<FanId> stillOwned;
    bool allOwned = true;
    for (const auto& [fan, token] : owned) {
        if (settleHandBack(fan, token))
            stillOwned.push_back(fan);
        else
            allOwned = false;
    }

    if (reply && *reply == "OK" && allOwned) {
        for (const FanId fan : stillOwned) {
            m_commands.autoRetry.fans.erase(fan);
            m_commands.attemptedForcedFans.erase(fan);
            m_commands.needsAutoConfirmation.erase(fan);
        }
        m_commands.hasIssuedControl = false;
        // The reset flags are lowered only after the settings are replaced, so neither an apply
        // nor a rule check can cut in between.
        resetSettings();
        m_activation.suppressActivationReevaluation = false;
        m_reset.resettingDefaults = false;
        completeAutomatic(std::move(completion), {});
        return;
    }

    // Settings stay as they were; the engine keeps asking for automatic for the fans still waiting.
    const MonoTime now = m_clock.monotonicNow();
    // Only fans that this reset still owns and that still lack confirmation are put up for retry;
    // a fan taken over by a newer command is left to it.
    for (const FanId fan : stillOwned)
        if (m_commands.needsAutoConfirmation.count(fan))
            m_commands.autoRetry.failed(fan, now);
    // No reply at all means the helper could not be reached. A reply other than OK shows it is
    // there, so its state is kept.
    if (!reply)
        markHelperUnreachable();
    updateMenuBarText();
    if (m_live.displays.anyVisible())
        bumpDisplayRevision();
    m_activation.suppressActivationReevaluation = false;
    m_reset.resettingDefaults = false;
    completeAutomatic(std::move(completion), makeUnexpected(AutomaticError::notConfirmed));
}

// Expects the caller to have set suppressActivationReevaluation, as the setters below would
// otherwise re-evaluate activation after each step. A default-constructed ControllerSettings
// supplies most of the values.
void FanController::resetSettings()
{
    const ControllerSettings factory;
    const Uuid automaticID = Preset::automatic().id;

    restartRulesFromManualDefault(false);
    m_activation.activation.defaultPresetID = automaticID;
    m_activation.defaultCustomModes.reset();

    m_shutdownCauseState.set(ShutdownCauseLoader::Idle {});

    // A pending explicit restore outlives the reset: the saved profile it guards is gone, but the
    // fans must still not be driven until the user says so.
    const bool keepExplicitRestore = m_launch.controlSuspended && m_launch.requiresExplicitRestore.peek();
    m_presets.activePresetID.set(automaticID);
    persistModes();
    // The flag is worked out before persistModes and written again after it, so it holds whatever
    // that call does to it.
    if (keepExplicitRestore) {
        m_launch.requiresExplicitRestore.set(true);
        storePlainSetting(m_defaults, settingsKey::requiresExplicitProfileRestore, true);
    }

    m_presets.customPresets.set({});
    persistPresets();

    setPowerSourceRules(factory.powerSourceRules);
    setAppTriggers({});
    setWeeklySchedules({});
    setGlobalShortcuts({});
    unregisterGlobalShortcuts();
    setPopoverConfig(factory.popoverConfig);
    setAlertRules({AlertRule::defaultFanFault()});
    m_alertEngine.reset();
    setCSVLogging(ControllerSettings::defaultCSVLogging());
    setMenuBarConfig(factory.menuBarConfig);
    setUnit(factory.unit);
    setUpdateInterval(factory.updateInterval);
    setChartRefreshInterval(factory.chartRefreshInterval);
    setHideDockIcon(false);
    setShowAllSensors(false);

    m_historyStore->clearAll();
    // The live series and session peaks go together with the store, since the readouts combine
    // both and would otherwise still show old values.
    m_live.history.clear();
    m_live.sessionPeaks.clear();

    updateMenuBarText();
    if (m_live.displays.anyVisible())
        bumpDisplayRevision();
}

void FanController::returnAllToAutomatic(AutomaticCompletion completion)
{
    // Control is suspended and the restore flag stored before the helper is contacted, so the
    // request holds even if the program ends before a reply arrives.
    m_launch.controlSuspended = true;
    m_launch.requiresExplicitRestore.set(true);
    storePlainSetting(m_defaults, settingsKey::requiresExplicitProfileRestore, true);

    m_modes.set({});
    m_presets.activePresetID.set(std::nullopt);
    // Joining a running reset's hand-back leaves its commands for its reply to settle.
    const bool joinsReset = m_reset.resettingDefaults && m_reset.autoAllInFlight;
    m_control.forgetReturnToAutomatic(joinsReset);
    // The override, the paused schedules and the activation sources are all taken back to the
    // manual default, so that no rule still counts as the one in charge.
    m_activation.activation.temporaryOverride.reset();
    m_activation.temporaryOverride.set(std::nullopt);
    m_activation.pausedSchedules.set({});
    m_activation.pendingActivationSource.set(std::nullopt);
    m_activation.activationSource.set(ActivationSource::manualDefault());
    m_activation.appliedActivationSource = ActivationSource::manualDefault();
    updateMenuBarText();

    // Runs from the reset's own guarded reply when it waits for that, else guarded on its own.
    auto judge = [this, completion](const std::optional<std::string>& reply) mutable {
        if (reply && *reply == "OK") {
            m_commands.hasIssuedControl = false;
            completeAutomatic(std::move(completion), {});
            return;
        }
        // Anything but OK leaves it unknown what the fans are doing, so the connection is dropped.
        // The state then tells a helper that gave a wrong answer from one that gave none.
        m_helperTransport.disconnect();
        if (reply)
            m_helper.state.set(HelperStateNotRunning {});
        else
            markHelperUnreachable();
        completeAutomatic(std::move(completion), makeUnexpected(AutomaticError::notConfirmed));
    };

    if (joinsReset) {
        // Waits for the AUTOALL already under way instead of sending a second one; its single
        // reply then settles both requests.
        m_reset.autoAllWaiters.push_back(std::move(judge));
        return;
    }

    if (!std::holds_alternative<HelperStateConnected>(m_helper.state.peek())) {
        m_helperTransport.disconnect();
        // Without a connection nothing can be confirmed. That counts as success only if no control
        // was ever issued, because then there is nothing to take back.
        completeAutomatic(std::move(completion), m_commands.hasIssuedControl
                                                     ? Expected<void, AutomaticError>(makeUnexpected(AutomaticError::notConfirmed))
                                                     : Expected<void, AutomaticError> {});
        return;
    }
    m_helperTransport.send("AUTOALL", whileAlive(std::move(judge)));
}

} // namespace tavelin
