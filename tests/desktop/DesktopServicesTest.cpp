#include "desktop/DesktopServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "DesktopTestSupport.h"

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

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
