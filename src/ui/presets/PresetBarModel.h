#pragma once

#include "app/model/Preset.h"
#include "platform/runtime/Clock.h"
#include "ui/common/ActivationStatus.h"
#include "ui/style/Tint.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The preset bar's view model: the chips, what is choosing the active preset (as a capsule), the
// paused schedules, and the buttons that apply, time, edit or create presets. Qt-free; PresetBar
// draws it, the main window's binding observes it as one section.

// What the bar reads of the controller: what the activation capsules read, and `presets`, the
// full list the bar shows: the built-ins this Mac offers, then the user's own in their stored order.
struct PresetBarInput : ActivationStatusInput
{
    std::vector<Preset> presets;
    // The first preset of `presets` the controller holds active.
    std::optional<Uuid> activePresetID;
    bool canApplyCustomPreset = false;
    bool menuBarControlling = false;
    bool hasLiveFans = false;
    bool operator==(const PresetBarInput&) const = default;
};
PresetBarInput presetBarInput(const FanController& controller);

// One entry of a chip's context menu.
enum class ChipMenuItem
{
    applyTemporarily,
    divider,
    edit,
    duplicate,
    duplicateAndEdit,
    remove,
};

struct PresetChipModel
{
    Preset preset;
    std::string symbol;
    std::string help;
    bool active = false;
    bool canApply = false;
    std::vector<ChipMenuItem> menu;
    bool operator==(const PresetChipModel&) const = default;
};
PresetChipModel chipModel(const Preset& preset, bool active, bool canApply);

// What is choosing the active preset (a temporary override, an app trigger or a weekly schedule)
// and the paused schedules, in the bar's wording (ActivationStatus, shared with the popover).
using ActivationCapsuleModel = ActivationStatusRow;
using PausedSchedulesModel = PausedSchedulesRow;

struct PresetBarModel
{
    std::vector<PresetChipModel> chips;
    std::optional<ActivationCapsuleModel> capsule;
    std::optional<PausedSchedulesModel> paused;
    bool showsAutomatic = false;
    bool timedEnabled = false;
    std::vector<Preset> timedPresets;
    enum class EditButton
    {
        none,
        edit,
        duplicate,
    };
    EditButton editButton = EditButton::none;
    std::string editHelp;
    // The preset the pencil edits or the duplicate button copies.
    std::optional<Preset> editTarget;
    bool newEnabled = false;
    bool operator==(const PresetBarModel&) const = default;
};

// `now` gives an override its time left.
PresetBarModel makePresetBar(const PresetBarInput& input, WallTime now);

// The first preset of `list` for which `isActive` holds.
std::optional<Preset> activePreset(const std::vector<Preset>& list, const std::function<bool(const Preset&)>& isActive);
// The presets the "Timed" menu offers: all but Automatic, in order.
std::vector<Preset> timedMenuPresets(const std::vector<Preset>& list);

namespace presetBarText {
inline constexpr const char* automatic = "Automatic";
inline constexpr const char* automaticHelp = "Return all fans to macOS Automatic";
inline constexpr const char* timed = "Timed";
inline constexpr const char* timedHelp = "Apply a preset temporarily for a duration or until an app quits";
inline constexpr const char* newPreset = "New";
inline constexpr const char* newHelp = "Create a custom preset";
inline constexpr const char* applyTemporarily = "Apply Temporarily";
inline constexpr const char* edit = "Edit…";
inline constexpr const char* duplicate = "Duplicate…";
inline constexpr const char* duplicateAndEdit = "Duplicate & Edit…";
inline constexpr const char* remove = "Delete";
inline constexpr const char* resume = activationText::resume;
inline constexpr const char* resumeAll = activationText::resumeAll;
} // namespace presetBarText

} // namespace tavelin
