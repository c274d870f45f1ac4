/*
 * Runs the main window against a fixture controller and checks it through its named child widgets.
 * Changes go from the controller through its queue to the bridge, which refreshes the window, and
 * clicks go the other way. A test that changes something therefore lets the queue and the refresh
 * run before it looks at the widgets. A shared helper binds and shows the window; the history test
 * does this by hand because it passes a preferences store of its own.
 */
#include "ui/shell/MainWindow.h"

#include "app/hardware/MachineInfo.h"
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "ui/chart/SeriesChart.h"
#include "ui/dashboard/HistoryCard.h"
#include "ui/common/ElidedLabel.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/HelperBanner.h"
#include "ui/shell/MainWindowBinding.h"
#include "ui/common/ShellActions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The main window bound to the fixture controller, shown offscreen.
struct BoundMainWindow
{
    // The order of the members matters. The bridge is built from the fixture, and the window is
    // later bound to the bridge, so the window must be destroyed first and the fixture last.
    TestFixtureController fixture;
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    MainWindow window;
    int settingsOpened = 0;

    BoundMainWindow()
    {
        ShellActions actions;
        // Captures this, which stays valid for the window's lifetime because the window is a
        // member of the same object.
        actions.openSettings = [this] { ++settingsOpened; };
        bindMainWindow(window, bridge, actions);
        window.show();
    }
    FanController& controller() { return *fixture.controller; }
    // Lets the controller's posted work and the bridge's refresh run.
    void refresh()
    {
        // The controller's work has to run first, since the refresh follows from it. The result of
        // wait() is ignored: if no refresh comes within 200 ms, nothing fails here and the
        // caller's own checks have to notice it.
        fixture.settle();
        QSignalSpy refreshed(&bridge, &ControllerBridge::refreshed);
        refreshed.wait(200);
    }
    // Gives null when no child has both this name and this type, so a test that doesn't check the
    // result crashes on a renamed widget.
    template <class T> T* find(const char* name) { return window.findChild<T*>(name); }
};

TEST(MainWindowTest, FixtureShowsProductFansAndSystem)
{
    BoundMainWindow main;
    EXPECT_EQ(main.window.objectName(), "main");
    EXPECT_EQ(main.window.size(), QSize(1100, 780));
    // The expected title depends on the machine the test runs on. One without a name falls back to
    // the app's name.
    const std::string product = MachineInfo::current().name;
    EXPECT_EQ(main.window.windowTitle().toStdString(), product.empty() ? "Tavelin" : product);

    EXPECT_FALSE(main.find<HelperBanner>("helperBanner")->isVisible()) << "connected: no banner, no divider";
    auto* card = main.find<QWidget>("fanCard-0");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("fanName")->text(), "Example Fan");
    // A label left at its default format guesses whether its text is markup. Plain text shows a
    // name with angle brackets as typed.
    EXPECT_EQ(card->findChild<QLabel*>("fanName")->textFormat(), Qt::PlainText);
    EXPECT_EQ(main.find<QAbstractButton>("thermalStatusPill")->text(), "Thermal pressure: Nominal");
    // These widgets exist even when their condition doesn't hold; they are hidden and not left
    // out, so visibility is what has to be checked.
    EXPECT_FALSE(main.find<QWidget>("noFansCard")->isVisible());
    EXPECT_FALSE(main.find<QWidget>("safeModeCard")->isVisible());
    EXPECT_FALSE(main.find<QWidget>("thermalGuardCard")->isVisible());
    EXPECT_FALSE(main.find<QWidget>("lowPowerBadge")->isVisible());
    EXPECT_EQ(main.find<ElidedLabel>("fansSubtitle")->text().toStdString(), main.controller().activePresetName());
    // A widget is visible only if its parents are shown too, so this relies on the window having
    // been shown. The null check comes first, so a missing widget fails under its name instead of
    // crashing.
    for (const char* place : {"presetBar", "sensorsPane", "statusBar", "overviewGrid", "historyCard",
                              "topProcessesCard"})
        EXPECT_TRUE(main.find<QWidget>(place) && main.find<QWidget>(place)->isVisible()) << place;

    main.find<QAbstractButton>("settingsButton")->click();
    EXPECT_EQ(main.settingsOpened, 1);
}

