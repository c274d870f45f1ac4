// Rule activation: feeding the rule engine with the live facts, applying its answer without ever
// counting it as the user's choice, temporary overrides, schedule pauses and their persistence.
#include "app/automation/AppActivityMonitor.h"
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/control/PresetDecisions.h"
#include "platform/Log.h"

#include <utility>

namespace tavelin {

namespace {

// Turns a source into text for the activation log line. std::visit needs an overload for each
// alternative of the variant, so a new kind of source won't compile until it is described here.
std::string sourceText(const ActivationSource& source)
{
    struct Describe
    {
        std::string operator()(const ActivationSource::TemporaryOverrideCase&) const { return "temporaryOverride"; }
        std::string operator()(const ActivationSource::AppTrigger& c) const
        {
            return "appTrigger(" + c.ruleID.string() + ", " + c.ruleName + ")";
        }
        std::string operator()(const ActivationSource::WeeklySchedule& c) const
        {
            return "weeklySchedule(" + c.ruleID.string() + ", " + c.ruleName + ")";
        }
        std::string operator()(const ActivationSource::PowerSource& c) const
        {
            // Indexed by the bucket's numeric value, so the order of these names has to follow the
            // enumerators, and a new bucket needs its own entry.
            static constexpr const char* names[] = {"ac", "battery", "lowBattery"};
            return std::string("powerSource(") + names[static_cast<int>(c.bucket)] + ")";
        }
        std::string operator()(const ActivationSource::ManualDefault&) const { return "manualDefault"; }
    };
    return std::visit(Describe {}, source.value);
}

} // namespace

// A list set for testing wins over the monitor, even when it is empty. With neither, the rules see
// no running applications.
std::vector<RunningAppInfo> FanController::currentRunningApps() const
{
    if (m_testRunningApps)
        return m_testRunningApps->first;
    return m_appMonitor ? m_appMonitor->runningApps() : std::vector<RunningAppInfo> {};
}

void FanController::followRunningAppsWhileNeeded()
{
    if (!m_appMonitor)
        return;
    // Following costs the desktop a look at the process list every second; a snapshot taken when
    // following starts again is as good as one kept up to date.
    if (m_activation.activation.readsRunningApps(m_settings.appTriggers.peek()))
        m_appMonitor->start();
    else
        m_appMonitor->stop();
}

// True only while the deferral lasts, the monitor is still stopped and the rules read running
// applications. A list set for testing ends the wait, since there is then nothing to wait for.
bool FanController::awaitingRunningApps() const
{
    return m_launch.runningAppsDeferred && m_appMonitor && !m_appMonitor->isStarted() && !m_testRunningApps &&
           m_activation.activation.readsRunningApps(m_settings.appTriggers.peek());
}

void FanController::endRunningAppsDeferral()
{
    if (!m_launch.runningAppsDeferred)
        return;
    // Cleared before evaluating, because awaitingRunningApps() would otherwise still answer true
    // and evaluateActivation() would return without starting the monitor.
    m_launch.runningAppsDeferred = false;
    const bool held = std::exchange(m_launch.modesAwaitRunningApps, false);
    // Reads the running applications (the rules need them) and settles the rules on them.
    evaluateActivation();
    // Modes held back during the deferral go out only now, after the rules have had their chance
    // to change them.
    if (held)
        applyModes();
}

std::optional<std::string> FanController::currentFrontmostBundleID() const
{
    if (m_testRunningApps)
        return m_testRunningApps->second;
    return m_appMonitor ? m_appMonitor->frontmostBundleID() : std::nullopt;
}

std::vector<RunningAppInfo> FanController::userApps() const
{
    if (m_testRunningApps)
        return m_testRunningApps->first;
    return m_appMonitor ? m_appMonitor->userApps() : std::vector<RunningAppInfo> {};
}

void FanController::setRunningAppsForTesting(std::vector<RunningAppInfo> apps, std::optional<std::string> frontmost)
{
    // The list and the frontmost application are replaced together, so the getters never mix test
    // data with the monitor's. An empty frontmost here means there is none; it doesn't fall back
    // to the monitor.
    m_testRunningApps.emplace(std::move(apps), std::move(frontmost));
}

std::optional<PowerSourceRules::Bucket> FanController::currentPowerBucket() const
{
    const SystemSnapshot& stats = m_live.stats;
    bool onAC = false;
    // With an unknown source, onACPower decides for mains. Failing that, a known battery
    // percentage counts as running on battery, and with neither there is no bucket at all.
    if (stats.powerSource == SystemSnapshot::PowerSource::unknown) {
        if (stats.onACPower)
            onAC = true;
        else if (!stats.batteryPercent)
            return std::nullopt;
    } else {
        onAC = stats.powerSource == SystemSnapshot::PowerSource::ac;
    }
    std::optional<int> percent;
    if (stats.batteryPercent)
        percent = static_cast<int>(std::clamp<std::int64_t>(*stats.batteryPercent, -1, 1000));
    return m_settings.powerSourceRules.get().bucket(onAC, percent);
}

// Asks the engine which source should be in charge and compares its answer with the source last
// applied. The outcome is then deferred while an automatic confirmation blocks the target modes,
// or settled, with a preset or modes applied only where needed. It can be called again at any
// time; if nothing has changed, only the published state is refreshed.
void FanController::evaluateActivation()
{
    if (m_activation.suppressActivationReevaluation || m_reset.resettingDefaults)
        return;
    // Evaluated on an empty list, a rule's preset would come and go again (an override until an
    // application quits would end at once): the evaluation waits for the list instead.
    if (awaitingRunningApps())
        return;
    // Has to come before currentRunningApps() below, so that a monitor the rules have just come to
    // need is started before its list is read.
    followRunningAppsWhileNeeded();
    // findIn() returns pointers into this list, so presetsHeld must outlive their last use.
    const auto presetsHeld = presetList();
    const std::vector<Preset>& presets = *presetsHeld;
    std::set<Uuid> presetIDs;
    for (const Preset& preset : presets)
        presetIDs.insert(preset.id);

    ActivationController::Input input;
    input.wallNow = m_clock.wallNow();
    input.runningApps = currentRunningApps();
    input.frontmostBundleID = currentFrontmostBundleID();
    input.powerRules = m_settings.powerSourceRules.peek();
    input.powerBucket = currentPowerBucket();
    input.appTriggers = m_settings.appTriggers.peek();
    input.weeklySchedules = m_settings.weeklySchedules.peek();
    input.calendar = &m_calendar;
    input.availablePresetIDs = presetIDs;

    ActivationController& activation = m_activation.activation;
    const ActivationController::Evaluation result = activation.evaluate(input);
    // Saved and published before the check for suspended control, so changes the engine made to
    // its overrides are kept even when no fan may be touched.
    persistScheduleOverrides();
    m_activation.temporaryOverride.set(activation.temporaryOverride);

    // Only the published state falls back to the manual default here. appliedActivationSource
    // stays as it was, so the next evaluation that gets past this point still compares with what
    // was really applied.
    if (m_launch.controlSuspended || m_helper.isSleeping.peek() || !m_display.controlSupport.peek().isModeKeys()) {
        m_activation.activationSource.set(ActivationSource::manualDefault());
        m_activation.pendingActivationSource.set(std::nullopt);
        m_activation.pausedSchedules.set({});
        return;
    }

    const ActivationSource previous = m_activation.appliedActivationSource;
    // A rule is about to take over from the user, so what the user had is recorded as the baseline
    // to return to: the active preset or, without one, the current modes. An existing baseline is
    // kept. While a reconciliation is due nothing is recorded, as the current modes may not be the
    // user's.
    if (previous.isManualDefault() && !result.source.isManualDefault() && !m_activation.defaultCustomModes
        && !activation.defaultPresetID && !m_activation.needsBaselineReconciliation) {
        if (const auto& active = m_presets.activePresetID.peek())
            activation.defaultPresetID = *active;
        else if (!m_modes.peek().empty())
            m_activation.defaultCustomModes = m_modes.peek();
    }

    const auto findIn = [&](const std::optional<Uuid>& id) -> const Preset* {
        if (!id)
            return nullptr;
        for (const Preset& preset : presets)
            if (preset.id == *id)
                return &preset;
        return nullptr;
    };
    // Leaves appliedActivationSource and the fans alone and shows the new source as pending. The
    // reconciliation flag keeps the next evaluation from taking the shortcut for an unchanged
    // manual default, so the change is tried again.
    const auto defer = [&](const ActivationSource& pending) {
        m_activation.needsBaselineReconciliation = true;
        m_activation.pendingActivationSource.set(pending);
        m_activation.activationSource.set(previous);
        m_activation.pausedSchedules.set(result.pausedSchedules);
    };
    // Called before apply() or setModes(), so whatever they read of the activation state already
    // names the new source.
    const auto settle = [&](const ActivationSource& source) {
        m_activation.appliedActivationSource = source;
        m_activation.activationSource.set(source);
        m_activation.pendingActivationSource.set(std::nullopt);
        m_activation.pausedSchedules.set(result.pausedSchedules);
        m_activation.needsBaselineReconciliation = false;
    };

    if (result.source.isManualDefault()) {
        // Manual default before and after means there is nothing to apply. An expired override or
        // a due reconciliation must go on, since the fans may not be at the baseline although the
        // applied source is unchanged.
        if (previous.isManualDefault() && !result.expiredTemporary && !m_activation.needsBaselineReconciliation) {
            m_activation.activationSource.set(ActivationSource::manualDefault());
            m_activation.pendingActivationSource.set(std::nullopt);
            m_activation.pausedSchedules.set(result.pausedSchedules);
            return;
        }
        if (const Preset* preset = findIn(result.desiredPresetID)) {
            if (blockedByPendingAutoConfirmation(targetModes(*preset, m_live.fans))) {
                defer(ActivationSource::manualDefault());
                return;
            }
            settle(ActivationSource::manualDefault());
            if (!(isActive(*preset) && modesMatchPreset(*preset, m_modes.peek(), m_live.fans)))
                apply(*preset, false);
            return;
        }
        if (m_activation.defaultCustomModes) {
            // The full set of modes the baseline amounts to, needed for the confirmation check. A
            // live fan missing from the record counts as automatic: with fans A and B and only A
            // recorded, B is checked as Auto.
            std::map<FanId, FanMode> target;
            for (const Fan& fan : m_live.fans) {
                const auto found = m_activation.defaultCustomModes->find(fan.id);
                target[fan.id] = found == m_activation.defaultCustomModes->end() ? FanMode(FanMode::Auto {}) : found->second;
            }
            if (blockedByPendingAutoConfirmation(target)) {
                defer(ActivationSource::manualDefault());
                return;
            }
            settle(ActivationSource::manualDefault());
            setModes(*m_activation.defaultCustomModes, false, true);
            return;
        }
        // No baseline is known, so the fans go back to automatic, and only if at least one of them
        // isn't there already.
        settle(ActivationSource::manualDefault());
        const auto& modes = m_modes.peek();
        if (std::any_of(modes.begin(), modes.end(), [](const auto& entry) { return !entry.second.isAuto(); }))
            apply(Preset::automatic(), false);
        return;
    }

    const Preset* preset = findIn(result.desiredPresetID);
    // The wanted preset isn't in the list. The previous source stays in charge and the
    // reconciliation flag is left as it is, so a due reconciliation isn't lost.
    if (!preset) {
        m_activation.activationSource.set(previous);
        m_activation.pendingActivationSource.set(std::nullopt);
        m_activation.pausedSchedules.set(result.pausedSchedules);
        return;
    }
    if (blockedByPendingAutoConfirmation(targetModes(*preset, m_live.fans))) {
        defer(result.source);
        return;
    }
    // Read before settle(), which clears the flag.
    const bool reconciling = m_activation.needsBaselineReconciliation;
    settle(result.source);
    const bool active = m_presets.activePresetID.peek() == preset->id;
    // Normally the active preset's ID is enough, and modes that differ from it are left alone.
    // When reconciling, the modes must match too, or the preset is applied again.
    if (!active || (reconciling && !modesMatchPreset(*preset, m_modes.peek(), m_live.fans))) {
        Log::notice(LogCategory::control,
                    "Activation (" + sourceText(result.source) + "): applying preset " + preset->name);
        apply(*preset, false);
    }
}

// The automatic preset is accepted even without fan control; others are refused then. An override
// replaces any earlier one, and the evaluation does the actual applying.
void FanController::applyTemporary(const Preset& preset, TemporaryOverride::Expiry expiry)
{
    if (m_reset.resettingDefaults)
        return;
    if (preset.kind != Preset::Kind::automatic && refusedWithoutFanControl())
        return;
    // Must precede the flag set below: with a reconciliation due, evaluateActivation() no longer
    // records a baseline itself.
    recordManualDefaultIfInCharge();
    m_activation.activation.temporaryOverride = TemporaryOverride {preset.id, preset.name, std::move(expiry)};
    m_activation.needsBaselineReconciliation = true;
    evaluateActivation();
}

// Does nothing while a rule or override is in charge, because the current modes are then not the
// user's. Unlike the recording in evaluateActivation(), it overwrites an older baseline. The
// preset and the custom modes exclude each other, so setting one clears the other.
void FanController::recordManualDefaultIfInCharge()
{
    if (!m_activation.appliedActivationSource.isManualDefault())
        return;
    if (const auto& active = m_presets.activePresetID.peek()) {
        m_activation.activation.defaultPresetID = *active;
        m_activation.defaultCustomModes.reset();
    } else {
        m_activation.activation.defaultPresetID.reset();
        m_activation.defaultCustomModes = m_modes.peek();
    }
}

void FanController::cancelTemporaryOverride()
{
    if (m_reset.resettingDefaults || !m_activation.activation.temporaryOverride)
        return;
    m_activation.activation.temporaryOverride.reset();
    // With the override gone, the engine picks the next source; if that is the manual default, the
    // recorded baseline is restored.
    evaluateActivation();
}

// Without an ID, the schedule shown as in charge is paused; with one, that rule's occurrence
// running now, whether or not it is in charge. If there is no such occurrence, nothing changes.
void FanController::pauseCurrentScheduleOccurrence(const std::optional<Uuid>& ruleID)
{
    if (m_reset.resettingDefaults)
        return;
    std::optional<std::pair<Uuid, WallTime>> paused;
    if (!ruleID) {
        if (const auto* running = std::get_if<ActivationSource::WeeklySchedule>(&m_activation.activationSource.peek().value))
            paused.emplace(running->ruleID, running->endsAt);
    } else {
        for (const auto& rule : m_settings.weeklySchedules.peek()) {
            if (rule.id != *ruleID)
                continue;
            if (const auto occurrence = rule.activeOccurrence(m_clock.wallNow(), m_calendar))
                paused.emplace(occurrence->ruleID, occurrence->endsAt);
            break;
        }
    }
    if (!paused)
        return;
    // Stored with the occurrence's end and keyed by rule, so a rule has at most one pause and a
    // new one replaces it. The rule is dropped from the suppressed occurrences, leaving it in just
    // one of the two maps.
    m_activation.activation.pausedScheduleOccurrences[paused->first] = paused->second;
    m_activation.activation.suppressedScheduleOccurrences.erase(paused->first);
    persistScheduleOverrides();
    m_activation.needsBaselineReconciliation = true;
    evaluateActivation();
}

// Lifts pauses and suppressions alike, for one rule or, without an ID, for all. An ID that has
// neither is harmless, as erasing a missing key does nothing.
void FanController::resumeScheduleOccurrences(const std::optional<Uuid>& ruleID)
{
    if (m_reset.resettingDefaults)
        return;
    ActivationController& activation = m_activation.activation;
    if (!ruleID) {
        activation.pausedScheduleOccurrences.clear();
        activation.suppressedScheduleOccurrences.clear();
    } else {
        activation.pausedScheduleOccurrences.erase(*ruleID);
        activation.suppressedScheduleOccurrences.erase(*ruleID);
    }
    persistScheduleOverrides();
    m_activation.needsBaselineReconciliation = true;
    evaluateActivation();
}

// Brings the engine, the saved overrides and the published state back to the manual default
// together, but doesn't evaluate; that is left to the caller. Passing true makes the next
// evaluation compare the fans with the baseline instead of returning early.
void FanController::restartRulesFromManualDefault(bool reconcileBaseline)
{
    m_activation.activation.reset();
    persistScheduleOverrides();
    m_activation.temporaryOverride.set(std::nullopt);
    m_activation.pausedSchedules.set({});
    m_activation.pendingActivationSource.set(std::nullopt);
    m_activation.activationSource.set(ActivationSource::manualDefault());
    m_activation.appliedActivationSource = ActivationSource::manualDefault();
    m_activation.needsBaselineReconciliation = reconcileBaseline;
}

// Runs on every evaluation that reaches the engine, so it compares with the last saved value and
// writes only on a change. When nothing is paused or suppressed, the setting is cleared rather
// than stored as an empty record.
void FanController::persistScheduleOverrides()
{
    const ActivationController::PersistedScheduleOverrides current = m_activation.activation.persistedScheduleOverrides();
    if (m_activation.lastPersistedScheduleOverrides == current)
        return;
    m_activation.lastPersistedScheduleOverrides = current;
    if (current.paused.empty() && current.suppressed.empty())
        m_defaults.set(std::nullopt, settingsKey::scheduleOverrides);
    else
        storeJsonSetting(m_defaults, settingsKey::scheduleOverrides, current);
}

void FanController::copyPowerSourceRule(bool fromAC)
{
    // Works on a copy and hands it to setPowerSourceRules(), so the change takes the same path as
    // any other edit. With fromAC the battery preset becomes the mains one, otherwise the reverse;
    // an unset preset is copied as well.
    PowerSourceRules rules = m_settings.powerSourceRules.peek();
    if (fromAC)
        rules.batteryPresetID = rules.acPresetID;
    else
        rules.acPresetID = rules.batteryPresetID;
    setPowerSourceRules(std::move(rules));
}

} // namespace tavelin
