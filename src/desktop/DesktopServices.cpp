/*
 * Builds the desktop-facing services from one set of options and keeps them as members; installing
 * the log sink is a separate step.
 */
#include "desktop/DesktopServices.h"

#include "core/TavelinIdentity.h"
#include "desktop/JournalLogSink.h"
#include "desktop/X11HotKeyBackend.h"
#include "platform/Log.h"

namespace tavelin {

DesktopServices::DesktopServices(MainQueue& mainQueue, Options options)
{
    // The display name is set on given and live options alike, so the workspace, keyboard layout
    // and hot keys use the same display.
    auto workspaceOptions = options.workspace.value_or(LinuxWorkspace::liveOptions(options.bundleIdentifier));
    workspaceOptions.displayName = options.displayName;
    workspace = std::make_shared<LinuxWorkspace>(std::move(workspaceOptions));
    keyboardLayout = std::make_shared<XkbKeyboardLayout>(options.displayName);
    sleepWake = std::make_unique<LogindSleepWakeSource>(options.systemBus);
    notificationCenter = std::make_shared<DBusNotificationCenter>(
        options.sessionBus, QStringLiteral("Tavelin"),
        QString::fromStdString(options.bundleIdentifier.value_or(std::string(TavelinIdentity::bundleID))));
    notifications = std::make_unique<LiveNotificationDeliverer>(notificationCenter, mainQueue, options.isAppBundle);
    // Holds the queue by reference, so the queue must outlive this factory; each call makes a new
    // backend.
    makeHotKeyBackend = [&mainQueue, display = options.displayName]() -> std::shared_ptr<HotKeyBackend> {
        return std::make_shared<X11HotKeyBackend>(mainQueue, display);
    };
}

DesktopServices::~DesktopServices() = default;

// When no system sink is available, the current sink stays in place.
void DesktopServices::installLogSink()
{
    if (auto sink = JournalLogSink::systemSink())
        Log::setSink(std::move(sink));
}

} // namespace tavelin
