/*
 * Runs the whole application over a fixture controller and checks its windows, launch, quit, tray
 * item, shortcuts and scenes from outside. The main window comes first; the other three follow its
 * first frame, or come as soon as windows() asks for them. Metrics and crash report offers sit on
 * the fixture's queue and move when a test advances it, while painting, exposure and key input
 * need the real Qt event loop. Environment and palette are shared by the whole test program, so
 * tests that alter them put them back.
 */
#include "ui/app/CorvaneApp.h"

#include <csignal>
#include <map>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "app/composition/ApplicationUpdates.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/TempFolder.h"
#include "fakes/TestFixtureController.h"
#include "platform/json/JsonCodec.h"
#include "qtsupport/TestPictures.h"
#include "ui/app/AppOverFixture.h"
#include "ui/crash/CrashReportWindow.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarPanel.h"
#include "ui/shell/SettingsWindow.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using RunningApp = AppOverFixture;

TEST(CorvaneAppTest, ScenesAndTheirOrder)
{
    RunningApp running;
    // No event has been processed yet, so the three windows that otherwise wait for the first
    // frame must be made by this call.
    const auto windows = running.app->windows();
    ASSERT_EQ(windows.size(), 4);
    EXPECT_EQ(windows[0]->objectName(), "main");
    EXPECT_EQ(windows[1]->objectName(), "menuBarPanel");
    EXPECT_EQ(windows[2]->objectName(), "settings");
    EXPECT_EQ(windows[3]->objectName(), "menuBarItem");
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[3]->isVisible()) << "no tray here: the stand-in item shows";
    EXPECT_EQ(running.app->menuBarPanel()->width(), 344);
    EXPECT_FALSE(running.app->tray()->toolTip().isEmpty());
}

// Nothing but the main window stands between launch and its first frame: the tray item, its panel
// and the settings window follow once that frame is painted.
TEST(CorvaneAppTest, TheOtherWindowsFollowTheMainWindowsFirstFrame)
{
    // Goes by Qt's own list of top-level widgets instead of asking the app, since windows() hands
    // out all four at once and would spoil the test of when they are made.
    const auto built = [] {
        QStringList names;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (QStringList{"menuBarPanel", "settings", "menuBarItem"}.contains(window->objectName()))
                names.append(window->objectName());
        return names;
    };
    // The list covers the whole program: a window left by an earlier test would count towards the
    // three below.
    ASSERT_TRUE(built().isEmpty()) << "left over from an earlier test";
    RunningApp running;
    EXPECT_TRUE(built().isEmpty());
    MainWindow* main = running.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    ASSERT_TRUE(QTest::qWaitFor([&] { return built().size() == 3; }));
    QWidget* item = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "menuBarItem")
            item = window;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible()) << "the stand-in tray item shows once it is built";
}

TEST(CorvaneAppTest, ClosedOrMinimisedMainWindowComesBack)
{
    RunningApp running;
    MainWindow* main = running.app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // Closing hides the window without destroying it: the same pointer is used again below.
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "the tray item stays";
    running.app->openMainWindow();
    EXPECT_TRUE(main->isVisible());
    main->showMinimized();
    running.app->openMainWindow();
    EXPECT_FALSE(main->isMinimized());

    main->close();
    running.app->bringMainWindowToFront(); // what a global shortcut asks of the controller
    EXPECT_TRUE(main->isVisible());
}

TEST(CorvaneAppTest, TerminationSignalRunsTheQuitSequenceOnce)
{
    RunningApp running;
    // The signal is raised from inside the event loop, because exec() must be running for the quit
    // to end it with 0. The guard ends it with 1, which fails the comparison instead of hanging
    // the run.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // a guard, not the expected path
    EXPECT_EQ(QApplication::exec(), 0);
    const auto& commands = running.fixture.helper.commands;
    const auto autoAll = std::find(commands.begin(), commands.end(), "AUTOALL");
    ASSERT_NE(autoAll, commands.end()) << "fans handed back at quit";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTOALL"), 1);
    // The order matters: a helper already let go could not be told to hand the fans back.
    EXPECT_EQ(std::find(autoAll, commands.end(), "<disconnect>") - autoAll, 1) << "then the helper is let go";
    running.app->delegate()->applicationWillTerminate();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTOALL"), 1) << "once only";
}

