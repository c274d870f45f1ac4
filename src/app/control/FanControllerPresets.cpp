// Presets: applying one by kind, the queries views highlight with, and editing the user's library.
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/control/PresetDecisions.h"

#include <algorithm>

namespace tavelin {

// Returns a shared snapshot with the built-ins first and the custom presets after them. It is
// built again when none is cached or when the chassis sensor answer has changed, because that
// answer is an input to Preset::builtIns. A caller that holds the pointer keeps its own list even
// after a rebuild replaces the cached one.
std::shared_ptr<const std::vector<Preset>> FanController::presetList() const
{
    const auto& custom = m_presets.customPresets.get();
    const bool chassis = hasChassisSensors();
    if (!m_presets.all || m_presets.allWithChassis != chassis) {
        auto presets = std::make_shared<std::vector<Preset>>(Preset::builtIns(chassis));
        presets->insert(presets->end(), custom.begin(), custom.end());
        m_presets.all = std::move(presets);
        m_presets.allWithChassis = chassis;
    }
    return m_presets.all;
}

// The reference outlives the temporary pointer because m_presets.all still owns the list. It is
// good only until that cache is replaced, so do not hold it across a library change; findPreset
// hands out a copy instead.
const std::vector<Preset>& FanController::allPresets() const
{
    return *presetList();
}

std::set<Uuid> FanController::availablePresetIDs() const
{
    std::set<Uuid> ids;
    for (const Preset& preset : allPresets())
        ids.insert(preset.id);
    return ids;
}

std::optional<Preset> FanController::findPreset(const Uuid& id) const
{
    for (const Preset& preset : allPresets())
        if (preset.id == id)
            return preset;
    return std::nullopt;
}

void FanController::apply(const Preset& preset, bool userInitiated)
{
    // While a factory reset waits for its hand-back, a new preset would take fans away from it, so
    // the call is dropped until the flag is cleared.
    if (m_reset.resettingDefaults)
        return;
    // Automatic skips this check, since it only gives fans back; the other kinds need working fan
    // control.
    if (preset.kind != Preset::Kind::automatic && refusedWithoutFanControl())
        return;
    m_launch.controlSuspended = false;
    // Only a user's choice moves the manual baseline and gets persisted further down. A preset
    // applied without it changes the running modes and leaves both alone.
    if (userInitiated) {
        m_activation.defaultCustomModes.reset();
        takeManualBaseline(preset.id);
    }

    m_control.forgetPresetApplied();

    // A built-in without a profile has nothing to drive the fans with, so it takes the same path
    // as automatic.
    const bool handsEveryFanBack =
        preset.kind == Preset::Kind::automatic || (preset.kind == Preset::Kind::builtIn && !preset.profile);
    if (handsEveryFanBack) {
        m_modes.set({});
        sendAutoAllConfirmation();
    } else if (preset.kind == Preset::Kind::custom) {
        const std::map<FanId, FanMode> modes = acceptedModes(preset.modes);
        m_modes.set(modes);
        // The loop walks a copy, so it does not depend on m_live.fans staying unchanged while
        // commands are sent.
        const std::vector<Fan> fans = m_live.fans;
        for (const Fan& fan : fans) {
            const auto found = modes.find(fan.id);
            // A fan the preset leaves out counts as automatic. If control was attempted on it, or
            // it reads as forced, it is also marked as waiting for confirmation. With modes for
            // fan 0 only, a forced fan 1 is marked and sent back, while fan 0 loses any old mark.
            if (found == modes.end() || found->second.isAuto()) {
                if (m_commands.attemptedForcedFans.count(fan.id) || fan.isForced)
                    m_commands.needsAutoConfirmation.insert(fan.id);
                sendAutoConfirmation(fan.id);
            } else {
                m_commands.needsAutoConfirmation.erase(fan.id);
            }
        }
    } else {
        m_modes.set(acceptedModes(targetModes(preset, m_live.fans)));
        m_commands.needsAutoConfirmation.clear();
    }

    // The modes and the active ID are both in place before persistModes runs, so it never sees the
    // new modes under the old preset.
    m_presets.activePresetID.set(preset.id);
    if (userInitiated)
        persistModes();
    if (handsEveryFanBack)
        updateMenuBarText();
    else
        applyModes();
}

bool FanController::canApply(const Preset& preset) const
{
    return preset.kind == Preset::Kind::automatic || canApplyCustomPreset();
}

bool FanController::canApplyCustomPreset() const
{
    return !m_display.controlSupport.get().explanation() && std::holds_alternative<HelperStateConnected>(m_helper.state.get());
}

// The current modes are compared along with the ID, so both take part in the highlight.
bool FanController::isActive(const Preset& preset) const
{
    return isPresetActive(preset, m_presets.activePresetID.get(), m_modes.get());
}

std::string FanController::activePresetName() const
{
    return tavelin::activePresetName(allPresets(), m_presets.activePresetID.get(), m_modes.get());
}

// Updates the custom preset with this ID, or creates one. An ID that is not in the library is not
// reused: the new preset gets a random one, so callers must take the ID from the returned value.
Preset FanController::savePreset(std::optional<Uuid> id, std::string name, std::map<FanId, FanMode> modes, bool reapplyIfActive)
{
    modes = acceptedModes(std::move(modes));
    const auto& library = m_presets.customPresets.peek();
    const auto existing = id ? std::find_if(library.begin(), library.end(), [&](const Preset& p) { return p.id == *id; })
                             : library.end();
    if (existing != library.end()) {
        // An index is kept rather than the iterator, because it still points at the entry after
        // each modify call.
        const std::size_t position = static_cast<std::size_t>(existing - library.begin());
        m_presets.customPresets.modify([&](auto& presets) { presets[position].name = std::move(name); });
        m_presets.customPresets.modify([&](auto& presets) { presets[position].modes = std::move(modes); });
        persistPresets();
        const Preset updated = m_presets.customPresets.peek()[position];
        if (reapplyIfActive && m_presets.activePresetID.peek() == updated.id) {
            // If the preset runs as the manual default, it is applied again as a user choice. If
            // something else put it in place, a direct apply would overwrite the manual baseline,
            // so the activation logic is asked to reconcile instead.
            if (m_activation.appliedActivationSource.isManualDefault()) {
                apply(updated, true);
            } else {
                m_activation.needsBaselineReconciliation = true;
                evaluateActivation();
            }
        }
        return updated;
    }
    Preset created;
    created.id = Uuid::random();
    created.name = std::move(name);
    created.kind = Preset::Kind::custom;
    created.modes = std::move(modes);
    m_presets.customPresets.modify([&](auto& presets) { presets.push_back(created); });
    persistPresets();
    return created;
}

Preset FanController::duplicatePreset(const Preset& preset)
{
    const std::string name = duplicateName(preset.name, allPresets());
    // Passing no ID makes savePreset create an entry, so the reapply flag plays no part here.
    return savePreset(std::nullopt, name, duplicatedModes(preset, name, m_live.fans), true);
}

void FanController::deletePreset(const Preset& preset)
{
    if (preset.kind != Preset::Kind::custom)
        return;
    // The argument may refer to the very library entry erased below, so the ID is copied first and
    // used from here on.
    const Uuid id = preset.id;
    m_presets.customPresets.modify([&](auto& presets) {
        presets.erase(std::remove_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.id == id; }), presets.end());
    });
    if (m_presets.activePresetID.peek() == id)
        m_presets.activePresetID.set(std::nullopt);

    for (auto slot : {&PowerSourceRules::acPresetID, &PowerSourceRules::batteryPresetID, &PowerSourceRules::lowBatteryPresetID}) {
        // The rules are read afresh for each slot. If the preset serves both AC and battery, the
        // second pass starts from rules whose AC slot is already empty, so saving it does not
        // bring the first reference back.
        if (m_settings.powerSourceRules.peek().*slot == id) {
            PowerSourceRules rules = m_settings.powerSourceRules.peek();
            (rules.*slot).reset();
            setPowerSourceRules(std::move(rules));
        }
    }
    PopoverConfig popover = m_settings.popoverConfig.peek();
    popover.hiddenPresetIDs.erase(id);
    setPopoverConfig(std::move(popover));

    // The library entry is already gone here, so an activation check started by these setters
    // works on a custom list without the preset.
    auto triggers = m_settings.appTriggers.peek();
    std::erase_if(triggers, [&](const AppTriggerRule& rule) { return rule.presetID == id; });
    setAppTriggers(std::move(triggers));
    auto schedules = m_settings.weeklySchedules.peek();
    std::erase_if(schedules, [&](const WeeklyScheduleRule& rule) { return rule.presetID == id; });
    setWeeklySchedules(std::move(schedules));
    auto shortcuts = m_settings.globalShortcuts.peek();
    std::erase_if(shortcuts, [&](const GlobalShortcutBinding& binding) { return binding.action == ShortcutAction::applyPreset(id); });
    setGlobalShortcuts(std::move(shortcuts));

    if (const auto& running = m_activation.temporaryOverride.peek(); running && running->presetID == id)
        cancelTemporaryOverride();
    persistPresets();
}

void FanController::persistPresets()
{
    // Bindings can name presets by ID, so a library change also syncs the shortcuts, unless there
    // are none.
    storeJsonSetting(m_defaults, settingsKey::presets, m_presets.customPresets.peek());
    if (!m_settings.globalShortcuts.peek().empty())
        syncGlobalShortcuts();
}

} // namespace tavelin
