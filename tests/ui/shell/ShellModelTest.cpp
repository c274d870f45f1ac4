/*
 * Tests the functions behind the main window without any widgets: the banner for a helper state,
 * the window title, and the move of view preferences between two stores. Banner and title are
 * checked by return value. moveViewPreferences() changes the stores it is given, so its test runs
 * in stages, the second pass starting from what the first left.
 */
#include "ui/shell/ShellModel.h"

#include <gtest/gtest.h>

#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(ShellModelTest, HelperBannerByState)
{
    const struct
    {
        HelperState state;
        // nullopt means no banner at all, which is not the same as a banner with an empty message;
        // comparing the optionals tells the two apart.
        std::optional<HelperBannerModel> banner;
    } cases[] = {
        {HelperStateChecking {}, std::nullopt},
        {HelperStateNotInstalled {},
         HelperBannerModel {"Fan speeds can be monitored, but controlling them requires a privileged helper.",
                            "Install Helper…"}},
        {HelperStateOutdated {}, HelperBannerModel {"The installed helper is out of date.", "Update Helper…"}},
        {HelperStateNotRunning {},
         HelperBannerModel {"The helper is installed but not responding.", "Reinstall Helper…"}},
        {HelperStateConnected {}, std::nullopt},
        {HelperStateUnauthorized {},
         HelperBannerModel {"The helper was installed for a different build of this app and won't accept its commands.",
                            "Reinstall Helper…"}},
        {HelperStateUnauthorized {HelperRefusal::programUnreadable},
         HelperBannerModel {"The helper can't read this app's program and won't accept its commands: it doesn't run as "
                            "root, and this copy runs as another user or is the installed one. Install the helper, or "
                            "run an uninstalled build as the helper's user.",
                            "Install Helper…"}},
        {HelperStateError {"Authorization was cancelled."},
         HelperBannerModel {"Authorization was cancelled.", "Try Again…"}},
        {HelperStateError {""}, HelperBannerModel {"", "Try Again…"}}, // still a banner
    };
    for (const auto& c : cases) {
        // index() gives only the alternative held, so the two unauthorized rows trace as the same
        // number, and so do the two error rows.
        SCOPED_TRACE(c.state.index());
        EXPECT_EQ(helperBanner(c.state, true), c.banner);
    }
}

TEST(ShellModelTest, BannerButtonDisabledWithoutHelperAccessButTextStays)
{
    const auto banner = helperBanner(HelperStateNotInstalled {}, false);
    // Ends the test on an empty result, because the lines below dereference the optional.
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->buttonEnabled);
    EXPECT_EQ(banner->buttonTitle, "Install Helper…");
    EXPECT_FALSE(helperBanner(HelperStateConnected {}, false));
}

TEST(ShellModelTest, WindowTitleFallsBackToTheSceneName)
{
    EXPECT_EQ(mainWindowTitle("MacBook Pro"), "MacBook Pro");
    EXPECT_EQ(mainWindowTitle(""), "Tavelin");
}

// Choices once kept in the controller's settings move to the standard store, once.
TEST(ShellModelTest, ViewPreferencesMoveFromTheControllersSettingsOnce)
{
    MemoryPreferencesStore suite;
    MemoryPreferencesStore standard;
    suite.set(PreferenceValue{std::string("Fans")}, "historyMetric");
    suite.set(PreferenceValue{3600.0}, "historyRange");
    suite.set(PreferenceValue{900.0}, "tileDetailRange");
    suite.set(PreferenceValue{true}, "launchAtLogin");
    standard.set(PreferenceValue{60.0}, "historyRange"); // chosen where it belongs: kept
    standard.set(PreferenceValue{std::string("Fans")}, "sensorCategory");

    moveViewPreferences(suite, standard);
    EXPECT_EQ(standard.stringForKey("historyMetric"), "Fans");
    // Both stores held this key, 3600 in suite and 60 in standard; the value already in standard
    // wins.
    EXPECT_EQ(standard.doubleForKey("historyRange"), 60);
    EXPECT_EQ(standard.doubleForKey("tileDetailRange"), 900);
    EXPECT_EQ(standard.stringForKey("sensorCategory"), "Fans");
    // historyRange leaves suite too, although its 3600 was not copied: a key is removed whether or
    // not its value was used.
    for (const char* key : {"historyMetric", "historyRange", "tileDetailRange"})
        EXPECT_FALSE(suite.objectForKey(key)) << key << " is read once";
    EXPECT_TRUE(suite.boolForKey("launchAtLogin")) << "the controller's own settings stay";

    // Later choices are not overwritten by a second pass.
    standard.set(PreferenceValue{120.0}, "tileDetailRange");
    // suite has no view keys left by now and standard already holds this one, so 120 must survive
    // rather than return to 900.
    moveViewPreferences(suite, standard);
    EXPECT_EQ(standard.doubleForKey("tileDetailRange"), 120);

    // One store for both (the production channel): nothing moves, nothing is lost.
    MemoryPreferencesStore same;
    same.set(PreferenceValue{3600.0}, "historyRange");
    // With source and target the same object, removing the key after finding it in the target
    // would delete the only copy of 3600.
    moveViewPreferences(same, same);
    EXPECT_EQ(same.doubleForKey("historyRange"), 3600);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
