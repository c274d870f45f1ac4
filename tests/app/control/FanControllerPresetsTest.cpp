/*
 * Follows presets through applying, saving, duplicating and deleting, and checks the effect on fan
 * modes, helper commands, saved defaults and the settings that refer to a preset. A preset goes in
 * through apply or applyTemporary, becomes the controller's mode map, and leaves as SET, AUTO or
 * AUTOALL lines. The flag given to apply decides whether the change is saved as the user's choice,
 * so tests compare memory and defaults separately.
 */
#include "ConfigurationFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Lines = std::vector<std::string>;

class FanControllerPresetsTest : public testing::Test
{
protected:
    ConfigurationFixture fixture;
};

FanMode curveMode() { return FanMode::Curve {"cpu.avg", {}, std::nullopt}; }

TEST_F(FanControllerPresetsTest, AutomaticIsNeverRefusedAndRunsNoModePass)
{
    fixture.poller.reading.support.value = FanControlSupport::Unsupported {"unknown fan controller"};
    auto& controller = fixture.start(fixture.options(true, false));
    // Clears the start-up lines, so the equality below proves that a single AUTOALL is sent with
    // no per-fan commands.
    fixture.helper.takeSent();
    controller.apply(Preset::automatic(), true);
    EXPECT_TRUE(controller.modes().empty());
    EXPECT_EQ(fixture.helper.takeSent(), Lines {"AUTOALL"});
    EXPECT_EQ(controller.activePresetID(), Preset::automatic().id);

    // A preset that forces speeds is refused: the error is set and the automatic preset stays
    // active.
    controller.apply(Preset::fullBlast(), true);
    EXPECT_EQ(controller.lastError(), fixture.poller.reading.support.explanation());
    EXPECT_EQ(controller.activePresetID(), Preset::automatic().id);
    EXPECT_FALSE(controller.canApply(Preset::fullBlast()));
    EXPECT_TRUE(controller.canApply(Preset::automatic()));
}

TEST_F(FanControllerPresetsTest, FullBlastRunsEachFanAtItsOwnMaximum)
{
    // Set before start so the first reading already carries it. With both fans at 6000 the test
    // could not tell a shared maximum from a per-fan one.
    fixture.poller.reading.fans[1].maxRPM = 6200;
    auto& controller = fixture.start();
    fixture.helper.takeSent();
    controller.apply(Preset::fullBlast(), true);
    EXPECT_EQ(controller.modes(), (std::map<FanId, FanMode> {{0, constantMode(6000)}, {1, constantMode(6200)}}));
    EXPECT_EQ(fixture.helper.takeSent(), (Lines {"SET 0 6000", "SET 1 6200"}));
    EXPECT_TRUE(controller.isActive(Preset::fullBlast()));
    EXPECT_EQ(controller.activePresetName(), "Full Blast");
    EXPECT_EQ(fixture.defaults.stringForKey(settingsKey::activePreset), Preset::fullBlast().id.string());
}

TEST_F(FanControllerPresetsTest, CustomPresetKeepsAbsentFansAndHandsTheOthersBack)
{
    // Forced before start, so handing fan 1 back needs a confirmation; the preset below gives that
    // fan no mode.
    fixture.poller.reading.fans[1].isForced = true;
    auto& controller = fixture.start();
    const Preset mine = controller.savePreset(std::nullopt, "Mine", {{0, curveMode()}, {3, constantMode(2000)}}, false);
    fixture.helper.holding = true;
    fixture.helper.takeSent();
    controller.apply(mine, true);
    EXPECT_EQ(controller.modes(), mine.modes);
    const Lines sent = fixture.helper.takeSent();
    // Searched for rather than compared as a whole list, because the curve on fan 0 may send lines
    // of its own.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "AUTO 1"), sent.end());
    EXPECT_TRUE(controller.blockedByPendingAutoConfirmation({{1, constantMode(2000)}})) << "fan 1 read as forced";
    EXPECT_EQ(controller.activePresetName(), "Mine");
}

