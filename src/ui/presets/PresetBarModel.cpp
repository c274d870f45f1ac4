#include "ui/presets/PresetBarModel.h"

#include "app/control/FanController.h"

#include <algorithm>

namespace tavelin {

PresetBarInput presetBarInput(const FanController& controller)
{
    PresetBarInput input;
    input.presets = Preset::builtIns(controller.hasChassisSensors());
    const auto& custom = controller.customPresets();
    input.presets.insert(input.presets.end(), custom.begin(), custom.end());
    if (const auto active = activePreset(input.presets, [&](const Preset& p) { return controller.isActive(p); }))
        input.activePresetID = active->id;
    input.canApplyCustomPreset = controller.canApplyCustomPreset();
    input.temporaryOverride = controller.temporaryOverride();
    input.activationSource = controller.activationSource();
    input.pendingActivationSource = controller.pendingActivationSource();
    input.hardwareControlReady = controller.isHardwareControlReady();
    input.pausedSchedules = controller.pausedSchedules();
    input.menuBarControlling = controller.menuBarControlling();
    input.hasLiveFans = !controller.liveFans().empty();
    return input;
}

std::optional<Preset> activePreset(const std::vector<Preset>& list, const std::function<bool(const Preset&)>& isActive)
{
    const auto found = std::find_if(list.begin(), list.end(), isActive);
    if (found == list.end())
        return std::nullopt;
    return *found;
}

std::vector<Preset> timedMenuPresets(const std::vector<Preset>& list)
{
    std::vector<Preset> timed;
    std::copy_if(list.begin(), list.end(), std::back_inserter(timed),
                 [](const Preset& preset) { return preset.kind != Preset::Kind::automatic; });
    return timed;
}

namespace {

std::string chipSymbol(const Preset& preset)
{
    switch (preset.kind) {
    case Preset::Kind::automatic:
        return "a.circle";
    case Preset::Kind::fullBlast:
        return "wind";
    case Preset::Kind::custom:
        return "chart.xyaxis.line";
    case Preset::Kind::builtIn:
        break;
    }
    if (preset.id == Preset::quiet().id)
        return "moon";
    if (preset.id == Preset::coolChassis().id)
        return "laptopcomputer";
    if (preset.id == Preset::performance().id)
        return "flame";
    return "gauge.medium";
}

std::optional<ActivationCapsuleModel> activationCapsule(const PresetBarInput& input, WallTime now)
{
    const ActivationSource& displayed =
        input.pendingActivationSource ? *input.pendingActivationSource : input.activationSource;
    const bool live = input.hardwareControlReady && !input.pendingActivationSource;
    ActivationCapsuleModel capsule;
    if (input.temporaryOverride) {
        const bool applied =
            live && std::holds_alternative<ActivationSource::TemporaryOverrideCase>(input.activationSource.value);
        const Tint colour = applied ? Tint::accent : Tint::orange;
        capsule.kind = ActivationCapsuleModel::Kind::temporaryOverride;
        capsule.symbol = "timer";
        capsule.iconTint = colour;
        capsule.tint = colour;
        capsule.title = applied ? input.temporaryOverride->presetName : "Pending: " + input.temporaryOverride->presetName;
        capsule.trailing = "· " + input.temporaryOverride->remainingText(now);
        capsule.actionSymbol = "xmark.circle.fill";
        capsule.actionHelp = "End temporary override and re-evaluate rules";
        capsule.actionAccessibleName = "End temporary override";
        return capsule;
    }
    if (const auto* app = std::get_if<ActivationSource::AppTrigger>(&displayed.value)) {
        capsule.kind = ActivationCapsuleModel::Kind::appTrigger;
        capsule.symbol = "app.badge.checkmark";
        capsule.iconTint = Tint::teal;
        capsule.tint = Tint::teal;
        capsule.textTint = Tint::teal;
        capsule.outlined = false;
        capsule.title = (live ? "App: " : "App (waiting): ") + app->ruleName;
        return capsule;
    }
    if (const auto* schedule = std::get_if<ActivationSource::WeeklySchedule>(&displayed.value)) {
        capsule.kind = ActivationCapsuleModel::Kind::schedule;
        capsule.symbol = "calendar.badge.clock";
        capsule.iconTint = live ? Tint::indigo : Tint::orange;
        capsule.tint = Tint::indigo;
        capsule.title = live ? schedule->ruleName : "Pending: " + schedule->ruleName;
        capsule.endsAt = schedule->endsAt;
        capsule.actionSymbol = "pause.circle.fill";
        capsule.actionHelp = "Pause only this occurrence of " + schedule->ruleName;
        capsule.actionAccessibleName = "Pause " + schedule->ruleName;
        capsule.ruleID = schedule->ruleID;
        return capsule;
    }
    return std::nullopt;
}

std::optional<PausedSchedulesModel> pausedSchedules(const std::vector<PausedScheduleInfo>& paused)
{
    if (paused.empty())
        return std::nullopt;
    PausedSchedulesModel model;
    if (paused.size() == 1) {
        const PausedScheduleInfo& entry = paused.front();
        model.label = entry.ruleName;
        model.help = "Resume " + entry.ruleName + " now";
        model.accessibleName = "Resume " + entry.ruleName;
        model.items.push_back({presetBarText::resume, entry.ruleID});
        return model;
    }
    model.asMenu = true;
    model.label = std::to_string(paused.size()) + " paused";
    model.help = "Resume paused schedules";
    for (const PausedScheduleInfo& entry : paused)
        model.items.push_back({"Resume " + entry.ruleName, entry.ruleID});
    model.items.push_back({presetBarText::resumeAll, std::nullopt});
    return model;
}

} // namespace

PresetChipModel chipModel(const Preset& preset, bool active, bool canApply)
{
    PresetChipModel chip;
    chip.preset = preset;
    chip.symbol = chipSymbol(preset);
    chip.active = active;
    chip.canApply = canApply;
    if (preset.kind == Preset::Kind::fullBlast)
        chip.help = "All fans at maximum speed";
    else if (active)
        chip.help = "Active preset";
    else
        chip.help = "Apply " + preset.name;
    if (preset.kind != Preset::Kind::automatic)
        chip.menu = {ChipMenuItem::applyTemporarily, ChipMenuItem::divider};
    if (preset.kind == Preset::Kind::builtIn)
        chip.menu.push_back(ChipMenuItem::duplicateAndEdit);
    if (preset.kind == Preset::Kind::custom)
        chip.menu.insert(chip.menu.end(), {ChipMenuItem::edit, ChipMenuItem::duplicate, ChipMenuItem::remove});
    return chip;
}

PresetBarModel makePresetBar(const PresetBarInput& input, WallTime now)
{
    PresetBarModel model;
    std::optional<Preset> active;
    for (const Preset& preset : input.presets) {
        const bool isActive = preset.id == input.activePresetID;
        if (isActive && !active)
            active = preset;
        const bool canApply = preset.kind == Preset::Kind::automatic || input.canApplyCustomPreset;
        model.chips.push_back(chipModel(preset, isActive, canApply));
    }
    model.capsule = activationCapsule(input, now);
    model.paused = pausedSchedules(input.pausedSchedules);
    model.showsAutomatic = input.menuBarControlling;
    model.timedEnabled = input.canApplyCustomPreset;
    model.timedPresets = timedMenuPresets(input.presets);
    if (active && active->kind == Preset::Kind::custom) {
        model.editButton = PresetBarModel::EditButton::edit;
        model.editHelp = "Edit " + active->name;
        model.editTarget = active;
    } else if (active && active->kind == Preset::Kind::builtIn) {
        model.editButton = PresetBarModel::EditButton::duplicate;
        model.editHelp = "Duplicate & customize " + active->name;
        model.editTarget = active;
    }
    model.newEnabled = input.hasLiveFans;
    return model;
}

} // namespace tavelin
