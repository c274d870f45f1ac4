/*
 * Tests the preset editor's logic without any widgets. openPresetEditor builds a state from the
 * fans, an optional stored preset and the current modes; reduce takes a state and an action and
 * gives the next state. From that state makePresetEditor derives what to show and
 * presetModesToSave the modes to store, so most tests are a chain of edits followed by a look at
 * one of the two. The fixture at the end runs savePresetEditor against a FanController and checks
 * what was stored, hidden and applied, after settling where a mode has to reach the fans.
 */
#include "ui/editors/PresetEditorModel.h"

#include <gtest/gtest.h>

#include "app/automation/AppTriggerRule.h"
#include "app/control/FanController.h"
#include "fakes/TestFixtureController.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace presetEditorAction;

// A default-constructed FanMode is the automatic mode in the expectations below.
const FanMode automatic;
FanMode fixed(double rpm)
{
    return FanMode::Constant{rpm};
}

// The edits by which the user gives the shared draft (fan -1) or a fan's a kind's values.
PresetEditorState edit(PresetEditorState state, int fan, const ModeDraftEdit& change)
{
    // The fan number is the position in the fan list, not an id. A position past the end is passed
    // on as it is, so a test can also aim at a fan that is not listed.
    if (fan < 0)
        return reduce(std::move(state), EditShared{change});
    return reduce(std::move(state), EditFan{fan, change});
}
// Two edits, because a draft stores its kind apart from the values of each kind: the first makes
// the fixed speed the kind in force, the second fills in its number.
PresetEditorState setFixed(PresetEditorState state, int fan, double rpm)
{
    state = edit(std::move(state), fan, modeDraftEdit::SetKind{ModeDraft::Kind::constant});
    return edit(std::move(state), fan, modeDraftEdit::SetRPM{rpm});
}
// The mode handed in must hold a profile, since the pointer from as is used here without a check.
PresetEditorState setProfile(PresetEditorState state, int fan, const FanMode& profile)
{
    state = edit(std::move(state), fan, modeDraftEdit::SetKind{ModeDraft::Kind::profile});
    return edit(std::move(state), fan, modeDraftEdit::SetProfile{profile.as<FanMode::Profile>()->profile});
}

// What the drafts stand for on the fans they are kept for.
std::vector<FanMode> modesOf(const std::vector<ModeDraft>& drafts, const std::vector<Fan>& fans)
{
    // Each draft is resolved with its own fan, because a fixed speed depends on that fan's range.
    // The loop ends with the shorter list, so a state with too few drafts gives a shorter result
    // and fails the comparison with the expected modes.
    std::vector<FanMode> modes;
    for (std::size_t i = 0; i < drafts.size() && i < fans.size(); ++i)
        modes.push_back(drafts[i].mode(fans[i]));
    return modes;
}

// The ids equal the positions, so the same number works as an index for an edit and as a key in a
// map of modes. Speeds from 1300 to 6000 lie in both fans' ranges and come back from a draft
// unchanged.
std::vector<Fan> twoFans()
{
    return {Fan{0, "Left", 1200, 6000, 2000, 0, false}, Fan{1, "Right", 1300, 6500, 2100, 0, false}};
}

Preset customPreset(std::map<FanId, FanMode> modes)
{
    Preset preset;
    preset.name = "Quiet Desk";
    preset.modes = std::move(modes);
    return preset;
}

// A profile that cannot be applied: nothing enabled.
FanMode invalidProfile()
{
    // Works on a duplicate, so the built-in profile stays as it is. Both the curves and the target
    // temperature have to go, as either one left on would make the profile valid.
    CoolingProfile profile = CoolingProfile::balanced().duplicated("Broken");
    for (SensorCurve& curve : profile.curves)
        curve.enabled = false;
    profile.targetTemp.reset();
    return FanMode::Profile{profile};
}

