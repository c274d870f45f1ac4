/*
 * Works out what the preset bar shows, without touching a widget. presetBarInput() takes a
 * snapshot of the controller, and makePresetBar() turns that snapshot and a given time into the
 * model. Keeping the two apart lets one snapshot be drawn again at a later time. The helpers
 * between them pick the active preset, the presets for the timed menu, and each chip's symbol,
 * help and menu.
 */
#include "ui/presets/PresetBarModel.h"

#include "app/control/FanController.h"

#include <algorithm>

namespace tavelin {

PresetBarInput presetBarInput(const FanController& controller)
{
    PresetBarInput input;
    // This order is the chip order: built-ins first, then the user's presets as the controller
    // lists them. activePreset() searches the same list, so on several matches a built-in wins
    // over a custom one.
    input.presets = Preset::builtIns(controller.hasChassisSensors());
    const auto& custom = controller.customPresets();
    input.presets.insert(input.presets.end(), custom.begin(), custom.end());
    if (const auto active = activePreset(input.presets, [&](const Preset& p) { return controller.isActive(p); }))
        input.activePresetID = active->id;
    // Assigns just the base-class part of the input, so the fields PresetBarInput declares itself
    // keep their values.
    static_cast<ActivationStatusInput&>(input) = activationStatusInput(controller);
    input.canApplyCustomPreset = controller.canApplyCustomPreset();
    input.menuBarControlling = controller.menuBarControlling();
    input.hasLiveFans = !controller.liveFans().empty();
    return input;
}

// Returns a copy of the first match in list order, so the result does not depend on the list
// staying alive. An empty list or no match gives none.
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

// The kind settles the symbol except for built-ins, which leave the switch and are told apart by
// id. A built-in with no symbol of its own falls through to the gauge.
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

} // namespace

PresetChipModel chipModel(const Preset& preset, bool active, bool canApply)
{
    PresetChipModel chip;
    chip.preset = preset;
    chip.symbol = chipSymbol(preset);
    chip.active = active;
    chip.canApply = canApply;
    // Full blast is tested before `active`, so its chip keeps the maximum-speed text even while it
    // is the active preset.
    if (preset.kind == Preset::Kind::fullBlast)
        chip.help = "All fans at maximum speed";
    else if (active)
        chip.help = "Active preset";
    else
        chip.help = "Apply " + preset.name;
    // The menu is put together by kind. Automatic gets no items; a built-in gets apply
    // temporarily, a divider, then duplicate and edit; a custom preset gets the same first two,
    // then edit, duplicate and remove.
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
        // Automatic stays applicable even when custom presets cannot be applied, so the user can
        // still hand the fans back. Every other kind, built-ins included, follows
        // canApplyCustomPreset.
        const bool canApply = preset.kind == Preset::Kind::automatic || input.canApplyCustomPreset;
        model.chips.push_back(chipModel(preset, isActive, canApply));
    }
    ActivationStatus status = ActivationStatus::build(input, now, ActivationWording::presetBar);
    model.capsule = std::move(status.status);
    model.paused = std::move(status.paused);
    model.showsAutomatic = input.menuBarControlling;
    model.timedEnabled = input.canApplyCustomPreset;
    model.timedPresets = timedMenuPresets(input.presets);
    // A custom preset can be edited in place, while a built-in is offered as a copy to customize.
    // For automatic, full blast or no active preset, the three edit fields keep their defaults.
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
