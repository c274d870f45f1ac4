// Pictures of every view state, written when CVN_TEST_PICTURES names a folder (src/ui/README.md):
// the main window's states, the tray panel, each settings pane and the popovers. Without the
// variable it still walks every state, so each stays reachable.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/composition/ApplicationUpdates.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/TempFolder.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/app/AppOverFixture.h"
#include "ui/app/CorvaneApp.h"
#include "ui/common/CapsuleButton.h"
#include "ui/common/SheetHost.h"
#include "ui/crash/CrashReportWindow.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/presets/PresetBar.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarPanel.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

struct PicturedApp : AppOverFixture
{
    PicturedApp() { finishLaunching(); }
};

TEST(ViewPicturesTest, EveryWindowStateAndPopover)
{
    PicturedApp pictured;
    MainWindow* main = pictured.app->mainWindow();
    DashboardPane* dashboard = main->content()->dashboard();
    writePictures(main, "main");

    // The preset bar's "New" opens the preset editor over the window.
    main->content()->presetBar()->findChild<QToolButton*>("newPreset")->click();
    Sheet* presetSheet = main->content()->sheets()->current();
    ASSERT_TRUE(presetSheet);
    writePictures(presetSheet, "sheet-new-preset");
    presetSheet->reject();
    pictured.settle();

    // The fans section's notices, as the model can ask for them.
    FansSectionModel notices;
    notices.fansSubtitle = "Thermal guard → macOS Automatic";
    notices.showsSafeModeNotice = true;
    notices.thermalGuardNotice = thermalGuardNotice(ThermalState::critical, false);
    notices.fanIDs = {0};
    dashboard->renderFans(notices);
    dashboard->renderSystemHeader({true, thermalStatusPill(ThermalState::critical)});
    EXPECT_TRUE(main->findChild<QWidget*>("thermalGuardCard")->isVisible());
    writePictures(main, "main-notices");
    FansSectionModel noFans;
    noFans.showsNoFansPlaceholder = true;
    dashboard->renderFans(noFans);
    EXPECT_TRUE(main->findChild<QWidget*>("noFansCard")->isVisible());
    writePictures(main, "main-no-fans");

    pictured.fixture.controller->installHelper(); // fails in this build: the banner
    pictured.settle();
    EXPECT_TRUE(main->findChild<QWidget*>("helperBanner")->isVisible());
    writePictures(main, "main-helper-banner");

    main->findChild<CapsuleButton*>("thermalStatusPill")->click();
    ASSERT_TRUE(dashboard->thermalDetail());
    pictured.settle(); // the chart's first beat
    writePictures(dashboard->thermalDetail(), "popover-thermal");
    dashboard->thermalDetail()->close();

    main->findChild<QAbstractButton*>("healthFooter")->click();
    auto* diagnostics = main->findChild<QFrame*>("diagnosticsPopover");
    ASSERT_TRUE(diagnostics);
    writePictures(diagnostics, "popover-diagnostics");
    diagnostics->close();

    // The processes card at the foot of the dashboard, as a busy reading fills it.
    dashboard->topProcessesCard()->render(makeTopProcesses(
        {{{501, "Xcode", 250, 3221225472, 1700000000, 0},
          {502, "A helper process with a name far too long to fit its row", 100, 734003200, 1700000000, 0},
          {503, "kernel_task", 23.4, 52428800, 1700000000, 0}}}));
    for (int turn = 0; turn < 2; ++turn)
        pictured.settle(); // laid out, and the icons told their window is on screen
    dashboard->verticalScrollBar()->setValue(dashboard->verticalScrollBar()->maximum());
    writePictures(main, "main-top-processes");
    dashboard->verticalScrollBar()->setValue(0);

    pictured.app->tray()->togglePanel();
    EXPECT_TRUE(pictured.app->menuBarPanel()->isVisible());
    writePictures(pictured.app->menuBarPanel(), "tray-panel");
    pictured.app->menuBarPanel()->hide();
    writePictures(pictured.app->tray()->standInWindow(), "tray-item");

    SettingsWindow* settings = pictured.app->settingsWindow();
    settings->present();
    for (const SettingsPane pane : allSettingsPanes) {
        settings->view()->select(pane);
        QApplication::processEvents();
        EXPECT_EQ(settings->view()->paneView()->property("pane").toString().toStdString(), settingsPaneTitle(pane));
        writePictures(settings, QStringLiteral("settings-%1").arg(static_cast<int>(pane)));
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
