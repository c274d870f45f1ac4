/*
 * Checks that filling the menu leaves the applications unread until the menu announces that it is
 * about to show. A fake source with a fixed clock counts its reads, and the test emits the signal
 * itself instead of opening the menu.
 */
#include "ui/presets/TemporaryPresetMenu.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Listing the applications reads every process: a menu filled along with its window lists them
// only when it opens, afresh each time.
TEST(TemporaryPresetMenuTest, ReadsTheApplicationsOnlyWhenItOpens)
{
    // Static, so the lambdas can use it without a capture and return a reference that stays valid.
    static const Calendar calendar = *Calendar::inTimeZone("UTC");
    int reads = 0;
    TemporaryPresetMenuSource source;
    source.now = [] { return *calendar.exactDate({1, 2024, 6, 3, 12, 0, 0}); };
    source.calendar = []() -> const Calendar& { return calendar; };
    source.apps = [&reads] {
        ++reads;
        return std::vector<RunningAppInfo> {{"org.example.editor", "Editor", 42, std::nullopt}};
    };
    source.apply = [](const Preset&, const TemporaryOverride::Expiry&) {};

    QMenu menu;
    fillTemporaryPresetMenu(menu, Preset::quiet(), source);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(menu.actions().size(), 5) << "the four durations and the evening";
    EXPECT_FALSE(menu.findChild<QMenu*>("untilAppQuitsMenu"));

    emit menu.aboutToShow();
    EXPECT_EQ(reads, 1);
    // Found by object name; the same search had to fail before the signal.
    const QMenu* apps = menu.findChild<QMenu*>("untilAppQuitsMenu");
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->actions().size(), 1);
    emit menu.aboutToShow();
    EXPECT_EQ(reads, 2) << "read afresh each time it opens";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