// Gives null for a mode of another kind. The result points into the mode passed in, so that mode
// must outlive it.
const CoolingProfile* profileOf(const FanMode& mode)
{
    const auto* profile = mode.as<FanMode::Profile>();
    return profile ? &profile->profile : nullptr;
}

TEST(PresetEditorModelTest, ANewPresetOnAutomaticFansStartsAsOneCustomCopyOfBalanced)
{
    // The empty map of current modes leaves both fans automatic, and no stored preset means a new
    // one.
    const PresetEditorState state = openPresetEditor(twoFans(), std::nullopt, {});
    EXPECT_TRUE(state.sameForAll);
    // Kept in a local variable because profileOf returns a pointer into it; a temporary would be
    // gone before the checks below.
    const FanMode sharedMode = state.shared.mode(twoFans()[0]);
    const CoolingProfile* shared = profileOf(sharedMode);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->name, "Custom");
    EXPECT_FALSE(shared->isBuiltIn);
    EXPECT_NE(shared->id, CoolingProfile::balanced().id);
    EXPECT_EQ(state.perFan, (std::vector<ModeDraft>{state.shared, state.shared}));
    EXPECT_TRUE(state.showInMenu);
    EXPECT_EQ(state.name, "");

    // The last argument is the live state. Its first flag is needed for applying, and its second
    // tells that the edited preset is the active one.
    const PresetEditorModel model = makePresetEditor(twoFans(), std::nullopt, state, {true, false});
    EXPECT_EQ(model.title, "New Preset");
    EXPECT_TRUE(model.showsScope);
    EXPECT_FALSE(model.perFanScope);
    EXPECT_FALSE(model.showsDelete);
    EXPECT_EQ(model.editorFan.name, "Left");
    EXPECT_EQ(model.editorDraft, state.shared);

    // "Per fan" shows that same profile for each fan.
    const PresetEditorState perFan = reduce(state, SetSameForAll{false});
    // Both fans are visited, as the drafts are equal from the start and only the fan's name tells
    // the two views apart.
    for (int fan : {0, 1}) {
        const PresetEditorModel shown = makePresetEditor(twoFans(), std::nullopt, reduce(perFan, SelectFan{fan}), {});
        EXPECT_TRUE(shown.perFanScope);
        EXPECT_EQ(shown.editorFan.name, twoFans()[static_cast<std::size_t>(fan)].name);
        EXPECT_EQ(shown.editorDraft, state.shared);
    }
}