// Counts line ends, so a last line still without its newline is left out: two finished lines give
// 2.
std::size_t lineCount(const std::filesystem::path& file)
{
    const std::string text = TempFolder::read(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A report the crash handler could have left: written now, so newer than any offer before it.
void leaveCrashReport(const TempFolder& folder, const std::string& name)
{
    folder.write(name, "{\"name\":\"Corvane\",\"app_version\":\"1.0\"}\n{\"threads\":[]}\n");
}

TEST(CorvaneAppTest, LaunchStartsDiagnosticsAndOffersCrashReportsThatQuitDoesNotOutlive)
{
    for (const auto channel : {AppConfiguration::Channel::development, AppConfiguration::Channel::test}) {
        const bool testChannel = channel == AppConfiguration::Channel::test;
        SCOPED_TRACE(testChannel ? "test" : "development");
        TempFolder metrics;
        LaunchOptions options;
        options.qaMetricsPath = (metrics / "metrics.jsonl").string();
        RunningApp running(channel, options);
        // The report file gets a real time stamp from the file system, so the fixture's wall clock
        // is moved to real time to make the two comparable.
        running.fixture.queue.clock().setWallNow(std::chrono::system_clock::now());
        leaveCrashReport(running.reports, "Corvane-2026-01-01-120000.ips");
        running.finishLaunching();

        const auto file = metrics / "metrics.jsonl";
        EXPECT_EQ(lineCount(file), 1U) << "the first line at once";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(running.app->mainWindow()));
        running.fixture.queue.advanceBy(std::chrono::milliseconds(1999));
        EXPECT_EQ(running.crashReports.window(), nullptr);
        running.fixture.queue.advanceBy(std::chrono::milliseconds(1));
        if (testChannel) {
            EXPECT_EQ(running.crashReports.window(), nullptr) << "never offered in the test channel";
            EXPECT_FALSE(running.fixture.defaults.objectForKey("crash.lastOffered"));
        } else {
            ASSERT_NE(running.crashReports.window(), nullptr);
            EXPECT_TRUE(running.crashReports.window()->isVisible());
            EXPECT_EQ(running.crashReports.window()->windowTitle(), "Tavelin Crash Report");
            EXPECT_TRUE(running.fixture.defaults.objectForKey("crash.lastOffered"));
        }
        // 2000 ms have passed already, so 3 s more make 5 s and bring the second line.
        running.fixture.queue.advanceBy(std::chrono::seconds(3));
        EXPECT_EQ(lineCount(file), 2U) << "one more line every 5 s";
        const std::string text = TempFolder::read(file);
        // Starts after the first newline, so only the second line is parsed. Were it absent, the
        // rest would be empty and the parse would fail at the assertion.
        const auto line = json::parse(std::string_view(text).substr(text.find('\n') + 1));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->size(), 16U);
        EXPECT_TRUE(line->at("sessionSeconds").is_number());
        ASSERT_GE(line->at("windows").size(), 4U);
        // Whole objects are compared, so an extra or missing field in the window's entry fails
        // too.
        EXPECT_EQ(line->at("windows")[0],
                  (json::Json{{"id", "main"}, {"miniaturized", false}, {"occlusionVisible", true}, {"visible", true}}));
        EXPECT_FALSE(line->at("windows")[1].at("visible")) << "the tray panel is closed";

        running.app->delegate()->applicationWillTerminate();
        ASSERT_NE(running.app->delegate()->readOnlyDiagnostics(), nullptr);
        EXPECT_FALSE(running.app->delegate()->readOnlyDiagnostics()->running());
        // At one line every 5 s, 20 s would add four more if the diagnostics were still running.
        running.fixture.queue.advanceBy(std::chrono::seconds(20));
        EXPECT_EQ(lineCount(file), 2U) << "silent after quit";
    }
}

