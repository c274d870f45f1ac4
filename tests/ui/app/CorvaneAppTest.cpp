#include "ui/app/CorvaneApp.h"

#include "fakes/TestFixtureController.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenuBarPanel.h"
#include "ui/shell/SettingsWindow.h"

#include <csignal>
#include <map>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavelin {
namespace {

struct RunningApp
{
    TestFixtureController fixture;
    CorvaneApp app {{*fixture.controller, fixture.helper, fixture.queue, AppConfiguration::Channel::test},
                    LaunchOptions {},
                    TrayHost::Mode::standInWindow};
    RunningApp() { app.start(); }
};

TEST(CorvaneAppTest, ScenesAndTheirOrder)
{
    RunningApp running;
    const auto windows = running.app.windows();
    ASSERT_EQ(windows.size(), 4);
    EXPECT_EQ(windows[0]->objectName(), "main");
    EXPECT_EQ(windows[1]->objectName(), "menuBarPanel");
    EXPECT_EQ(windows[2]->objectName(), "settings");
    EXPECT_EQ(windows[3]->objectName(), "menuBarItem");
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(windows[3]->isVisible()) << "no tray here: the stand-in item shows";
    EXPECT_EQ(running.app.menuBarPanel()->width(), 344);
    EXPECT_FALSE(running.app.tray()->toolTip().isEmpty());
}

TEST(CorvaneAppTest, ClosedOrMinimisedMainWindowComesBack)
{
    RunningApp running;
    MainWindow* main = running.app.mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "the tray item stays";
    running.app.openMainWindow();
    EXPECT_TRUE(main->isVisible());
    main->showMinimized();
    running.app.openMainWindow();
    EXPECT_FALSE(main->isMinimized());

    main->close();
    running.app.bringMainWindowToFront(); // what a global shortcut asks of the controller
    EXPECT_TRUE(main->isVisible());
}

TEST(CorvaneAppTest, TerminationSignalRunsTheQuitSequenceOnce)
{
    RunningApp running;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); }); // a guard, not the expected path
    EXPECT_EQ(QApplication::exec(), 0);
    const auto& commands = running.fixture.helper.commands;
    const auto autoAll = std::find(commands.begin(), commands.end(), "AUTOALL");
    ASSERT_NE(autoAll, commands.end()) << "fans handed back at quit";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTOALL"), 1);
    EXPECT_EQ(std::find(autoAll, commands.end(), "<disconnect>") - autoAll, 1) << "then the helper is let go";
    running.app.delegate()->applicationWillTerminate();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AUTOALL"), 1) << "once only";
}

std::map<std::string, std::string> environment;

std::optional<std::string> lookup(const char* name)
{
    const auto found = environment.find(name);
    return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
}

TEST(CorvaneAppTest, SceneSelectorIsReadInTheTestChannelOnly)
{
    using Channel = AppConfiguration::Channel;
    environment = {{"TAVELIN_UI_SCENE", "settings"}};
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::test, lookup), "settings");
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::production, lookup), std::nullopt);
    environment = {{"TAVELIN_UI_SCENE", ""}};
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::test, lookup), "");
    environment = {};
    EXPECT_EQ(CorvaneApp::fixtureScene(Channel::test, lookup), std::nullopt);
}

} // namespace
} // namespace tavelin