TEST(PresetEditorModelTest, OpeningScopeAndModes)
{
    const Preset twoAuto = customPreset({{0, automatic}, {1, automatic}});
    struct Case
    {
        const char* name;
        std::optional<Preset> existing;
        std::map<FanId, FanMode> current;
        bool sameForAll;
        // Resolved with the first fan for the comparison, while the modes in perFan are each
        // resolved with their own fan.
        FanMode shared;
        std::vector<FanMode> perFan;
    };
    // A fan without an entry counts as automatic. So 3000 for fan 0 alone differs from fan 1 and
    // opens per fan, while 2500 for both agrees and opens as one scope. In a new preset the shared
    // mode then fills the automatic fan, giving 3000 twice; in an edited one fan 1 stays automatic
    // beside fan 0's 4000.
    const Case cases[] = {
        // The shared mode (fixed) replaces the second fan's automatic one.
        {"new, fixed 3000 and auto", std::nullopt, {{0, fixed(3000)}}, false, fixed(3000), {fixed(3000), fixed(3000)}},
        {"new, both fixed 2500",
         std::nullopt,
         {{0, fixed(2500)}, {1, fixed(2500)}},
         true,
         fixed(2500),
         {fixed(2500), fixed(2500)}},
        // An edited preset opens as stored, automatic included; the current modes play no part.
        {"edit, both auto", twoAuto, {{0, fixed(3000)}}, true, automatic, {automatic, automatic}},
        {"edit, fan 1 missing", customPreset({{0, fixed(4000)}}), {}, false, fixed(4000), {fixed(4000), automatic}},
    };
    for (const Case& c : cases) {
        const PresetEditorState state = openPresetEditor(twoFans(), c.existing, c.current);
        EXPECT_EQ(state.sameForAll, c.sameForAll) << c.name;
        EXPECT_EQ(state.shared.mode(twoFans()[0]), c.shared) << c.name;
        EXPECT_EQ(modesOf(state.perFan, twoFans()), c.perFan) << c.name;
        EXPECT_EQ(state.name, c.existing ? c.existing->name : "") << c.name;
    }

    // With the first fan automatic, the shared mode is the custom profile, which then stands in for
    // that fan.
    const PresetEditorState autoFirst = openPresetEditor(twoFans(), std::nullopt, {{1, fixed(3000)}});
    EXPECT_FALSE(autoFirst.sameForAll);
    EXPECT_EQ(autoFirst.shared.kind, ModeDraft::Kind::profile);
    // Stops the test here if a draft is missing, before the two are read by index.
    ASSERT_EQ(autoFirst.perFan.size(), 2u);
    EXPECT_EQ(autoFirst.perFan[0], autoFirst.shared);
    EXPECT_EQ(autoFirst.perFan[1].mode(twoFans()[1]), fixed(3000));

    // No fans: one scope, the explanation, and nothing to validate.
    const PresetEditorState none = openPresetEditor({}, std::nullopt, {{0, fixed(3000)}});
    // The mode given for fan 0 belongs to no listed fan, so it does not lead to a per-fan scope.
    EXPECT_TRUE(none.sameForAll);
    const PresetEditorModel model = makePresetEditor({}, std::nullopt, reduce(none, SetName{"Silent"}), {true, false});
    EXPECT_TRUE(model.showsNoFans);
    EXPECT_FALSE(model.showsScope);
    EXPECT_TRUE(model.saveEnabled);
}

