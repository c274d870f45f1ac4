// The user's own fan modes: setModes, the quick switch, the manual baseline the rules fall back
// to, and saving the choice for the next launch.
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/control/PresetDecisions.h"
#include "platform/Log.h"

#include <algorithm>

namespace tavelin {

// Puts the user's chosen modes into effect and makes them the baseline that the automatic rules
// return to. setModes screens the request first, then updates the modes and the bookkeeping for
// each fan, and ends with applyModes. For a choice by the user it also calls takeManualBaseline
// and persistModes before applying. The quick switch uses the same path, except that its system
// setting applies the automatic preset.
void FanController::setModes(std::map<FanId, FanMode> modes, bool userInitiated, bool replaceAll)
{
    if (m_reset.resettingDefaults)
        return;
    modes = acceptedModes(std::move(modes));
    // Fans not named in the request go to Auto, both those in the reading and those that only have
    // a stored mode. try_emplace leaves the requested modes untouched.
    if (replaceAll) {
        for (const Fan& fan : m_live.fans)
            modes.try_emplace(fan.id, FanMode::Auto {});
        for (const auto& [index, mode] : m_modes.peek())
            modes.try_emplace(index, FanMode::Auto {});
    }
    // A request made up only of Auto passes even where fan control is not supported, so fans can
    // still be given back.
    const bool forcesAny = std::any_of(modes.begin(), modes.end(), [](const auto& entry) { return !entry.second.isAuto(); });
    if (forcesAny && refusedWithoutFanControl())
        return;
    m_launch.controlSuspended = false;

    for (const auto& [index, mode] : modes) {
        m_modes.modify([&](auto& current) { current[index] = mode; });
        m_control.forgetModeChange(index);
        if (mode.isAuto()) {
            m_commands.acknowledgedTargets.erase(index);
            // Going to Auto needs confirmation if a forced command was ever attempted for this fan
            // or the reading shows it forced. A forced mode cancels any confirmation still
            // pending.
            const Fan* live = liveFan(index);
            if (m_commands.attemptedForcedFans.count(index) || (live && live->isForced))
                m_commands.needsAutoConfirmation.insert(index);
            sendAutoConfirmation(index);
        } else {
            m_commands.needsAutoConfirmation.erase(index);
        }
    }
    // Cleared before persistModes runs, so that the saved profile does not name a preset these
    // modes have replaced.
    m_presets.activePresetID.set(std::nullopt);

    if (userInitiated) {
        m_activation.defaultCustomModes = m_modes.peek();
        takeManualBaseline(std::nullopt);
        persistModes();
    }
    applyModes();
}

std::map<FanId, FanMode> FanController::acceptedModes(std::map<FanId, FanMode> modes) const
{
    std::vector<FanId> dropped;
    modes = finiteModes(std::move(modes), &dropped);
    for (const FanId fan : dropped)
        Log::error(LogCategory::control,
                   "Mode for fan " + std::to_string(fan) + " not used: it holds a number that is not finite");
    return modes;
}

bool FanController::refusedWithoutFanControl()
{
    auto explanation = m_display.controlSupport.peek().explanation();
    if (!explanation)
        return false;
    setLastError(std::move(*explanation));
    return true;
}

void FanController::takeManualBaseline(const std::optional<Uuid>& defaultPresetID)
{
    ActivationController& activation = m_activation.activation;
    followRunningAppsWhileNeeded();
    // Applications, time and power source are read once up front, so all rules are judged against
    // the same moment.
    const std::vector<RunningAppInfo> runningApps = currentRunningApps();
    const std::optional<std::string> frontmost = currentFrontmostBundleID();
    const WallTime now = m_clock.wallNow();
    const auto bucket = currentPowerBucket();

    activation.temporaryOverride.reset();
    activation.defaultPresetID = defaultPresetID;
    // Rules that match right now are suppressed, or they would override the user's choice at the
    // next evaluation. Rules that do not match yet stay free to act later.
    activation.suppressedAppRuleIDs.clear();
    for (const auto& rule : m_settings.appTriggers.peek())
        if (rule.matches(runningApps, frontmost))
            activation.suppressedAppRuleIDs.insert(rule.id);
    for (const auto& rule : m_settings.weeklySchedules.peek()) {
        const auto occurrence = rule.activeOccurrence(now, m_calendar);
        // An occurrence is suppressed only until its own end: one that ends at 18:00 leaves the
        // next occurrence unaffected. Schedules already paused are left to their pause.
        if (occurrence && !activation.pausedScheduleOccurrences.count(rule.id))
            activation.suppressedScheduleOccurrences[rule.id] = occurrence->endsAt;
    }
    activation.suppressedPowerBucket = bucket;
    activation.lastObservedPowerBucket = bucket;
    activation.currentSource = ActivationSource::manualDefault();
    // Saved only after the suppressions are in place, so that they are part of what is stored.
    persistScheduleOverrides();

    m_activation.temporaryOverride.set(std::nullopt);
    m_activation.activationSource.set(ActivationSource::manualDefault());
    m_activation.pausedSchedules.set(currentPausedSchedules());
    m_activation.appliedActivationSource = ActivationSource::manualDefault();
    m_activation.pendingActivationSource.set(std::nullopt);
    m_activation.needsBaselineReconciliation = false;
}

std::vector<PausedScheduleInfo> FanController::currentPausedSchedules() const
{
    if (!m_display.controlSupport.peek().isModeKeys())
        return {};
    return m_activation.activation.matchingPausedSchedules(m_settings.weeklySchedules.peek(), m_clock.wallNow(), m_calendar,
                                                            availablePresetIDs());
}

void FanController::persistModes()
{
    m_launch.savedModes = m_modes.peek();
    m_launch.requiresExplicitRestore.set(false);
    storePlainSetting(m_defaults, settingsKey::requiresExplicitProfileRestore, false);
    storeModesSetting(m_defaults, m_modes.peek());
    std::optional<PreferenceValue> active;
    // With no active preset the optional stays empty and is passed on as such, so an earlier
    // preset's ID is not written again.
    if (const auto& id = m_presets.activePresetID.peek())
        active.emplace(std::in_place_type<std::string>, id->string());
    m_defaults.set(std::move(active), settingsKey::activePreset);
}

std::optional<QuickMode> FanController::quickMode() const
{
    return tavelin::quickMode(liveFans(), m_modes.get());
}

void FanController::setQuickMode(QuickMode mode)
{
    if (mode == QuickMode::system) {
        apply(Preset::automatic(), true);
        return;
    }
    // Nothing is replaced wholesale here, so a fan without a target keeps the mode it has.
    setModes(quickModeTargets(mode, m_live.fans, m_modes.peek()), true, false);
}

} // namespace tavelin