TEST_F(FanControllerPresetsTest, FanKeysThatNameNoSmcFanAreKeptButNeverSent)
{
    // 2^32 + 1 truncated to 32 bits would be fan 1; 2^40 names no fan at all.
    constexpr FanId wrapsOntoFanOne = (FanId {1} << 32) + 1;
    // Shifting FanId {1} keeps the arithmetic in the wide type; a plain int shifted this far would
    // be undefined where int has 32 bits.
    constexpr FanId farAway = FanId {1} << 40;
    auto& controller = fixture.start();
    const Preset mine = controller.savePreset(
        std::nullopt, "Mine", {{0, constantMode(3000)}, {wrapsOntoFanOne, constantMode(4000)}, {farAway, constantMode(5000)}},
        false);
    fixture.helper.takeSent();
    controller.apply(mine, true);
    EXPECT_EQ(controller.modes(), mine.modes);
    // AUTO 1 is right here because the preset has no mode for fan 1. A truncated key would show up
    // as SET 1 4000.
    EXPECT_EQ(fixture.helper.takeSent(), (Lines {"AUTO 1", "SET 0 3000"}));

    // Now a truncated key would send AUTO 1, and an untruncated one would put 4294967297 or
    // 1099511627776 in a line; neither may appear.
    controller.setModes({{farAway, automaticMode}, {wrapsOntoFanOne, automaticMode}}, true, false);
    fixture.main.runUntilIdle();
    for (const std::string& line : fixture.helper.takeSent()) {
        EXPECT_NE(line, "AUTO 1");
        EXPECT_EQ(line.find(std::to_string(farAway)), std::string::npos) << line;
        EXPECT_EQ(line.find(std::to_string(wrapsOntoFanOne)), std::string::npos) << line;
    }
    EXPECT_EQ(controller.modes().at(farAway), automaticMode);
    EXPECT_FALSE(controller.blockedByPendingAutoConfirmation({{farAway, constantMode(2000)}}));
}

TEST_F(FanControllerPresetsTest, ARuleAppliedPresetSavesNothing)
{
    auto& controller = fixture.startControlling({{0, constantMode(3000)}});
    const auto savedModes = fixture.defaults.objectForKey(settingsKey::modes);
    // Passing false makes the preset active in memory, while the saved modes, the saved active
    // preset and the manual default stay as they were.
    controller.apply(Preset::quiet(), false);
    EXPECT_EQ(controller.activePresetID(), Preset::quiet().id);
    EXPECT_EQ(fixture.defaults.objectForKey(settingsKey::modes), savedModes);
    EXPECT_FALSE(fixture.defaults.objectForKey(settingsKey::activePreset));
    EXPECT_TRUE(controller.defaultCustomModes()) << "the manual default is still the user's modes";
}

TEST_F(FanControllerPresetsTest, DuplicatesGetFreshNamesAndProfiles)
{
    auto& controller = fixture.start();
    const Preset first = controller.duplicatePreset(Preset::quiet());
    // "Quiet Copy" is taken by now, so a number is added. Copying a copy appends the word again
    // instead of counting up.
    const Preset second = controller.duplicatePreset(Preset::quiet());
    const Preset ofCopy = controller.duplicatePreset(first);
    EXPECT_EQ(first.name, "Quiet Copy");
    EXPECT_EQ(second.name, "Quiet Copy 2");
    EXPECT_EQ(ofCopy.name, "Quiet Copy Copy");
    EXPECT_EQ(first.kind, Preset::Kind::custom);
    const auto& profile = first.modes.at(0).as<FanMode::Profile>()->profile;
    EXPECT_EQ(profile.name, "Quiet Copy");
    // The profile inside is renamed and gets its own ID as well, so a copy does not share a
    // profile ID with its source.
    EXPECT_NE(profile.id, CoolingProfile::quiet().id);
    EXPECT_NE(ofCopy.modes.at(0).as<FanMode::Profile>()->profile.id, profile.id);
    EXPECT_EQ(controller.customPresets().size(), 3u);
    EXPECT_FALSE(controller.activePresetID()) << "a copy is not applied";
    EXPECT_EQ(loadSavedProfile(fixture.defaults).presets, controller.customPresets());
}

TEST_F(FanControllerPresetsTest, SavingUnderABuiltInIdentifierAddsANewPreset)
{
    auto& controller = fixture.start();
    // The built-in's ID is not reused: the result has a new ID and lands among the custom presets,
    // even though the name is the same.
    const Preset saved = controller.savePreset(Preset::quiet().id, "Quiet", {}, true);
    EXPECT_NE(saved.id, Preset::quiet().id);
    EXPECT_EQ(controller.customPresets().size(), 1u);
}