TEST(PresetEditorModelTest, NameProblemsAndLiveStateEnableTheButtons)
{
    const std::vector<Fan> fans = twoFans();
    // This state has no name yet. Each case sets one itself, so a disabled button can be traced
    // either to the name or to the modes.
    PresetEditorState valid = openPresetEditor(fans, std::nullopt, {});
    // The scope is switched to per fan first; in the all-fans scope the broken draft would be kept
    // but not judged, as a later case shows.
    PresetEditorState brokenSecond = setProfile(reduce(valid, SetSameForAll{false}), 1, invalidProfile());
    struct Case
    {
        const char* name;
        PresetEditorState state;
        PresetEditorLive live;
        // Saving does not need the first live flag, applying does: with it off, the preset named
        // Gaming can still be saved but not applied.
        bool save;
        bool apply;
        // Set for a mode that cannot be used, not for a blank name: three spaces disable both
        // buttons and leave this empty.
        std::optional<std::string> problem;
    };
    // In the per-fan scope the fan's name is put in front, so the user knows which draft to mend;
    // for the shared draft the message stands alone.
    const std::string message = "Enable at least one sensor curve or a target temperature.";
    // The last case is far beyond both fans' ranges and still valid, because a range is applied
    // when the draft is turned into a mode and not while it is edited.
    const Case cases[] = {
        {"named", reduce(valid, SetName{"Gaming"}), {true, false}, true, true, std::nullopt},
        {"three spaces", reduce(valid, SetName{"   "}), {true, false}, false, false, std::nullopt},
        {"tab and space only", reduce(valid, SetName{"\t \t"}), {true, false}, false, false, std::nullopt},
        {"helper away", reduce(valid, SetName{"Gaming"}), {false, false}, true, false, std::nullopt},
        {"second fan's profile",
         reduce(brokenSecond, SetName{"Gaming"}),
         {true, false},
         false,
         false,
         "Right: " + message},
        // Only the scope in force is judged: the broken per-fan mode is not saved in "All fans".
        {"broken per fan, all-fans scope",
         reduce(reduce(brokenSecond, SetSameForAll{true}), SetName{"Gaming"}),
         {true, false},
         true,
         true,
         std::nullopt},
        {"broken shared",
         reduce(setProfile(valid, -1, invalidProfile()), SetName{"Gaming"}),
         {true, false},
         false,
         false,
         message},
        // Other kinds are never invalid.
        {"fixed", reduce(setFixed(valid, -1, 99999), SetName{"Gaming"}), {true, false}, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const PresetEditorModel model = makePresetEditor(fans, std::nullopt, c.state, c.live);
        EXPECT_EQ(model.saveEnabled, c.save) << c.name;
        EXPECT_EQ(model.applyEnabled, c.apply) << c.name;
        EXPECT_EQ(model.problem, c.problem) << c.name;
    }

    // Spaces and tabs go from both ends, the space inside "Late Night" stays, and a name made of
    // nothing else becomes empty, which is what disables the buttons above.
    EXPECT_EQ(trimmedPresetName("\tQuiet"), "Quiet");
    EXPECT_EQ(trimmedPresetName("  Late Night \t"), "Late Night");
    EXPECT_EQ(trimmedPresetName(" \t "), "");

    // The "Update Active" title needs both a stored preset and the active flag. A new preset keeps
    // "Save & Apply" even with the flag on.
    const Preset edited = customPreset({});
    EXPECT_EQ(makePresetEditor(fans, edited, valid, {true, true}).applyTitle, "Save & Update Active");
    EXPECT_EQ(makePresetEditor(fans, edited, valid, {true, false}).applyTitle, "Save & Apply");
    EXPECT_EQ(makePresetEditor(fans, std::nullopt, valid, {true, true}).applyTitle, "Save & Apply");
    EXPECT_EQ(makePresetEditor(fans, edited, valid, {}).title, "Edit Preset");
    EXPECT_TRUE(makePresetEditor(fans, edited, valid, {}).showsDelete);
}

TEST(PresetEditorModelTest, PerFanModesStayApartUntilCopied)
{
    const std::vector<Fan> fans = twoFans();
    PresetEditorState state = openPresetEditor(fans, customPreset({{0, fixed(2000)}, {1, fixed(3000)}}), {});
    ASSERT_FALSE(state.sameForAll);
    // Changes fan 1's draft from 3000 to 3500; the checks below show that fan 0 and the shared
    // draft still stand at 2000.
    state = setFixed(state, 1, 3500);
    // With two fans the positions are 0 and 1, so both edits made for position 2 are dropped and
    // the state comes back equal.
    const PresetEditorState unlisted = setFixed(state, 2, 9999);
    EXPECT_EQ(unlisted, state) << "not a listed fan";
    state = reduce(state, SelectFan{5});
    EXPECT_EQ(state.selectedFan, 0);
    EXPECT_EQ(state.shared.mode(fans[0]), fixed(2000));
    EXPECT_EQ(modesOf(state.perFan, fans), (std::vector<FanMode>{fixed(2000), fixed(3500)}));

    // Switching the scope copies nothing either way.
    state = setFixed(reduce(state, SetSameForAll{true}), -1, 4000);
    // Back in the per-fan scope, the 4000 typed for all fans has not reached the drafts of 2000
    // and 3500.
    state = reduce(state, SetSameForAll{false});
    EXPECT_EQ(modesOf(state.perFan, fans), (std::vector<FanMode>{fixed(2000), fixed(3500)}));

    // This action is the explicit way to carry the shared draft over, and it replaces the drafts
    // of both fans, whatever was typed in them.
    state = reduce(state, CopySharedToAll{});
    EXPECT_EQ(modesOf(state.perFan, fans), (std::vector<FanMode>{fixed(4000), fixed(4000)}));
}

// A draft keeps every kind's values, so what was typed survives a change of kind and of fan.
TEST(PresetEditorModelTest, EachFansDraftKeepsWhatWasTypedForEveryKind)
{
    const std::vector<Fan> fans = twoFans();
    // Fan 1 is automatic, so on opening it takes the shared 3000; that number is checked at the
    // end of the test.
    PresetEditorState state = reduce(openPresetEditor(fans, std::nullopt, {{0, fixed(3000)}}), SetSameForAll{false});
    state = setFixed(state, 0, 3333);
    state = edit(state, 0, modeDraftEdit::SetKind{ModeDraft::Kind::sensor});
    // Selects the other fan and comes back, since a change of selection must not reset the kind
    // chosen for fan 0.
    state = reduce(reduce(state, SelectFan{1}), SelectFan{0});
    EXPECT_EQ(makePresetEditor(fans, std::nullopt, state, {}).editorDraft.kind, ModeDraft::Kind::sensor);
    state = edit(state, 0, modeDraftEdit::SetKind{ModeDraft::Kind::constant});
    // The 3333 typed before the switch to the sensor kind is still there, not the 3000 the editor
    // was opened with.
    EXPECT_EQ(makePresetEditor(fans, std::nullopt, state, {}).editorDraft.rpm, 3333);
    EXPECT_EQ(state.perFan[1].rpm, 3000) << "the other fan's draft is its own";
}

TEST(PresetEditorModelTest, SavedModesKeepFansThatAreNotListed)
{
    const std::vector<Fan> fans = twoFans();
    // Fan 7 is not on this Mac; its stored mode must survive the save.
    const Preset existing = customPreset({{0, fixed(2000)}, {1, fixed(3000)}, {7, fixed(5000)}});
    // Fans 0 and 1 differ, so the editor opens per fan. Fan 7 gets no draft, and its mode can come
    // only from the stored preset.
    PresetEditorState state = openPresetEditor(fans, existing, {});
    // The edit is made on a copy within the call, so the state used in the next step still has fan
    // 0 at 2000.
    EXPECT_EQ(presetModesToSave(fans, existing, edit(state, 0, modeDraftEdit::SetKind{ModeDraft::Kind::automatic})),
              (std::map<FanId, FanMode>{{0, automatic}, {1, fixed(3000)}, {7, fixed(5000)}}));
    // In the all-fans scope one draft is written to each listed fan, here 2600 for fans 0 and 1,
    // while fan 7 keeps its 5000.
    state = setFixed(reduce(state, SetSameForAll{true}), -1, 2600);
    EXPECT_EQ(presetModesToSave(fans, existing, state),
              (std::map<FanId, FanMode>{{0, fixed(2600)}, {1, fixed(2600)}, {7, fixed(5000)}}));
    // No fans: the stored modes as they are, or none for a new preset.
    EXPECT_EQ(presetModesToSave({}, existing, state), existing.modes);
    // With neither a fan nor a stored preset the shared draft has nowhere to go, so the map is
    // empty in spite of the 2600 in the state.
    EXPECT_TRUE(presetModesToSave({}, std::nullopt, state).empty());
}

// One draft for all fans is turned into a mode for each fan with that fan's own range.
TEST(PresetEditorModelTest, ASharedFixedSpeedIsSavedWithinEachFansOwnRange)
{
    const std::vector<Fan> fans{Fan{0, "Left", 1200, 5700, 2000, 0, false},
                                Fan{1, "Right", 1300, 6500, 2100, 0, false}};
    // A typed 6000 is lowered to 5700 for the left fan but fits the right one; 1250 fits the left
    // fan and is raised to 1300 for the right one; 7000 is lowered for both; 3000 lies in both
    // ranges and stays.
    const struct
    {
        double typed;
        double left;
        double right;
    } cases[] = {{6000, 5700, 6000}, {1250, 1250, 1300}, {7000, 5700, 6500}, {3000, 3000, 3000}};
    for (const auto& c : cases) {
        const PresetEditorState state = setFixed(openPresetEditor(fans, std::nullopt, {}), -1, c.typed);
        ASSERT_TRUE(state.sameForAll);
        // The draft must keep the typed number. If 6000 were cut to the first fan's 5700 here, the
        // right fan would be saved 300 rpm too slow.
        EXPECT_EQ(makePresetEditor(fans, std::nullopt, state, {}).editorDraft.rpm, c.typed) << "shown as typed";
        EXPECT_EQ(presetModesToSave(fans, std::nullopt, state),
                  (std::map<FanId, FanMode>{{0, fixed(c.left)}, {1, fixed(c.right)}}))
            << c.typed;
    }
}

TEST(PresetEditorModelTest, ApplyStepAndRequestIdentity)
{
    const ActivationSource manual = ActivationSource::manualDefault();
    const ActivationSource rule = ActivationSource::appTrigger(Uuid::random(), "Editor");
    // Of these four combinations just the last one leaves the step to the rules: the first flag
    // off, the second on, and a source that is an app trigger. A change in any one of the three
    // gives a plain apply.
    EXPECT_EQ(presetApplyStep(true, false, rule), PresetApplyStep::apply);
    EXPECT_EQ(presetApplyStep(false, false, rule), PresetApplyStep::apply);
    EXPECT_EQ(presetApplyStep(false, true, manual), PresetApplyStep::apply);
    EXPECT_EQ(presetApplyStep(false, true, rule), PresetApplyStep::reevaluateRules);

    // A new preset has no identifier to go by, so its request uses a fixed word. An edit request
    // uses the preset's id and therefore stays the same when the preset is renamed.
    EXPECT_EQ(PresetEditorRequest::makeNew().id(), "new");
    const Preset preset = customPreset({});
    EXPECT_EQ(PresetEditorRequest::edit(preset).id(), preset.id.string());
    Preset renamed = preset;
    renamed.name = "Renamed";
    EXPECT_EQ(PresetEditorRequest::edit(renamed).id(), PresetEditorRequest::edit(preset).id());

    PopoverConfig popover;
    // The automatic preset is put in the hidden set on purpose: it is shown all the same, while
    // the custom preset in that set is not. No preset at all also counts as shown.
    popover.hiddenPresetIDs = {preset.id, Preset::automatic().id};
    EXPECT_FALSE(presetShownInMenu(preset, popover));
    EXPECT_TRUE(presetShownInMenu(Preset::automatic(), popover));
    EXPECT_TRUE(presetShownInMenu(Preset::quiet(), popover));
    EXPECT_TRUE(presetShownInMenu(std::nullopt, popover));
}

// The save against a controller: one "Example Fan" (id 0), helper connected.
class PresetEditorSaveTest : public testing::Test
{
protected:
    FanController& controller() { return *fixture.controller; }
    std::vector<Fan> fans() { return controller().liveFans(); }
    Preset saveCustom(std::map<FanId, FanMode> modes)
    {
        return controller().savePreset(std::nullopt, "Desk", std::move(modes), false);
    }
    // Edits the shared draft, which is the one that gets saved because the editor opens in the
    // all-fans scope with a single fan.
    PresetEditorState edited(const Preset& preset, double rpm)
    {
        return setFixed(openPresetEditor(fans(), preset, controller().modes()), -1, rpm);
    }
    // The bundle identifier has to match the one in the trigger rule below, or the rule would
    // never choose its preset.
    void editorRunning()
    {
        controller().setRunningAppsForTesting({RunningAppInfo{"org.example.editor", "Editor", 42, std::nullopt}},
                                              std::nullopt);
    }

    TestFixtureController fixture;
};

TEST_F(PresetEditorSaveTest, SavingABuiltInMakesACustomPresetAndHidesThatOne)
{
    // The checks below read the first fan by index.
    ASSERT_FALSE(fans().empty());
    const PresetEditorState state =
        reduce(reduce(edited(Preset::quiet(), 2500), SetName{"\tMy Quiet "}), SetShowInMenu{false});
    const Preset saved = savePresetEditor(controller(), fans(), Preset::quiet(), state, false);
    EXPECT_NE(saved.id, Preset::quiet().id);
    EXPECT_EQ(saved.name, "My Quiet");
    EXPECT_EQ(saved.kind, Preset::Kind::custom);
    EXPECT_EQ(saved.modes, (std::map<FanId, FanMode>{{fans()[0].id, fixed(2500)}}));
    // The built-in is not overwritten: one custom preset now exists beside it, and the hidden set
    // holds the new preset's id and not Quiet's.
    ASSERT_EQ(controller().customPresets().size(), 1u);
    EXPECT_EQ(controller().popoverConfig().hiddenPresetIDs, std::set<Uuid>{saved.id});
    EXPECT_FALSE(controller().isActive(saved)) << "Save alone applies nothing";

    // Saving it again with the toggle on lists it again, under the same identifier.
    const Preset again = savePresetEditor(controller(), fans(), saved, reduce(state, SetShowInMenu{true}), false);
    // This time the saved custom preset is passed as the stored one, so it is updated in place and
    // no second copy is made.
    EXPECT_EQ(again.id, saved.id);
    EXPECT_TRUE(controller().popoverConfig().hiddenPresetIDs.empty());
}

TEST_F(PresetEditorSaveTest, ANewOrInactivePresetIsAppliedAsTheUsersChoice)
{
    PresetEditorState state = setFixed(openPresetEditor(fans(), std::nullopt, {}), -1, 2400);
    state = reduce(state, SetName{"Desk"});
    const Preset saved = savePresetEditor(controller(), fans(), std::nullopt, state, true);
    // Applying is not finished when the save returns. Settling lets the pending work run, so the
    // modes and the applied source can be read.
    fixture.settle();
    EXPECT_TRUE(controller().isActive(saved));
    EXPECT_EQ(controller().appliedActivationSource(), ActivationSource::manualDefault());
    EXPECT_EQ(controller().modes().at(fans()[0].id), fixed(2400));
}

TEST_F(PresetEditorSaveTest, AnActivePresetIsReappliedByWhoeverChoseIt)
{
    const Preset desk = saveCustom({{0, fixed(2000)}});

    // Chosen by the user: applied again as the user's choice.
    controller().apply(desk, true);
    fixture.settle();
    // The preset is active by the user's choice, so the save must bring the new 2200 to the fan
    // without changing who chose it.
    savePresetEditor(controller(), fans(), desk, edited(desk, 2200), true);
    fixture.settle();
    EXPECT_EQ(controller().modes().at(0), fixed(2200));
    EXPECT_TRUE(controller().activationSource().isManualDefault());

    // Chosen by an app trigger: the rules keep the choice and apply the new modes.
    AppTriggerRule rule;
    rule.id = Uuid::random();
    rule.name = "Editor";
    rule.presetID = desk.id;
    rule.bundleIDs = {"org.example.editor"};
    // Moves away from the desk preset first, so that it becomes active again through the rule and
    // not through the earlier choice.
    controller().apply(Preset::automatic(), true);
    controller().setAppTriggers({rule});
    editorRunning();
    controller().evaluateActivation();
    fixture.settle();
    const ActivationSource byRule = ActivationSource::appTrigger(rule.id, rule.name);
    // The second half means something only if the rule really made the choice, so the test stops
    // here otherwise.
    ASSERT_EQ(controller().activationSource(), byRule);
    ASSERT_TRUE(controller().isActive(desk));
    // Read again from the controller, because desk still holds the 2000 from before the first
    // save.
    const Preset current = controller().customPresets().front();
    savePresetEditor(controller(), fans(), current, edited(current, 2600), true);
    fixture.settle();
    EXPECT_EQ(controller().modes().at(0), fixed(2600)) << "the unchanged choice was applied again";
    // A plain apply would have turned the source into the user's own choice. Both the chosen and
    // the applied source must still name the rule.
    EXPECT_EQ(controller().activationSource(), byRule);
    EXPECT_EQ(controller().appliedActivationSource(), byRule);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
