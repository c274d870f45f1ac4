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
        QDBusConnection sessionBus = QDBusConnection::sessionBus();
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
