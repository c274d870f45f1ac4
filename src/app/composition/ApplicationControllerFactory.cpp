/*
 * Assembles the controller and the objects it borrows, either as an isolated fixture or over live
 * hardware, and holds the one instance the process shares. make fills a ControllerComposition with
 * the collaborators first and creates the controller last, since the dependencies point into that
 * composition. For shared use, an environment has to be installed before the first access; that
 * access runs make once, and the shared accessors all reach the same composition. The mutex guards
 * the installed environment, not the controller.
 */
#include "app/composition/ApplicationControllerFactory.h"

#include <cstdlib>
#include <mutex>

#include <unistd.h>

#include "app/composition/FixtureHelper.h"
#include "app/control/ControllerSettings.h"
#include "app/control/HardwarePolling.h"
#include "app/control/HelperClient.h"
#include "app/hardware/HardwarePoller.h"
#include "app/hardware/JournalShutdownFetcher.h"
#include "app/hardware/LiveHardware.h"
#include "app/hardware/ShutdownCauseLoader.h"
#include "app/shell/HistoryStore.h"
#include "app/shell/LaunchJournal.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/PowerSupplyEvents.h"
#include "platform/login/LoginItemService.h"
#include "platform/settings/FilePreferencesStore.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin {

namespace {

constexpr double wakeGraceSeconds = 10;

// The recent-shutdown query over the system journal, with the processes it runs.
ShutdownCauseLoader::Fetcher journalFetcher(const Clock& clock)
{
    // The closure shares ownership of the runner, keeping it alive as long as the fetcher exists.
    // The clock is captured by reference and must outlive the fetcher.
    auto runner = std::make_shared<SubprocessRunner>();
    return [runner, &clock] {
        const JournalShutdownFetcher fetcher(*runner, clock, ShutdownCauseLoader::lookbackSeconds,
                                             ShutdownCauseLoader::maxEntriesToScan);
        return fetcher();
    };
}

// Uses the error_code overload, so an unreadable link does not throw but yields a bare program
// name without a folder. The result becomes the program path handed to the login item.
std::filesystem::path executablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("corvane") : path;
}

} // namespace

// Reverse member order would already destroy the controller first, as it is declared last. The
// explicit reset keeps that true if the members are ever reordered.
ControllerComposition::~ControllerComposition()
{
    controller.reset();
}

// Only pointers to the queue and clock are kept, so both must outlive the environment and whatever
// is built from it. The desktop services stay empty for the caller to fill in.
ApplicationControllerFactory::Environment
ApplicationControllerFactory::Environment::processEnvironment(MainQueue& mainQueue, const Clock& clock)
{
    Environment environment;
    environment.mainQueue = &mainQueue;
    environment.clock = &clock;
    environment.configuration = AppConfiguration::current();
    // The value is copied because the pointer from getenv can be invalidated by a later change to
    // the environment. A variable set to empty text comes back as an empty string, not as absent,
    // and usesFixture depends on that difference.
    environment.environmentVariable = [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    };
    return environment;
}

// The function is tested before it is called, because calling an empty std::function throws. An
// environment without a reader therefore gets the live controller.
bool ApplicationControllerFactory::usesFixture(const Environment& environment)
{
    return environment.configuration.channel == AppConfiguration::Channel::test && environment.environmentVariable &&
           environment.environmentVariable(fixtureVariable).has_value();
}

HardwareReading ApplicationControllerFactory::fixtureReading()
{
    HardwareReading reading;
    reading.fans = {Fan{0, "Example Fan", 1200, 6000, 2400, 2400, false}};
    reading.sensors = {
        Sensor{"cpu.avg", "CPU Average (fixture)", SensorGroup::cpu, 48.0},
        Sensor{"gpu.avg", "GPU Average (fixture)", SensorGroup::gpu, 42.0},
    };
    reading.support.value = FanControlSupport::ModeKeys{};
    return reading;
}

