/*
 * Holds the preset editor's logic as functions over a plain state value, with savePresetEditor as
 * the one step that changes the controller. openPresetEditor builds the drafts, reduce applies one
 * user action at a time, and makePresetEditor derives what is displayed. Validation, display and
 * saving all ask allFansScope which drafts count, so what is checked is also what is stored. On
 * saving, the drafts become modes, the preset is stored, its menu visibility is recorded under the
 * returned id, and only then may it be applied.
 */
#include "ui/editors/PresetEditorModel.h"

#include <algorithm>

#include "app/control/FanController.h"
#include "app/model/CoolingProfile.h"

namespace tavelin {

namespace {

// With fewer than two fans the shared draft is in force whatever the flag says, since no scope
// choice is offered then.
bool allFansScope(const std::vector<Fan>& fans, const PresetEditorState& state)
{
    return state.sameForAll || fans.size() < 2;
}

// The index of the fan the per-fan scope shows, kept on a listed fan.
std::size_t shownFan(const std::vector<Fan>& fans, const PresetEditorState& state)
{
    // Testing for an empty list first keeps size() - 1 from wrapping around. With two fans, a
    // selection of 4 shows index 1 and a negative one shows index 0.
    if (fans.empty() || state.selectedFan < 0)
        return 0;
    return std::min(static_cast<std::size_t>(state.selectedFan), fans.size() - 1);
}

// Null when the fan list is longer than the drafts. Display and saving then fall back to the
// shared draft, and validation finds no problem for that fan.
const ModeDraft* perFanDraft(const PresetEditorState& state, std::size_t index)
{
    return index < state.perFan.size() ? &state.perFan[index] : nullptr;
}

std::optional<std::string> profileProblem(const ModeDraft* draft)
{
    if (draft && draft->kind == ModeDraft::Kind::profile)
        return draft->profile.validationError();
    return std::nullopt;
}

} // namespace

std::string PresetEditorRequest::id() const
{
    return existing ? existing->id.string() : std::string("new");
}

PresetEditorState openPresetEditor(const std::vector<Fan>& fans,
                                   const std::optional<Preset>& existing,
                                   const std::map<FanId, FanMode>& currentModes,
                                   const std::string& defaultSensorID)
{
    const std::map<FanId, FanMode>& source = existing ? existing->modes : currentModes;
    std::vector<FanMode> modes;
    modes.reserve(fans.size());
    for (const Fan& fan : fans) {
        const auto found = source.find(fan.id);
        // Kept in step with fans, so modes[i] belongs to fans[i]; a fan absent from the source
        // gets a default mode.
        modes.push_back(found != source.end() ? found->second : FanMode{});
    }

    PresetEditorState state;
    state.name = existing ? existing->name : std::string();
    for (std::size_t i = 0; i < fans.size(); ++i)
        state.perFan.emplace_back(modes[i], fans[i], defaultSensorID);
    if (!state.perFan.empty())
        state.shared = state.perFan.front();
    else
        state.shared = ModeDraft(FanMode{}, Fan{0, "", 0, 1, 0, 0, false}, defaultSensorID);
    // The draft already holds a fresh "Custom" copy of Balanced for its profile kind.
    if (!existing && state.shared.kind == ModeDraft::Kind::automatic)
        state.shared.kind = ModeDraft::Kind::profile;
    // Must follow the change of the shared draft above, or automatic drafts would be replaced by
    // another automatic one. If the first fan has a fixed speed and the second is automatic, the
    // second starts as a copy of the first's fixed draft.
    if (!existing)
        for (ModeDraft& draft : state.perFan)
            if (draft.kind == ModeDraft::Kind::automatic)
                draft = state.shared;
    // Compares the modes as read, so the replacement of automatic drafts has no say in the scope.
    // With no fans all_of is true without calling the lambda, and front() is never reached on an
    // empty vector.
    state.sameForAll =
        std::all_of(modes.begin(), modes.end(), [&](const FanMode& mode) { return mode == modes.front(); });
    return state;
}

bool presetShownInMenu(const std::optional<Preset>& existing, const PopoverConfig& popover)
{
    if (!existing || existing->id == Preset::automatic().id)
        return true;
    return !popover.hiddenPresetIDs.count(existing->id);
}

PresetEditorState reduce(PresetEditorState state, const PresetEditorAction& action)
{
    using namespace presetEditorAction;
    // Tests the sign before the cast, since a negative index would turn into a huge unsigned one.
    // SelectFan and EditFan with an index that fails leave the state as it was.
    const auto isFan = [&state](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < state.perFan.size();
    };
    if (const auto* name = std::get_if<SetName>(&action))
        state.name = name->name;
    else if (const auto* scope = std::get_if<SetSameForAll>(&action))
        state.sameForAll = scope->on;
    else if (const auto* select = std::get_if<SelectFan>(&action)) {
        if (isFan(select->index))
            state.selectedFan = select->index;
    } else if (const auto* menu = std::get_if<SetShowInMenu>(&action))
        state.showInMenu = menu->on;
    else if (const auto* shared = std::get_if<EditShared>(&action))
        state.shared = reduce(std::move(state.shared), shared->edit);
    else if (const auto* fan = std::get_if<EditFan>(&action)) {
        if (isFan(fan->index)) {
            ModeDraft& draft = state.perFan[static_cast<std::size_t>(fan->index)];
            // The draft is moved out and assigned back, so its contents carry through the edit
            // without a copy, and the other fans' drafts stay untouched.
            draft = reduce(std::move(draft), fan->edit);
        }
    } else if (std::holds_alternative<CopySharedToAll>(action))
        std::fill(state.perFan.begin(), state.perFan.end(), state.shared);
    return state;
}

std::string trimmedPresetName(std::string_view name)
{
    const auto first = name.find_first_not_of(" \t");
    // A blank name has no first character to keep, so it ends here before the length is computed
    // from npos.
    if (first == std::string_view::npos)
        return {};
    const auto last = name.find_last_not_of(" \t");
    // For two spaces, "Quiet" and a tab, first is 2 and last is 6, which gives a length of 5.
    return std::string(name.substr(first, last - first + 1));
}

std::optional<std::string> presetDraftValidationError(const std::vector<Fan>& fans, const PresetEditorState& state)
{
    // Without fans the shared draft is a placeholder, so it must not block renaming a preset.
    if (fans.empty())
        return std::nullopt;
    if (allFansScope(fans, state))
        return profileProblem(&state.shared);
    for (std::size_t i = 0; i < fans.size(); ++i)
        if (auto problem = profileProblem(perFanDraft(state, i)))
            return fans[i].name + ": " + *problem;
    return std::nullopt;
}

PresetEditorModel makePresetEditor(const std::vector<Fan>& fans,
                                   const std::optional<Preset>& existing,
                                   const PresetEditorState& state,
                                   const PresetEditorLive& live)
{
    PresetEditorModel model;
    model.title = existing ? presetEditorText::editTitle : presetEditorText::newTitle;
    model.showsScope = fans.size() >= 2;
    model.perFanScope = !allFansScope(fans, state);
    for (const Fan& fan : fans)
        model.fanNames.push_back(fan.name);
    const std::size_t selected = shownFan(fans, state);
    model.selectedFan = static_cast<int>(selected);
    model.showsNoFans = fans.empty();
    // With no fans the editor's fan and draft keep their defaults, and fans.front() is not called
    // on an empty list.
    if (!fans.empty()) {
        model.editorFan = model.perFanScope ? fans[selected] : fans.front();
        const ModeDraft* own = perFanDraft(state, selected);
        model.editorDraft = model.perFanScope && own ? *own : state.shared;
    }
    model.name = state.name;
    model.showInMenu = state.showInMenu;
    model.showsDelete = existing.has_value();
    model.problem = presetDraftValidationError(fans, state);
    // A name made only of spaces and tabs trims to nothing and disables saving, and with it
    // applying.
    model.saveEnabled = !trimmedPresetName(state.name).empty() && !model.problem;
    model.applyTitle =
        existing && live.existingIsActive ? presetEditorText::saveAndUpdate : presetEditorText::saveAndApply;
    model.applyEnabled = model.saveEnabled && live.canApplyCustomPreset;
    return model;
}

std::map<FanId, FanMode>
presetModesToSave(const std::vector<Fan>& fans, const std::optional<Preset>& existing, const PresetEditorState& state)
{
    // Starting from the stored modes means that with no fans the loop does nothing and they are
    // returned unchanged.
    std::map<FanId, FanMode> modes = existing ? existing->modes : std::map<FanId, FanMode>{};
    const bool shared = allFansScope(fans, state);
    for (std::size_t i = 0; i < fans.size(); ++i) {
        const ModeDraft* own = perFanDraft(state, i);
        const ModeDraft& draft = shared || !own ? state.shared : *own;
        modes[fans[i].id] = draft.mode(fans[i]);
    }
    return modes;
}

PresetApplyStep presetApplyStep(bool isNew, bool wasActive, const ActivationSource& appliedSource)
{
    // A preset in force through any source other than the manual default is left to the rules; the
    // other cases apply directly.
    if (isNew || !wasActive || appliedSource == ActivationSource::manualDefault())
        return PresetApplyStep::apply;
    return PresetApplyStep::reevaluateRules;
}

Preset savePresetEditor(FanController& controller,
                        const std::vector<Fan>& fans,
                        const std::optional<Preset>& existing,
                        const PresetEditorState& state,
                        bool apply)
{
    // Asked before saving: the saved preset may carry another identifier (a built-in's copy).
    const bool wasActive = existing && controller.isActive(*existing);
    const Preset saved =
        controller.savePreset(existing ? std::optional<Uuid>(existing->id) : std::nullopt,
                              trimmedPresetName(state.name), presetModesToSave(fans, existing, state), false);

    // Edited as a copy after the save, because the returned id may be new. Erasing an absent id or
    // inserting a present one changes nothing, so the comparison below skips the write when
    // visibility is as before.
    PopoverConfig popover = controller.popoverConfig();
    if (state.showInMenu)
        popover.hiddenPresetIDs.erase(saved.id);
    else
        popover.hiddenPresetIDs.insert(saved.id);
    if (popover != controller.popoverConfig())
        controller.setPopoverConfig(std::move(popover));

    if (!apply)
        return saved;
    // Pairs the activity noted before the save with the activation source read after it.
    switch (presetApplyStep(!existing, wasActive, controller.appliedActivationSource())) {
    case PresetApplyStep::apply:
        controller.apply(saved, true);
        break;
    case PresetApplyStep::reevaluateRules:
        // Set before the evaluation, which would otherwise see an unchanged choice and have no
        // request to apply the edited modes again.
        controller.setNeedsBaselineReconciliation(true);
        controller.evaluateActivation();
        break;
    }
    return saved;
}

} // namespace tavelin
