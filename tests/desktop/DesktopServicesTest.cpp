#include "DesktopTestSupport.h"
#include "desktop/DesktopServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tavelin {
namespace {

TEST(DesktopServicesTest, AllServicesComeUpOnOneDisplayAndBus)
{
    ensureQtApplication();
    XvfbServer xvfb;
    PrivateBus bus;
    ASSERT_TRUE(xvfb.started() && bus.started());
    const auto address = QString::fromStdString(bus.address());
    ManualMainQueue queue;
    {
        DesktopServices::Options options;
        options.bundleIdentifier = "com.pellam.corvane";
        options.isAppBundle = true;
        options.displayName = xvfb.display();
        options.sessionBus = QDBusConnection::connectToBus(address, QStringLiteral("services-session"));
        options.systemBus = QDBusConnection::connectToBus(address, QStringLiteral("services-system"));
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

        services.notifications->deliver(TriggeredAlert {}); // no notification server either
        ASSERT_TRUE(pumpUntil(queue, [&] {
            return services.notifications->permissionStatus() == NotificationPermissionStatus::denied;
        }));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("services-session"));
    QDBusConnection::disconnectFromBus(QStringLiteral("services-system"));
}

} // namespace
} // namespace tavelin
