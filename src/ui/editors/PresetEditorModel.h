#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/automation/ActivationSource.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/PopoverConfig.h"
#include "app/model/Preset.h"
#include "ui/editors/FanModeEditorModel.h"
#include "ui/editors/ModeDraft.h"

namespace tavelin {

class FanController;

// The preset editor sheet's draft, its rules and what it shows. Qt-free: PresetEditorSheet draws
// the model; savePresetEditor() makes the controller calls of "Save" and "Save & Apply".
//
// A preset holds one mode per fan. The editor keeps one shared draft (the "All fans" scope) and one
// per listed fan (the "Per fan" scope), each for the life of the sheet, so what was typed for a kind
// survives switching the kind, the fan or the scope. They are independent, and only "Copy All-Fan
// Draft" copies the shared one over the others. Only the drafts of the scope in force are saved
// and validated; each is turned into a mode for each fan's own range only when saved.

// What the preset bar asks the editor for: a new preset, or the one to edit. Its identity is
// "new", or the edited preset's identifier as a standard UUID string.
struct PresetEditorRequest
{
    std::optional<Preset> existing;

    static PresetEditorRequest makeNew() { return {}; }
    static PresetEditorRequest edit(Preset preset) { return {std::move(preset)}; }
    std::string id() const;
    bool operator==(const PresetEditorRequest&) const = default;
};

// The user's edits.
struct PresetEditorState
{
    std::string name;
    // "All fans" (true) or "Per fan".
    bool sameForAll = true;
    // With no fans, a placeholder that is never saved.
    ModeDraft shared{FanMode{}, Fan{0, "", 0, 1, 0, 0, false}, ""};
    // One per listed fan, in the same order.
    std::vector<ModeDraft> perFan;
    // The fan the per-fan scope shows, as an index into the listed fans.
    int selectedFan = 0;
    bool showInMenu = true;
    bool operator==(const PresetEditorState&) const = default;
};

// The state the sheet opens with: one draft per fan, built for that fan from the edited preset's
// mode, else from `currentModes` (automatic where a fan has none), with `defaultSensorID` for the
// kinds that read a sensor; the shared draft is the first fan's. A new preset never starts
// automatic: an automatic shared draft becomes a "Custom" copy of the Balanced profile, and every
// automatic per-fan draft takes the shared one. The scope is "All fans" when the listed fans'
// modes are all alike.
PresetEditorState openPresetEditor(const std::vector<Fan>& fans,
                                   const std::optional<Preset>& existing,
                                   const std::map<FanId, FanMode>& currentModes,
                                   const std::string& defaultSensorID = {});

// The popover toggle of an edited preset, read once when the sheet is first shown: Automatic is
// always listed, any other preset unless the popover hides it. A new preset is listed.
bool presetShownInMenu(const std::optional<Preset>& existing, const PopoverConfig& popover);

namespace presetEditorAction {
struct SetName
{
    std::string name;
    bool operator==(const SetName&) const = default;
};
struct SetSameForAll
{
    bool on;
    bool operator==(const SetSameForAll&) const = default;
};
struct SelectFan
{
    int index;
    bool operator==(const SelectFan&) const = default;
};
struct SetShowInMenu
{
    bool on;
    bool operator==(const SetShowInMenu&) const = default;
};
// An edit of the shared draft, from the mode editor.
struct EditShared
{
    ModeDraftEdit edit;
    bool operator==(const EditShared&) const = default;
};
// An edit of one fan's draft; an index that is not a listed fan's changes nothing.
struct EditFan
{
    int index;
    ModeDraftEdit edit;
    bool operator==(const EditFan&) const = default;
};
// "Copy All-Fan Draft": every per-fan mode becomes the shared one.
struct CopySharedToAll
{
    bool operator==(const CopySharedToAll&) const = default;
};
} // namespace presetEditorAction

using PresetEditorAction = std::variant<presetEditorAction::SetName,
                                        presetEditorAction::SetSameForAll,
                                        presetEditorAction::SelectFan,
                                        presetEditorAction::SetShowInMenu,
                                        presetEditorAction::EditShared,
                                        presetEditorAction::EditFan,
                                        presetEditorAction::CopySharedToAll>;
PresetEditorState reduce(PresetEditorState state, const PresetEditorAction& action);

// What the sheet shows of the running controller.
struct PresetEditorLive
{
    bool canApplyCustomPreset = false;
    // The edited preset is the one in force.
    bool existingIsActive = false;
    bool operator==(const PresetEditorLive&) const = default;
};

// The name as saved: spaces and tabs removed from both ends.
std::string trimmedPresetName(std::string_view name);

// The first problem of the drafts that would be saved in the scope in force: a profile draft's own
// validation message, after "<fan>: " in the per-fan scope. None with no fans.
std::optional<std::string> presetDraftValidationError(const std::vector<Fan>& fans, const PresetEditorState& state);

struct PresetEditorModel
{
    std::string title; // "New Preset" or "Edit Preset"
    // The "All fans" / "Per fan" choice, shown with two fans or more.
    bool showsScope = false;
    bool perFanScope = false;
    // The "Fan" picker's segments (the fans' names) in the per-fan scope.
    std::vector<std::string> fanNames;
    int selectedFan = 0;
    // No fans: the explanation instead of the mode editor.
    bool showsNoFans = false;
    // The mode editor's fan and draft: the shared draft on the first fan, or the selected fan's own.
    Fan editorFan;
    ModeDraft editorDraft{FanMode{}, Fan{}, ""};
    std::string name;
    bool showInMenu = true;
    bool showsDelete = false;
    std::optional<std::string> problem;
    bool saveEnabled = false;
    std::string applyTitle; // "Save & Apply" or "Save & Update Active"
    bool applyEnabled = false;
    bool operator==(const PresetEditorModel&) const = default;
};

PresetEditorModel makePresetEditor(const std::vector<Fan>& fans,
                                   const std::optional<Preset>& existing,
                                   const PresetEditorState& state,
                                   const PresetEditorLive& live);

// The modes "Save" stores: the edited preset's modes (so fans that are not listed keep theirs),
// overwritten for every listed fan by the shared draft or that fan's own, converted for that fan's
// range (a shared fixed speed is clamped to each fan's own limits, not to the first fan's).
std::map<FanId, FanMode>
presetModesToSave(const std::vector<Fan>& fans, const std::optional<Preset>& existing, const PresetEditorState& state);

// What "Save & Apply" does once the preset is saved. A new preset, or one that was not in force,
// is applied as the user's choice; so is one in force that the user chose. One in force because a
// rule or a temporary override chose it is left to the rules, which are asked again and told to
// re-apply their choice even though it has not changed.
enum class PresetApplyStep
{
    apply,
    reevaluateRules,
};
PresetApplyStep presetApplyStep(bool isNew, bool wasActive, const ActivationSource& appliedSource);

// "Save" (apply false) and "Save & Apply" / "Save & Update Active" (apply true): one savePreset
// call with the trimmed name and presetModesToSave(), the popover visibility recorded under the
// saved preset's identifier (a built-in saves as a new custom preset with a new one), then the
// apply step. The controller's refusals show in its lastError; the saved preset is returned.
Preset savePresetEditor(FanController& controller,
                        const std::vector<Fan>& fans,
                        const std::optional<Preset>& existing,
                        const PresetEditorState& state,
                        bool apply);

namespace presetEditorText {
inline constexpr const char* newTitle = "New Preset";
inline constexpr const char* editTitle = "Edit Preset";
inline constexpr const char* scopeTitle = "Fan scope";
inline constexpr const char* allFans = "All fans";
inline constexpr const char* perFan = "Per fan";
inline constexpr const char* fanTitle = "Fan";
inline constexpr const char* namePlaceholder = "Preset name (e.g. Quiet, Gaming)";
inline constexpr const char* noFans = "No fans detected on this Mac. You can still rename this preset or toggle its "
                                      "popover visibility; saved fan modes are preserved.";
inline constexpr const char* copyShared = "Copy All-Fan Draft";
inline constexpr const char* copySharedHelp = "Copy the All-fans settings to every fan";
inline constexpr const char* showInMenu = "Show in menu bar popover";
inline constexpr const char* remove = "Delete";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* save = "Save";
inline constexpr const char* saveAndApply = "Save & Apply";
inline constexpr const char* saveAndUpdate = "Save & Update Active";
} // namespace presetEditorText

} // namespace tavelin
