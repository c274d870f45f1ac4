#include "desktop/DesktopServices.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <unistd.h>

#include "DesktopTestSupport.h"
#include "fakes/TempFolder.h"
#include "platform/identity/SecureStart.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(DesktopServicesTest, AllServicesComeUpOnOneDisplayAndBus)
{
    XvfbServer xvfb;
    PrivateBus bus;
    ASSERT_TRUE(xvfb.started() && bus.started());
    ManualMainQueue queue;
    {
        DesktopServices::Options options;
        options.bundleIdentifier = "com.pellam.corvane";
        options.isAppBundle = true;
        options.displayName = xvfb.display();
        options.sessionBus = bus.connect(QStringLiteral("session"));
        options.systemBus = bus.connect(QStringLiteral("system"));
        options.workspace = LinuxWorkspace::liveOptions(options.bundleIdentifier);
        options.workspace->desktopEntryFolders.clear();
        DesktopServices services(queue, std::move(options));

        EXPECT_TRUE(services.workspace->hasDisplay());
        const auto apps = services.workspace->runningApplications();
        ASSERT_TRUE(apps);
        const auto self = std::find_if(apps->begin(), apps->end(), [](const WorkspaceApplication& app) {
            return app.processIdentifier == ::getpid();
        });
        ASSERT_NE(self, apps->end());
        EXPECT_EQ(self->bundleIdentifier, "com.pellam.corvane");
        EXPECT_TRUE(services.keyboardLayout->isAvailable());
        EXPECT_TRUE(services.makeHotKeyBackend()->installHandler([](std::uint32_t) {}));

        services.sleepWake->setHandlers({[] {}, [] {}}); // no logind on this bus
        ASSERT_TRUE(pumpUntil(queue, [&] { return services.sleepWake->inhibitorError().has_value(); }));

        services.notifications->deliver(TriggeredAlert{}); // no notification server either
        ASSERT_TRUE(pumpUntil(
            queue, [&] { return services.notifications->permissionStatus() == NotificationPermissionStatus::denied; }));
    }
}

// libdbus reads the bus addresses once per process, so a process of its own (which runs the test
// again up to the statement) starts from scratch: the environment as the application prepares it,
// with no session bus to find, a display (libdbus autolaunches only for one) and a dbus-launch on
// PATH that leaves a mark when it runs.
TEST(DesktopServicesTest, NoSessionBusIsStartedWhereNoneIsAdvertised)
{
    TempFolder bin;
    const auto mark = bin / "launched";
    const auto launcher = bin.write("dbus-launch", "#!/bin/sh\n: >'" + mark.string() + "'\nexit 1\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    TempFolder runtime;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::clearenv();
            ::setenv("PATH", bin.path().c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            ::setenv("DISPLAY", ":99", 1);
            prepareEnvironmentAtStart(false);
            const bool connected = QDBusConnection::sessionBus().isConnected();
            if (std::filesystem::exists(mark)) {
                std::fputs("dbus-launch ran", stderr);
                ::_exit(1);
            }
            // No exit handlers: a sanitized build's leak check would judge Qt's live globals.
            ::_exit(connected ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
