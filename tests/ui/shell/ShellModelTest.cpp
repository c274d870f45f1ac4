#include "ui/shell/ShellModel.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(ShellModelTest, HelperBannerByState)
{
    const struct
    {
        HelperState state;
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
        {HelperStateError {"Authorization was cancelled."},
         HelperBannerModel {"Authorization was cancelled.", "Try Again…"}},
        {HelperStateError {""}, HelperBannerModel {"", "Try Again…"}}, // still a banner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.index());
        EXPECT_EQ(helperBanner(c.state, true), c.banner);
    }
}

TEST(ShellModelTest, BannerButtonDisabledWithoutHelperAccessButTextStays)
{
    const auto banner = helperBanner(HelperStateNotInstalled {}, false);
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

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
