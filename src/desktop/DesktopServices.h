#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>

#include "app/automation/HotKeyBackend.h"
#include "app/automation/LiveNotificationDeliverer.h"
#include "desktop/DBusNotificationCenter.h"
#include "desktop/LinuxWorkspace.h"
#include "desktop/LogindSleepWakeSource.h"
#include "desktop/XkbKeyboardLayout.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

// Whether the user's session bus can be found without starting one: an address in `address`
// (DBUS_SESSION_BUS_ADDRESS), or a socket of this user's named "bus" in `runtimeFolder`
// (XDG_RUNTIME_DIR), where libdbus looks before it falls back to autolaunching a bus.
bool sessionBusIsAdvertised(const char* address, const char* runtimeFolder);

// The session bus, or a disconnected connection where none is advertised: libdbus would otherwise
// run dbus-launch (searched along PATH) to start a bus of this process's own, on which no
// notification service would answer, and the launch waits for it.
QDBusConnection sessionBusWithoutAutolaunch();

// The live desktop services the controller borrows in the windowed application, built together
// on the main thread's Qt event loop: running applications, keyboard layout, sleep and wake,
// notifications and the hot-key backend factory. The program hands them to the composition root
// and keeps this object alive until the controller is gone. Every service copes with a missing
// desktop feature on its own (see each class).
class DesktopServices
{
public:
    struct Options
    {
        std::optional<std::string> bundleIdentifier; // the running bundle's own identifier
        // Delivers notifications only when running from the installed application layout (the
        // bundle's information beside the executable).
        bool isAppBundle = false;
        std::optional<std::string> displayName; // absent: $DISPLAY
        QDBusConnection sessionBus = sessionBusWithoutAutolaunch();
        QDBusConnection systemBus = QDBusConnection::systemBus();
        std::optional<LinuxWorkspace::Options> workspace; // absent: the live user, process and folders
    };

    DesktopServices(MainQueue& mainQueue, Options options);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // The journal as the log's sink where one listens; stderr (the default) otherwise.
    static void installLogSink();

    std::shared_ptr<LinuxWorkspace> workspace;
    std::shared_ptr<XkbKeyboardLayout> keyboardLayout;
    std::unique_ptr<LogindSleepWakeSource> sleepWake;
    std::shared_ptr<DBusNotificationCenter> notificationCenter;
    std::unique_ptr<LiveNotificationDeliverer> notifications;
    // A new X11 hot-key backend on the same display, for the shortcut registrar.
    std::function<std::shared_ptr<HotKeyBackend>()> makeHotKeyBackend;
};

} // namespace tavelin
