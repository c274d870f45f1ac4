/*
 * Checks the settings window from its pane titles to its live widgets. The first test maps each
 * pane to its title and back. The second builds a window over a bridge and an update controller,
 * then changes the selection by sidebar row and by select(), expecting the other side to follow
 * each time. Its row numbers follow the order of the titles in the first test.
 */
#include "ui/shell/SettingsWindow.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>

#include "app/shell/UpdateController.h"
#include "desktop/ControllerBridge.h"
#include "desktop/TestApplication.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TestFixtureController.h"
#include "ui/updates/UpdateSettings.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(SettingsPaneTest, TitlesAreTheIdentity)
{
    const char* const titles[] = {"General",        "Automation", "Schedules", "Shortcuts", "Alerts & Logs",
                                  "Menu & Popover", "Helper",     "Updates",   "Support"};
    // Stops on a length mismatch, since the loop indexes titles by the number of panes and would
    // read past the array if a pane were added.
    ASSERT_EQ(std::size(titles), allSettingsPanes.size());
    for (std::size_t i = 0; i < allSettingsPanes.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(settingsPaneTitle(allSettingsPanes[i]), titles[i]);
        EXPECT_EQ(settingsPaneFromTitle(titles[i]), allSettingsPanes[i]);
        EXPECT_FALSE(settingsPaneSymbol(allSettingsPanes[i]).empty());
    }
    // Lookup is exact: another case or a trailing space gives no pane rather than the nearest one.
    EXPECT_EQ(settingsPaneFromTitle("alerts & logs"), std::nullopt);
    EXPECT_EQ(settingsPaneFromTitle("General "), std::nullopt);
}

TEST(SettingsWindowTest, SidebarOpensOnGeneralAndBuildsEachPaneAnew)
{
    ManualMainQueue queue;
    UpdateController updates([](const AppConfiguration&, SoftwareUpdaterDelegate&) { return nullptr; }, queue,
                             [](auto done) { done(true); }, [](std::string) {});
    TestFixtureController fixture;
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    ScriptedDialogSeams seams;
    SettingsWindow window(bridge, updates, seams.seams());
    window.show();
    SettingsView& view = *window.view();
    EXPECT_EQ(view.size(), QSize(740, 560));
    auto* sidebar = view.findChild<QListWidget*>("settingsSidebar");
    ASSERT_NE(sidebar, nullptr);
    EXPECT_EQ(sidebar->width(), 184);
    ASSERT_EQ(sidebar->count(), 9);
    EXPECT_EQ(sidebar->item(6)->text(), "Helper");
    EXPECT_EQ(sidebar->currentRow(), 0);
    EXPECT_EQ(view.selection(), SettingsPane::general);

    sidebar->setCurrentRow(7);
    EXPECT_EQ(view.selection(), SettingsPane::updates);
    // QPointer turns null when its widget is destroyed, so the later check can see the deletion
    // without touching freed memory.
    QPointer<QWidget> pane = view.paneView();
    ASSERT_NE(qobject_cast<UpdateSettings*>(pane.data()), nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(view.size(), QSize(740, 560)) << "whatever pane is shown";
    if (const char* pictures = std::getenv("TAVELIN_TEST_PICTURES"))
        window.grab().save(QString(pictures) + "/settings-updates.png");

    // The test processes no events between this call and the null check, so a pane merely queued
    // for deletion would fail it.
    view.select(SettingsPane::support);
    EXPECT_EQ(sidebar->currentRow(), 8);
    EXPECT_TRUE(pane.isNull()) << "the pane left behind is gone";
    view.select(SettingsPane::updates);
    EXPECT_NE(view.paneView(), nullptr);
    EXPECT_EQ(sidebar->currentRow(), 7);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
