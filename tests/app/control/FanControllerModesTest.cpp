/*
 * Checks how setModes merges or replaces per-fan modes, what it saves as the user's choice, which
 * helper commands follow, and how the quick modes change every fan at once. Each test starts a
 * controller from a ConfigurationFixture, drains earlier helper lines where the output matters,
 * changes modes, then compares the mode map, the sent lines or the saved defaults.
 */
#include "ConfigurationFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Lines = std::vector<std::string>;

class FanControllerModesTest : public testing::Test
{
protected:
    ConfigurationFixture fixture;
};

FanMode curveMode() { return FanMode::Curve {"cpu.avg", {}, std::nullopt}; }

TEST_F(FanControllerModesTest, ReplaceAllPutsEveryOtherKnownFanOnAutomatic)
{
    for (const bool replaceAll : {true, false}) {
        SCOPED_TRACE(replaceAll);
        // A fresh fixture per pass keeps the modes and saved defaults of the first pass out of the
        // second.
        ConfigurationFixture local;
        auto& controller = local.startControlling({{0, curveMode()}, {3, constantMode(2500)}});
        // Applying a preset as the user stores it as active, so the later check that the key is
        // gone has something to clear.
        controller.apply(Preset::quiet(), true);
        controller.setModes({{0, curveMode()}, {3, constantMode(2500)}}, true, false);
        local.main.runUntilIdle();
        local.helper.takeSent();

        controller.setModes({{1, constantMode(2000)}}, true, replaceAll);
        const Lines sent = local.helper.takeSent();
        if (replaceAll) {
            // Fans 0 and 3 are missing from the new map, so they are set to automatic explicitly
            // instead of being dropped, and each is handed back with its own AUTO line.
            EXPECT_EQ(controller.modes(),
                      (std::map<FanId, FanMode> {{0, automaticMode}, {1, constantMode(2000)}, {3, automaticMode}}));
            EXPECT_NE(std::find(sent.begin(), sent.end(), "AUTO 0"), sent.end());
            EXPECT_NE(std::find(sent.begin(), sent.end(), "AUTO 3"), sent.end());
        } else {
            EXPECT_EQ(controller.modes(), (std::map<FanId, FanMode> {{0, curveMode()}, {1, constantMode(2000)}, {3, constantMode(2500)}}));
            // rfind at position 0 is a prefix test, so it would also catch AUTOALL.
            EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& l) { return l.rfind("AUTO", 0) == 0; }), 0);
        }
        EXPECT_EQ(controller.defaultCustomModes(), controller.modes());
        EXPECT_FALSE(local.defaults.objectForKey(settingsKey::activePreset));
        EXPECT_EQ(loadSavedProfile(local.defaults).modes, controller.modes());
        EXPECT_EQ(controller.activePresetName(), "Custom");
    }
}

TEST_F(FanControllerModesTest, AutomaticEntryAlwaysSendsAutoButAwaitsConfirmationOnlyForForcedFans)
{
    auto& controller = fixture.startControlling({{0, constantMode(3000)}});
    // Fan 0 must be read as forced before the switch; only then does its AUTO need a confirmation,
    // which is still outstanding while the helper is holding.
    fixture.poller.reading.fans[0].isForced = true;
    fixture.tick();
    fixture.helper.holding = true;
    controller.setModes({{0, automaticMode}, {1, automaticMode}}, true, false);
    EXPECT_EQ(fixture.helper.takeSent(), (Lines {"AUTO 0", "AUTO 1"}));
    EXPECT_TRUE(controller.blockedByPendingAutoConfirmation({{0, constantMode(2000)}}));
    EXPECT_FALSE(controller.blockedByPendingAutoConfirmation({{1, constantMode(2000)}}));
    EXPECT_EQ(controller.activePresetName(), "Automatic");
}

TEST_F(FanControllerModesTest, UnsupportedMacRefusesForcedModesButNotAutomatic)
{
    fixture.poller.reading.support.value = FanControlSupport::NoFans {};
    auto& controller = fixture.start(fixture.options(true, false));
    controller.setModes({{0, constantMode(3000)}}, true, false);
    // The refusal leaves an error and the suspended state, with no modes in memory and none saved.
    EXPECT_EQ(controller.lastError(), FanControlSupport {FanControlSupport::NoFans {}}.explanation());
    EXPECT_TRUE(controller.modes().empty());
    EXPECT_TRUE(controller.isControlSuspended());
    EXPECT_FALSE(fixture.defaults.objectForKey(settingsKey::modes));

    controller.setModes({{0, automaticMode}}, true, false);
    EXPECT_FALSE(controller.isControlSuspended());
}

TEST_F(FanControllerModesTest, TheRulesChoiceIsNeitherSavedNorTheManualDefault)
{
    auto& controller = fixture.start(fixture.options(true, false));
    // The second argument is false, so the modes take effect without becoming the user's choice.
    controller.setModes({{0, constantMode(3000)}}, false, true);
    EXPECT_FALSE(controller.isControlSuspended());
    EXPECT_FALSE(controller.defaultCustomModes());
    for (const auto key : {settingsKey::modes, settingsKey::activePreset, settingsKey::requiresExplicitProfileRestore})
        EXPECT_FALSE(fixture.defaults.objectForKey(key)) << key;
}

TEST_F(FanControllerModesTest, QuickModesSwitchEveryFan)
{
    // Halfway between 1200 and 1250: manual mode takes over the current speed, rounded here to
    // 1250.
    fixture.poller.reading.fans[0].currentRPM = 1225;
    auto& controller = fixture.start();
    EXPECT_EQ(controller.quickMode(), QuickMode::system);
    controller.setQuickMode(QuickMode::manual);
    EXPECT_EQ(controller.modes(), (std::map<FanId, FanMode> {{0, constantMode(1250)}, {1, constantMode(2100)}}));
    EXPECT_EQ(controller.quickMode(), QuickMode::manual);

    controller.setQuickMode(QuickMode::curve);
    EXPECT_EQ(controller.quickMode(), QuickMode::curve);

    fixture.helper.takeSent();
    controller.setQuickMode(QuickMode::system);
    EXPECT_TRUE(controller.modes().empty());
    // One AUTOALL covers the fans, and the mode map is emptied rather than filled with automatic
    // entries.
    EXPECT_EQ(fixture.helper.takeSent(), Lines {"AUTOALL"});
    EXPECT_EQ(controller.activePresetID(), Preset::automatic().id);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
