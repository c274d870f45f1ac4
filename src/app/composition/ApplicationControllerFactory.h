#pragma once

#include "app/control/FanController.h"
#include "app/hardware/HardwareReading.h"
#include "app/model/AppConfiguration.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"

#include <functional>
#include <memory>

namespace tavelin {

class HotKeyBackend;
class KeyboardLayoutSource;
class LoginItemService;
class NotificationDelivering;
class PreferencesStore;
class SleepWakeSource;
class WorkspaceSource;
class HelperTransport;
class ShutdownCauseLoader;
class ApplicationShell;

// The one controller of the process together with everything it borrows; the controller is
// destroyed first.
struct ControllerComposition
{
    bool isFixture = false;
    std::shared_ptr<PreferencesStore> defaults;
    // The live poller; the helper's installer reads the SMC on its queue, so it outlives both.
    std::unique_ptr<HardwarePolling> poller;
    std::unique_ptr<HelperTransport> helper;
    std::unique_ptr<ShutdownCauseLoader> shutdownCauseLoader;
    std::unique_ptr<LoginItemService> loginItems;
    std::unique_ptr<FanController> controller;

    ~ControllerComposition();
};

// The composition root: the only place that decides which collaborators the controller gets. In
// the test channel with TAVELIN_UI_FIXTURE set (to anything, the empty text included) it builds
// the fixture controller: settings in memory, the fixture helper, no hardware work, one fixed
// reading, and asks the helper for its version at once. Otherwise the live controller: the
// channel's settings store, the helper client, the live hardware poller, the history file, launch
// at login through the XDG autostart folder.
class ApplicationControllerFactory
{
public:
    // What the running program provides. The desktop services are the program's own (Qt-backed
    // ones in the windowed application); any left empty is simply not used.
    struct Environment
    {
        MainQueue* mainQueue = nullptr;
        const Clock* clock = nullptr;
        AppConfiguration configuration;
        // Reads one environment variable; none when it is not set.
        std::function<std::optional<std::string>(const char*)> environmentVariable;
        SleepWakeSource* sleepWake = nullptr;
        NotificationDelivering* notifications = nullptr;
        std::shared_ptr<WorkspaceSource> workspace;
        std::function<std::shared_ptr<HotKeyBackend>()> makeHotKeyBackend;
        std::shared_ptr<KeyboardLayoutSource> keyboardLayout;
        ApplicationShell* shell = nullptr;
        // The current process environment, the bundle's configuration and the host's time zone
        // are read by `processEnvironment`.
        static Environment processEnvironment(MainQueue& mainQueue, const Clock& clock);
    };

    static constexpr const char* fixtureVariable = "TAVELIN_UI_FIXTURE";

    static std::unique_ptr<ControllerComposition> make(const Environment& environment);
    static bool usesFixture(const Environment& environment);

    // One "Example Fan" (1200 … 6000 RPM, at 2400) and two fixture sensors, with mode-key support.
    static HardwareReading fixtureReading();

    // The shared controller: the environment is installed once by the program's main before the
    // first access; the first access builds the controller (once, thread-safe) and every later one
    // returns the same object, until the process ends.
    static void installSharedEnvironment(Environment environment);
    static FanController& shared();
    static ControllerComposition& sharedComposition();
};

} // namespace tavelin
