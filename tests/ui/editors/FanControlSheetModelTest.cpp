/*
 * Checks the functions behind the fan control sheet as plain values, without a widget.
 * makeFanControlSheet turns the fan as opened, the draft state and the live readings into titles,
 * a footer status and whether Apply is enabled; fanControlTargets gives the mode to send per fan;
 * openingDraft picks the draft a sheet starts from. The fan as opened and the live fans are
 * separate inputs, and several cases turn on which of the two is used.
 */
#include "ui/editors/FanControlSheetModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

const Fan leftFan {0, "Left Fan", 1200, 5700, 2400.9, 0, false};
const Fan rightFan {1, "Right Fan", 1300, 6500, 2600, 0, false};

// The speed goes in as given, even above leftFan's maximum; limiting it is left to
// fanControlTargets.
FanControlSheetState fixedState(double rpm, bool applyToAll)
{
    FanControlSheetState state {ModeDraft(FanMode::Constant {rpm}, leftFan, "cpu.avg"), applyToAll};
    return state;
}

FanControlSheetLive liveOf(std::vector<Fan> fans, bool connected = true)
{
    FanControlSheetLive live;
    live.editor.liveFans = std::move(fans);
    live.helperConnected = connected;
    return live;
}

TEST(FanControlSheetModelTest, OneFanOrAll)
{
    const struct
    {
        const char* what;
        std::vector<Fan> live;
        // Counts only with two or more live fans; with one or none the sheet acts on its own fan
        // even when this is true.
        bool applyToAll;
        const char* title;
        const char* apply;
        bool showsApplyTo;
        // The expected mode by fan id. 6000 rpm is asked for throughout: the left fan ends at 5700
        // and gets 5700, the right one ends at 6500 and gets the full 6000.
        std::map<FanId, FanMode> sent;
    } cases[] = {
        {"two fans, all: each fan's own range limits the speed", {leftFan, rightFan}, true, "All Fans — Control",
         "Apply to All Fans", true, {{0, FanMode::Constant {5700}}, {1, FanMode::Constant {6000}}}},
        {"two fans, this one", {leftFan, rightFan}, false, "Left Fan — Control", "Apply to Left Fan", true,
         {{0, FanMode::Constant {5700}}}},
        {"one fan left: the choice is ignored", {leftFan}, true, "Left Fan — Control", "Apply to Left Fan", false,
         {{0, FanMode::Constant {5700}}}},
        {"no live fans: the fan as opened", {}, true, "Left Fan — Control", "Apply to Left Fan", false,
         {{0, FanMode::Constant {5700}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FanControlSheetState state = fixedState(6000, c.applyToAll);
        const FanControlSheetModel model = makeFanControlSheet(leftFan, state, liveOf(c.live));
        EXPECT_EQ(model.title, c.title);
        EXPECT_EQ(model.applyTitle, c.apply);
        EXPECT_EQ(model.showsApplyTo, c.showsApplyTo);
        EXPECT_EQ(model.subtitle, "Measured: 2400 rpm · range 1200–5700 rpm") << "always the sheet's own fan";
        EXPECT_EQ(fanControlTargets(leftFan, state, c.live), c.sent);
    }

    // A fan whose reading changed: the header follows it, Apply still names the fan as opened.
    Fan renamed = leftFan;
    // The id stays 0 while the name and the speed change, so the live fan cannot be found by name.
    renamed.name = "Left";
    renamed.currentRPM = 3100;
    const FanControlSheetModel model = makeFanControlSheet(leftFan, fixedState(3000, false), liveOf({renamed, rightFan}));
    EXPECT_EQ(model.title, "Left — Control");
    EXPECT_EQ(model.fanSegment, "Left");
    EXPECT_EQ(model.subtitle, "Measured: 3100 rpm · range 1200–5700 rpm");
    EXPECT_EQ(model.applyTitle, "Apply to Left Fan");
}

TEST(FanControlSheetModelTest, ApplyIsDisabledExactlyWhenTheFooterSaysWhy)
{
    // With its curves off and no target temperature this profile has nothing left to drive a fan.
    CoolingProfile empty = CoolingProfile::balanced().duplicated("Empty");
    for (SensorCurve& curve : empty.curves)
        curve.enabled = false;
    empty.targetTemp.reset();
    const struct
    {
        const char* what;
        ModeDraft::Kind kind;
        bool emptyProfile;
        bool connected;
        // Empty when the footer is silent. The same value decides whether Apply is expected to be
        // enabled, so the two cannot drift apart unnoticed.
        std::optional<FanControlStatus> status;
    } cases[] = {
        {"auto without the helper", ModeDraft::Kind::automatic, false, false, std::nullopt},
        {"fixed without the helper", ModeDraft::Kind::constant, false, false,
         FanControlStatus {"Connect the helper in Settings to control fans.", "exclamationmark.shield"}},
        {"fixed with it", ModeDraft::Kind::constant, false, true, std::nullopt},
        {"a profile that cannot run, whatever the helper", ModeDraft::Kind::profile, true, true,
         FanControlStatus {"Enable at least one sensor curve or a target temperature.",
                           "exclamationmark.triangle.fill"}},
        {"the profile's message first", ModeDraft::Kind::profile, true, false,
         FanControlStatus {"Enable at least one sensor curve or a target temperature.",
                           "exclamationmark.triangle.fill"}},
        {"an empty profile on another kind is no problem", ModeDraft::Kind::sensor, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FanControlSheetState state = fixedState(3000, false);
        // The kind is set first and must survive SetProfile: the last case stores an empty profile
        // while staying on the sensor kind.
        state = reduce(state, ModeDraftEdit {modeDraftEdit::SetKind {c.kind}});
        if (c.emptyProfile)
            state = reduce(state, ModeDraftEdit {modeDraftEdit::SetProfile {empty}});
        const FanControlSheetModel model = makeFanControlSheet(leftFan, state, liveOf({leftFan}, c.connected));
        EXPECT_EQ(model.status, c.status);
        EXPECT_EQ(model.applyEnabled, !c.status);
    }
}

TEST(FanControlSheetModelTest, OpensFromTheStoredModeOrAuto)
{
    // Fan 1 alone has a stored mode, so the left fan falls back to automatic, with its measured
    // speed and the given sensor filled in.
    const std::map<FanId, FanMode> modes {{1, FanMode::Constant {3000}}};
    EXPECT_EQ(openingDraft(rightFan, modes, "cpu.avg").kind, ModeDraft::Kind::constant);
    EXPECT_EQ(openingDraft(rightFan, modes, "cpu.avg").rpm, 3000);
    const ModeDraft automatic = openingDraft(leftFan, modes, "cpu.avg");
    EXPECT_EQ(automatic.kind, ModeDraft::Kind::automatic);
    EXPECT_EQ(automatic.rpm, 2401);
    EXPECT_EQ(automatic.sensorID, "cpu.avg");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
