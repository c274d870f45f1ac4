/*
 * Turns the sheet's draft and the live fan readings into what the sheet shows and into the mode
 * each fan is to get. An edit passes through reduce, which returns the new state;
 * makeFanControlSheet derives the texts and the Apply rule from it, and fanControlTargets builds
 * the map to apply. Both ask the same question for "all fans", more than one live fan and
 * applyToAll set, and must stay in step, or the title would promise something other than what is
 * applied.
 */
#include "ui/editors/FanControlSheetModel.h"

namespace tavelin {

FanControlSheetState reduce(FanControlSheetState state, const FanControlSheetAction& action)
{
    if (const auto* edit = std::get_if<ModeDraftEdit>(&action))
        state.draft = reduce(std::move(state.draft), *edit);
    else
        state.applyToAll = std::get<SetApplyToAll>(action).on;
    return state;
}

FanControlSheetModel makeFanControlSheet(const Fan& fan, const FanControlSheetState& state, const FanControlSheetLive& live)
{
    FanControlSheetModel model;
    const std::vector<Fan>& liveFans = live.editor.liveFans;
    const Fan& shown = liveFan(fan, liveFans);
    model.editorFan = shown;
    model.showsApplyTo = liveFans.size() > 1;
    model.allFans = model.showsApplyTo && state.applyToAll;
    model.fanSegment = shown.name;
    model.title = model.allFans ? std::string(fanControlText::allFansTitle) : shown.name + " — Control";
    model.subtitle = "Measured: " + wholeRPM(shown.currentRPM) + " rpm · range " + wholeRPM(shown.minRPM) + "–" +
                     wholeRPM(shown.maxRPM) + " rpm";
    model.applyTitle = model.allFans ? std::string(fanControlText::applyToAll) : "Apply to " + fan.name;
    const ModeDraft& draft = state.draft;
    if (draft.kind == ModeDraft::Kind::profile) {
        if (const auto problem = draft.profile.validationError())
            model.status = FanControlStatus {*problem, "exclamationmark.triangle.fill"};
    }
    // A profile problem comes first and is not overwritten by the helper message. Automatic passes
    // without the helper, so a fan can be handed back even when it is not connected.
    if (!model.status && draft.kind != ModeDraft::Kind::automatic && !live.helperConnected)
        model.status = FanControlStatus {fanControlText::needsHelper, "exclamationmark.shield"};
    model.applyEnabled = !model.status;
    return model;
}

std::map<FanId, FanMode> fanControlTargets(const Fan& fan, const FanControlSheetState& state,
                                           const std::vector<Fan>& liveFans)
{
    std::map<FanId, FanMode> modes;
    if (liveFans.size() > 1 && state.applyToAll) {
        // The draft is converted once per fan, against that fan's own range. Should two entries
        // share an id, emplace keeps the first.
        for (const Fan& target : liveFans)
            modes.emplace(target.id, state.draft.mode(target));
    } else {
        modes.emplace(fan.id, state.draft.mode(fan));
    }
    return modes;
}

ModeDraft openingDraft(const Fan& fan, const std::map<FanId, FanMode>& modes, const std::string& defaultSensorID)
{
    const auto stored = modes.find(fan.id);
    return ModeDraft(stored == modes.end() ? FanMode(FanMode::Auto {}) : stored->second, fan, defaultSensorID);
}

} // namespace tavelin