TEST(CorvaneAppTest, ProductionStartsNoDiagnosticsAndSafeModeOpensTheWeeksReports)
{
    TempFolder metrics;
    LaunchOptions options;
    options.qaMetricsPath = (metrics / "metrics.jsonl").string();
    RunningApp running(AppConfiguration::Channel::production, options);
    running.finishLaunching();
    // A metrics path is set, yet production makes no diagnostics object and writes no file: the
    // channel decides, not the option.
    EXPECT_EQ(running.app->delegate()->readOnlyDiagnostics(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(metrics / "metrics.jsonl"));
    EXPECT_FALSE(running.updates->available()) << "no feed or key in this bundle";

    auto* dashboard = running.app->mainWindow()->findChild<DashboardPane*>();
    ASSERT_NE(dashboard, nullptr);
    // Reports are limited to the last week by the clock, so it must agree with the real time stamp
    // of the file written below.
    running.fixture.queue.clock().setWallNow(std::chrono::system_clock::now());
    emit dashboard->sendCrashReportRequested();
    EXPECT_EQ(running.crashReports.window(), nullptr) << "no report of the last week: nothing opens";
    // The same signal is sent twice with only this file added in between, so the window can be put
    // down to the report; one from the helper counts as well.
    leaveCrashReport(running.reports, "CorvaneHelper-2026-01-01-120000.ips");
    emit dashboard->sendCrashReportRequested();
    ASSERT_NE(running.crashReports.window(), nullptr);
    EXPECT_TRUE(running.crashReports.window()->isVisible());
}

// Shared with lookup, which takes nothing but a name; each case in the scene selector test
// replaces the whole map.
std::map<std::string, std::string> environment;

// A missing name gives nullopt, while a name set to an empty value gives an empty string; the
// scene selector test depends on the difference.
std::optional<std::string> lookup(const char* name)
{
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The point is global and is mapped into the target at each call, because a drag moves the target
// and a local point from the press would no longer fit. sendEvent delivers at once, without the
// event loop.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(CorvaneAppTest, StandInTrayItemIsAnOrdinaryWindowThatMovesAndRemembersWhere)
{
    RunningApp running;
    QWidget* item = running.app->tray()->standInWindow();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "not above every window";
    const QPoint start = item->pos();
    // Grabbed 5 points in from the corner: moving the pointer by (-200, 60) must move the window
    // by exactly that, not put its corner at the pointer.
    const QPoint grab = item->mapToGlobal(QPoint(5, 5));
    sendMouse(item, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouse(item, QEvent::MouseMove, grab + QPoint(-200, 60), Qt::LeftButton);
    sendMouse(item, QEvent::MouseButtonRelease, grab + QPoint(-200, 60), Qt::NoButton);
    EXPECT_EQ(item->pos(), start + QPoint(-200, 60));
    EXPECT_FALSE(running.app->menuBarPanel()->isVisible()) << "a drag is not a click";
    const QPoint left = item->pos();
    running.app->tray()->setLabel(QPixmap(40, 16), QIcon(), "new readings");
    EXPECT_EQ(item->pos(), left) << "a new label leaves it where it was put";

    // Press and release at the same point count as a click. The point is worked out again because
    // the window has moved.
    sendMouse(item, QEvent::MouseButtonPress, item->mapToGlobal(QPoint(5, 5)), Qt::LeftButton);
    sendMouse(item, QEvent::MouseButtonRelease, item->mapToGlobal(QPoint(5, 5)), Qt::NoButton);
    EXPECT_TRUE(running.app->menuBarPanel()->isVisible()) << "a click still opens the panel";
    running.app->menuBarPanel()->hide();

    // Reset first: launch() builds the new app before it replaces the old pointer, so without this
    // two apps would be alive together. The position survives in the fixture's settings.
    running.app.reset();
    running.launch();
    EXPECT_EQ(running.app->tray()->standInWindow()->pos(), left) << "the next run puts it back there";
}

TEST(CorvaneAppTest, TrayLabelIsPaintedAgainWhenTheDesktopTurnsDark)
{
    RunningApp running;
    auto* label = running.app->tray()->standInWindow()->findChild<QLabel*>("menuBarItemLabel");
    ASSERT_TRUE(label);
    const QImage light = label->pixmap().toImage();
    // The palette belongs to the whole program, so it is kept and put back for the tests that
    // follow.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    QApplication::processEvents();
    EXPECT_NE(label->pixmap().toImage(), light) << "the label's text and symbol take the dark palette's colours";
    QApplication::setPalette(before);
}

TEST(CorvaneAppTest, PanelFooterAndSectionPlaces)
{
    RunningApp running;
    MenuBarPanel* panel = running.app->menuBarPanel();
    auto* settings = panel->findChild<QPushButton*>("panelSettingsButton");
    auto* quit = panel->findChild<QPushButton*>("quitButton");
    auto* open = panel->findChild<QPushButton*>("openMainWindowButton");
    EXPECT_EQ(settings->text(), "Settings…");
    EXPECT_EQ(settings->property("symbol"), "gearshape");
    EXPECT_FALSE(settings->icon().isNull());
    EXPECT_EQ(quit->toolTip(), "Quit Tavelin and return fans to Automatic");
    // The panel has to be shown and its events processed before the layout gives the buttons their
    // final places.
    running.app->tray()->togglePanel();
    QApplication::processEvents();
    // The gap runs from one button's right edge to the next one's left edge: Settings at x 100 and
    // 60 wide ends at 160, so Quit may start at 168 or later.
    EXPECT_GE(quit->x() - (settings->x() + settings->width()), 8) << "8 points between controls";
    EXPECT_GT(settings->x(), open->x() + open->width() + 8);

    for (const char* section : {"fans", "systemMetrics", "topProcesses", "temperatures", "presets"})
        EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("popoverSection-%1").arg(section))) << section;

    PopoverConfig config = running.fixture.controller->popoverConfig();
    // With fans hidden, systemMetrics becomes the first section, which is why its divider must go.
    config.hiddenSections = {PopoverConfig::Section::fans, PopoverConfig::Section::presets};
    running.fixture.controller->setPopoverConfig(config);
    QTest::qWait(0);
    EXPECT_FALSE(panel->findChild<QWidget*>("panelSection-fans")) << "a hidden section has no place";
    EXPECT_FALSE(
        panel->findChild<QWidget*>("panelSection-systemMetrics")->findChild<QWidget*>("sectionDivider")->isVisible())
        << "no divider above the first section";
    QApplication::processEvents(); // the popover's new height
    writePictures(panel, "tray-panel");
}

TEST(CorvaneAppTest, SettingsAndQuitShortcutsWorkInEveryWindow)
{
    RunningApp running;
    const QList<QWidget*> windows{running.app->mainWindow(), running.app->settingsWindow(),
                                  running.app->menuBarPanel()};
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        QStringList shortcuts;
        for (QAction* action : window->actions())
            shortcuts << action->shortcut().toString();
        EXPECT_TRUE(shortcuts.contains("Ctrl+,"));
        EXPECT_TRUE(shortcuts.contains("Ctrl+Q"));
    }
    // A key shortcut fires in the active window, so activation is awaited before the key is sent.
    running.app->mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(running.app->mainWindow()));
    QTest::keyClick(running.app->mainWindow(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(running.app->settingsWindow()->isVisible()) << "Ctrl+, opens Settings";
    ASSERT_TRUE(QTest::qWaitForWindowActive(running.app->settingsWindow()));
    QAction* quit = nullptr;
    for (QAction* action : running.app->settingsWindow()->actions())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            quit = action;
    ASSERT_TRUE(quit);
    // The spy is a receiver of its own, so it still counts after the app's connections to the
    // action are cut.
    QSignalSpy triggered(quit, &QAction::triggered);
    // The quit itself would end the test program: stop the action from quitting, keep the key path.
    quit->disconnect(running.app.get());
    QTest::keyClick(running.app->settingsWindow(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1) << "Ctrl+Q from the settings window";
}

TEST(CorvaneAppTest, SettingsSceneIsCentredAndTheContentViewForgotten)
{
    // Set before the app is built, because it is read during the launch, and cleared straight
    // after so that later tests start without it.
    qputenv("TAVELIN_UI_SCENE", "settings");
    RunningApp running;
    qunsetenv("TAVELIN_UI_SCENE");
    MainWindow* window = running.app->mainWindow();
    EXPECT_EQ(window->content(), nullptr) << "the replaced content view is not reachable";
    QApplication::processEvents();
    auto* view = window->findChild<SettingsView*>();
    ASSERT_TRUE(view);
    // Both rectangles are in the central widget's coordinates, so their centres can be compared; 2
    // pixels are allowed for rounding.
    const QRect area = window->centralWidget()->rect();
    const QRect placed(view->mapTo(window->centralWidget(), QPoint(0, 0)), view->size());
    EXPECT_NEAR(placed.center().x(), area.center().x(), 2);
    EXPECT_NEAR(placed.center().y(), area.center().y(), 2);
    writePictures(window, "settings-scene");
}

TEST(CorvaneAppTest, SceneSelectorIsReadInTheTestChannelOnly)
{
    using Channel = AppConfiguration::Channel;
    environment = {{"TAVELIN_UI_SCENE", "settings"}};
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::test, lookup), "settings");
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::production, lookup), std::nullopt);
    // A variable set to nothing stays an empty string and is not turned into nullopt.
    environment = {{"TAVELIN_UI_SCENE", ""}};
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::test, lookup), "");
    environment = {};
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::test, lookup), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