// The history card's choices are the views' own: they live in the store the window is given (the
// standard one), not in the controller's settings, which outside production are a channel's suite.
TEST(MainWindowTest, HistoryChoicesLiveInTheViewPreferences)
{
    TestFixtureController fixture;
    fixture.defaults.set(PreferenceValue {120.0}, "historyRange"); // where an earlier version kept it
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    // Handed over by address, so it is declared before the window and outlives it.
    MemoryPreferencesStore views;
    MainWindow window;
    bindMainWindow(window, bridge, ShellActions {}, &views);
    window.show();
    auto* card = window.findChild<HistoryCard*>("historyCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->chart()->config().range, 120) << "the earlier choice is kept";
    // The value is moved rather than copied: 120 is now in the view's store and gone from the
    // controller's.
    EXPECT_EQ(views.doubleForKey("historyRange"), 120);
    EXPECT_FALSE(fixture.defaults.objectForKey("historyRange")) << "and read from there only once";

    auto* metric = card->findChild<QComboBox*>("historyMetricPicker");
    ASSERT_NE(metric, nullptr);
    // Setting the index from code doesn't emit activated(), which Qt keeps for a choice made by
    // the user. The signal is sent by hand so that the card acts as if someone had picked the
    // entry.
    metric->setCurrentIndex(1);
    emit metric->activated(1);
    EXPECT_EQ(views.stringForKey("historyMetric"), "Fans");
    EXPECT_FALSE(fixture.defaults.objectForKey("historyMetric"));
}

TEST(MainWindowTest, ErrorAlertFollowsLastError)
{
    BoundMainWindow main;
    auto& content = *main.window.content();
    // Outside text: markup must show as typed.
    main.controller().setLastError("<b>SMC</b> write refused");
    main.refresh();
    ASSERT_TRUE(content.errorAlert());
    EXPECT_TRUE(content.errorAlert()->isVisible());
    EXPECT_EQ(content.errorAlert()->windowTitle(), "Fan Control");
    EXPECT_EQ(content.errorAlert()->text(), "<b>SMC</b> write refused");
    EXPECT_EQ(content.errorAlert()->textFormat(), Qt::PlainText);

    // The click closes the alert, and the refresh after it lets the window catch up, so the next
    // error starts with no alert open.
    content.errorAlert()->buttons().front()->click(); // "OK"
    main.refresh();
    EXPECT_FALSE(main.controller().lastError()) << "closing the alert clears the error";

    main.controller().setLastError("again");
    main.refresh();
    ASSERT_TRUE(content.errorAlert());
    EXPECT_EQ(content.errorAlert()->text(), "again") << "a new error brings the alert back";

    main.controller().setLastError(std::nullopt); // cleared elsewhere while the alert is up
    main.refresh();
    // Both outcomes are accepted: the alert may be gone altogether or only hidden. The pointer is
    // tested first, since it may be null by now.
    EXPECT_TRUE(!content.errorAlert() || !content.errorAlert()->isVisible());
    EXPECT_FALSE(main.controller().lastError());
}

TEST(MainWindowTest, FailedInstallShowsTheBannerWithItsText)
{
    BoundMainWindow main;
    main.controller().installHelper(); // the fixture's install always fails
    main.refresh();
    auto* banner = main.find<HelperBanner>("helperBanner");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(main.find<QLabel>("helperBannerMessage")->text(),
              "Helper access is disabled in this isolated development/test build.");
    EXPECT_EQ(main.find<QLabel>("helperBannerMessage")->textFormat(), Qt::PlainText);
    auto* button = main.find<QPushButton>("helperBannerButton");
    EXPECT_EQ(button->text(), "Try Again…");
    EXPECT_FALSE(button->isEnabled()) << "this build has no helper access";
}

TEST(MainWindowTest, QuickModePickerSwitchesEveryFan)
{
    BoundMainWindow main;
    auto* manual = main.find<QAbstractButton>("quickModeManual");
    ASSERT_TRUE(manual);
    EXPECT_TRUE(manual->isEnabled());
    // A disabled button ignores click(), so the check just before tells that cause apart from a
    // mode that failed to switch.
    manual->click();
    main.refresh();
    // The controller must have taken the mode and the buttons must agree with it: System loses its
    // mark when Manual gains one.
    EXPECT_EQ(main.controller().quickMode(), QuickMode::manual);
    EXPECT_TRUE(manual->isChecked());
    EXPECT_FALSE(main.find<QAbstractButton>("quickModeSystem")->isChecked());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
