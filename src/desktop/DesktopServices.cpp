#include "desktop/DesktopServices.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/TavelinIdentity.h"
#include "desktop/JournalLogSink.h"
#include "desktop/X11HotKeyBackend.h"
#include "platform/Log.h"

namespace tavelin {

bool sessionBusIsAdvertised(const char* address, const char* runtimeFolder)
{
    if (address != nullptr && *address != '\0')
        return true;
    if (runtimeFolder == nullptr || *runtimeFolder != '/')
        return false;
    struct stat info
    {
    };
    const std::string socket = std::string(runtimeFolder) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

QDBusConnection sessionBusWithoutAutolaunch()
{
    if (sessionBusIsAdvertised(::getenv("DBUS_SESSION_BUS_ADDRESS"), ::getenv("XDG_RUNTIME_DIR")))
        return QDBusConnection::sessionBus();
    // A name of no open connection: disconnected, and every call on it fails at once.
    return QDBusConnection(QStringLiteral("com.pellam.corvane.no-session-bus"));
}

DesktopServices::DesktopServices(MainQueue& mainQueue, Options options)
{
    auto workspaceOptions = options.workspace.value_or(LinuxWorkspace::liveOptions(options.bundleIdentifier));
    workspaceOptions.displayName = options.displayName;
    workspace = std::make_shared<LinuxWorkspace>(std::move(workspaceOptions));
    keyboardLayout = std::make_shared<XkbKeyboardLayout>(options.displayName);
    sleepWake = std::make_unique<LogindSleepWakeSource>(options.systemBus);
    notificationCenter = std::make_shared<DBusNotificationCenter>(
        options.sessionBus, QStringLiteral("Tavelin"),
        QString::fromStdString(options.bundleIdentifier.value_or(std::string(TavelinIdentity::bundleID))));
    notifications = std::make_unique<LiveNotificationDeliverer>(notificationCenter, mainQueue, options.isAppBundle);
    makeHotKeyBackend = [&mainQueue, display = options.displayName]() -> std::shared_ptr<HotKeyBackend> {
        return std::make_shared<X11HotKeyBackend>(mainQueue, display);
    };
}

DesktopServices::~DesktopServices() = default;

void DesktopServices::installLogSink()
{
    if (auto sink = JournalLogSink::systemSink())
        Log::setSink(std::move(sink));
}

} // namespace tavelin