std::unique_ptr<ControllerComposition> ApplicationControllerFactory::make(const Environment& environment)
{
    // Both pointers must be non-null. sharedComposition checks them before calling make; a direct
    // caller has to ensure it.
    MainQueue& mainQueue = *environment.mainQueue;
    const Clock& clock = *environment.clock;
    auto composition = std::make_unique<ControllerComposition>();
    composition->shutdownCauseLoader = std::make_unique<ShutdownCauseLoader>(mainQueue, journalFetcher(clock));

    // This branch returns before any live service is created, leaving poller and loginItems null.
    // The environment's sleep, workspace, hot key and keyboard services are not passed on either.
    if (usesFixture(environment)) {
        composition->isFixture = true;
        composition->defaults = std::make_shared<MemoryPreferencesStore>();
        composition->helper = std::make_unique<FixtureHelper>(mainQueue);
        FanController::Dependencies dependencies{.defaults = *composition->defaults,
                                                 .helper = *composition->helper,
                                                 .mainQueue = mainQueue,
                                                 .clock = clock,
                                                 .calendar = Calendar::hostTimeZone()};
        dependencies.shutdownCauseLoader = composition->shutdownCauseLoader.get();
        dependencies.notifications = environment.notifications;
        dependencies.channel = environment.configuration.channel;
        dependencies.shell = environment.shell;
        FanController::Options options;
        options.runsHardware = false;
        options.startsAutomatically = true;
        options.initialReading = fixtureReading();
        options.wakeGrace = wakeGraceSeconds;
        composition->controller = std::make_unique<FanController>(std::move(dependencies), std::move(options));
        // The fixture helper posts its reply to the main queue, so the version arrives only once
        // that queue runs, not by the time make returns.
        composition->controller->checkHelper();
        return composition;
    }

    const AppConfiguration& configuration = environment.configuration;
    composition->defaults = configuration.defaults();
    HardwarePoller::Environment pollerEnvironment;
    pollerEnvironment.ownPid = static_cast<std::int32_t>(::getpid());
    // Adapter plugged or pulled shows at once; the periodic battery read stays the fallback.
    pollerEnvironment.powerSupplyEvents = std::make_shared<UeventPowerSupplyEvents>();
    auto poller =
        std::make_unique<HardwarePoller>(std::make_unique<LiveHardware>(), mainQueue, clock, pollerEnvironment);
    // The controller starts from a first reading; it is taken while the rest is composed. Safe
    // mode shows the standard sensors whatever was saved: the controller then discovers again.
    poller->prefetchInitialRead(composition->defaults->boolForKey(settingsKey::showAllSensors));
    // The prefetch has to be requested before this move, which gives the poller to the adapter and
    // leaves the local pointer null.
    composition->poller = std::make_unique<HardwarePollerAdapter>(std::move(poller));
    auto helperOptions = HelperClient::Options::fromEnvironment(configuration.allowsHelperTransport());
    const char* helperSocket = std::getenv("TAVELIN_HELPER_SOCKET");
    // A non-empty socket variable means the client gets no installer; unset and empty count the
    // same. The installer takes the composition's poller, so the poller must be stored before this
    // point, and its earlier declaration makes it outlive the helper.
    if (!helperSocket || !*helperSocket)
        helperOptions.installer = std::make_shared<HelperInstaller>(
            HelperInstaller::Options::live(configuration, configuration.allowsHelperTransport(), *composition->poller));
    composition->helper = std::make_unique<HelperClient>(mainQueue, std::move(helperOptions));
    // Without a usable autostart folder loginItems stays null, and the controller receives that
    // null pointer below.
    if (const auto folder =
            XdgAutostartLoginItems::autostartFolderFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")))
        composition->loginItems = std::make_unique<XdgAutostartLoginItems>(
            *folder, configuration.bundleIdentifier.value_or("com.pellam.corvane"), executablePath());

    FanController::Dependencies dependencies{.defaults = *composition->defaults,
                                             .helper = *composition->helper,
                                             .mainQueue = mainQueue,
                                             .clock = clock,
                                             .calendar = Calendar::hostTimeZone()};
    dependencies.poller = composition->poller.get();
    dependencies.shutdownCauseLoader = composition->shutdownCauseLoader.get();
    dependencies.notifications = environment.notifications;
    dependencies.sleepWake = environment.sleepWake;
    dependencies.channel = configuration.channel;
    dependencies.historyFile = HistoryStore::defaultFileURL();
    // Only a file-backed store has a path from which to derive the launch record. With another
    // kind of store launchRecordFile keeps its default.
    if (const auto* settings = dynamic_cast<const FilePreferencesStore*>(composition->defaults.get()))
        dependencies.launchRecordFile = LaunchJournal::recordFileFor(settings->path());
    dependencies.makeLiveHotKeyBackend = environment.makeHotKeyBackend;
    dependencies.keyboardLayout = environment.keyboardLayout;
    dependencies.workspace = environment.workspace;
    dependencies.loginItems = composition->loginItems.get();
    dependencies.shell = environment.shell;
    dependencies.bundleInfo = BundleInfo::mainInfoDictionary();
    FanController::Options options;
    options.runsHardware = true;
    options.startsAutomatically = true;
    options.wakeGrace = wakeGraceSeconds;
    options.readsRunningAppsOnceDisplayed = true;
    // The controller comes last because it borrows objects owned by the composition. They sit
    // behind smart pointers, so their addresses stay the same when the composition is returned.
    composition->controller = std::make_unique<FanController>(std::move(dependencies), std::move(options));
    return composition;
}

namespace {

std::mutex sharedEnvironmentMutex;
std::optional<ApplicationControllerFactory::Environment> sharedEnvironment;

} // namespace

void ApplicationControllerFactory::installSharedEnvironment(Environment environment)
{
    const std::lock_guard lock(sharedEnvironmentMutex);
    // The first installation wins and later ones are dropped silently, so the environment cannot
    // change under a controller already built from it.
    if (!sharedEnvironment)
        sharedEnvironment = std::move(environment);
}

ControllerComposition& ApplicationControllerFactory::sharedComposition()
{
    // Built on first access and never released: views, the delegate and the update controller hold
    // references to it for the whole run.
    static ControllerComposition* const composition = [] {
        // The lock is held for the whole of make, and the static initialiser is not re-entrant.
        // Code that runs during construction must therefore not call installSharedEnvironment or
        // the shared accessors on this thread.
        const std::lock_guard lock(sharedEnvironmentMutex);
        // An installed environment with a null queue or clock is treated like a missing one, since
        // make would dereference both.
        if (!sharedEnvironment || !sharedEnvironment->mainQueue || !sharedEnvironment->clock) {
            std::fputs("Tavelin: the controller was used before the program installed its environment.\n", stderr);
            std::abort();
        }
        // Releasing the pointer gives up ownership, so ~ControllerComposition does not run for the
        // shared instance, not even at exit.
        return make(*sharedEnvironment).release();
    }();
    return *composition;
}

FanController& ApplicationControllerFactory::shared()
{
    return *sharedComposition().controller;
}

FanController& FanController::shared()
{
    return ApplicationControllerFactory::shared();
}

} // namespace tavelin
