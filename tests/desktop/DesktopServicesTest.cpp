#include "desktop/DesktopServices.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "DesktopTestSupport.h"
#include "fakes/TempFolder.h"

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

// Binds a Unix socket at `path`, as a bus daemon would; closed again at once (the name stays).
bool bindSocketAt(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

TEST(DesktopServicesTest, TheSessionBusIsAdvertisedByItsAddressOrTheUsersRuntimeSocket)
{
    TempFolder withSocket;
    ASSERT_TRUE(bindSocketAt(withSocket / "bus"));
    TempFolder withFile;
    withFile.write("bus", "");
    TempFolder empty;
    const struct
    {
        const char* address;
        std::optional<std::string> runtime;
        bool advertised;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", std::nullopt, true},
        {nullptr, withSocket.path().string(), true},
        {"", withSocket.path().string(), true},
        {nullptr, std::nullopt, false},
        {"", empty.path().string(), false},
        {nullptr, withFile.path().string(), false},
        {nullptr, "relative/folder", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessionBusIsAdvertised(c.address, c.runtime ? c.runtime->c_str() : nullptr), c.advertised)
            << (c.address ? c.address : "(no address)") << ", " << c.runtime.value_or("(no runtime folder)");
    }
}

TEST(DesktopServicesTest, NoSessionBusIsStartedWhereNoneIsAdvertised)
{
    // A dbus-launch on PATH that leaves a mark when libdbus autolaunches a bus through it.
    TempFolder bin;
    const auto mark = bin / "launched";
    const auto launcher = bin.write("dbus-launch", "#!/bin/sh\n: >'" + mark.string() + "'\nexit 1\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    TempFolder runtime;
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto address = saved("DBUS_SESSION_BUS_ADDRESS"), path = saved("PATH"), folder = saved("XDG_RUNTIME_DIR"),
               display = saved("DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("DISPLAY", ":99", 1); // libdbus autolaunches only for a display
    ::setenv("PATH", bin.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    const bool connected = sessionBusWithoutAutolaunch().isConnected();

    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    };
    restore("DBUS_SESSION_BUS_ADDRESS", address);
    restore("PATH", path);
    restore("XDG_RUNTIME_DIR", folder);
    restore("DISPLAY", display);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(std::filesystem::exists(mark)) << "dbus-launch ran";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