TEST_F(FanControllerPresetsTest, SavingTheActivePresetReappliesItAsTheUsersChoice)
{
    auto& controller = fixture.start();
    const Preset mine = controller.savePreset(std::nullopt, "Mine", {{0, constantMode(3000)}}, false);
    controller.apply(mine, true);
    // The last argument asks for the preset to be applied again. The new speed then runs and is
    // saved as the user's modes; with false, below, fan 0 stays at 3500.
    controller.savePreset(mine.id, "Mine", {{0, constantMode(3500)}}, true);
    EXPECT_EQ(controller.modes().at(0), constantMode(3500));
    EXPECT_EQ(loadSavedProfile(fixture.defaults).modes.at(0), constantMode(3500));

    controller.savePreset(mine.id, "Mine", {{0, constantMode(4000)}}, false);
    EXPECT_EQ(controller.modes().at(0), constantMode(3500)) << "not re-applied without asking";
}

TEST_F(FanControllerPresetsTest, DeletingAPresetRemovesItEverywhere)
{
    auto& controller = fixture.start();
    const Preset mine = controller.savePreset(std::nullopt, "Mine", {{0, constantMode(3000)}}, false);
    const Preset other = controller.savePreset(std::nullopt, "Other", {}, false);

    // Each kind of setting below refers to the preset to be deleted. The battery side and the
    // second trigger point at the other preset and must survive.
    PowerSourceRules power;
    power.enabled = true;
    power.acPresetID = mine.id;
    power.batteryPresetID = other.id;
    controller.setPowerSourceRules(power);
    AppTriggerRule trigger;
    trigger.id = Uuid::random();
    trigger.name = "Editor";
    trigger.presetID = mine.id;
    trigger.bundleIDs = {"org.example.editor"};
    // A copy that differs in ID and preset alone, so what decides its survival is the preset it
    // names.
    AppTriggerRule keep = trigger;
    keep.id = Uuid::random();
    keep.presetID = other.id;
    controller.setAppTriggers({trigger, keep});
    WeeklyScheduleRule rule;
    rule.id = Uuid::random();
    rule.name = "Night";
    rule.presetID = mine.id;
    rule.weekdays = {1};
    rule.startMinute = 0;
    rule.endMinute = 60;
    controller.setWeeklySchedules({rule});
    GlobalShortcutBinding binding {Uuid::random(), ShortcutAction::applyPreset(mine.id), 31,
                                   ShortcutModifiers::command() | ShortcutModifiers::option(), true};
    controller.setGlobalShortcuts({binding});
    PopoverConfig popover;
    popover.hiddenPresetIDs = {mine.id};
    controller.setPopoverConfig(popover);
    controller.apply(mine, true);

    controller.deletePreset(Preset::quiet()); // built-ins stay
    controller.deletePreset(mine);
    EXPECT_EQ(controller.customPresets(), std::vector<Preset> {other});
    EXPECT_FALSE(controller.activePresetID());
    EXPECT_EQ(controller.modes().at(0), constantMode(3000)) << "the fans keep running as they were";
    EXPECT_TRUE(controller.powerSourceRules().enabled);
    // References are treated by kind: the power rules lose only their AC choice and stay enabled,
    // while the trigger, schedule and shortcut that pointed at the preset go entirely.
    EXPECT_FALSE(controller.powerSourceRules().acPresetID);
    EXPECT_EQ(controller.powerSourceRules().batteryPresetID, other.id);
    EXPECT_EQ(controller.appTriggers(), std::vector<AppTriggerRule> {keep});
    EXPECT_TRUE(controller.weeklySchedules().empty());
    EXPECT_TRUE(controller.globalShortcuts().empty());
    EXPECT_TRUE(controller.popoverConfig().hiddenPresetIDs.empty());
    EXPECT_EQ(loadSavedProfile(fixture.defaults).presets, std::vector<Preset> {other});
    EXPECT_EQ(controller.activePresetName(), "Custom");
}

TEST_F(FanControllerPresetsTest, DeletingThePresetOfARunningOverrideEndsIt)
{
    auto& controller = fixture.startControlling({{0, constantMode(2500)}});
    const Preset mine = controller.savePreset(std::nullopt, "Mine", {{0, constantMode(3000)}}, false);
    // The deadline is an hour ahead on the virtual clock, which this test does not advance, so the
    // deletion is what ends the override.
    controller.applyTemporary(mine, TemporaryOverride::Deadline {fixture.main.clock().wallNow() + std::chrono::hours(1)});
    ASSERT_TRUE(controller.temporaryOverride());
    EXPECT_EQ(controller.modes().at(0), constantMode(3000));

    controller.deletePreset(mine);
    EXPECT_FALSE(controller.temporaryOverride());
    // Unlike a preset the user applied, whose speeds keep running after deletion, an override
    // gives way to the modes set before it.
    EXPECT_TRUE(controller.activationSource().isManualDefault());
    EXPECT_EQ(controller.modes().at(0), constantMode(2500)) << "the user's own modes are back";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
