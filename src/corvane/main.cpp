#include "app/composition/ApplicationControllerFactory.h"
#include "app/composition/ApplicationUpdates.h"
#include "app/control/HelperTransport.h"
#include "app/shell/CrashReport.h"
#include "core/TavelinIdentity.h"
#include "desktop/DesktopServices.h"
#include "desktop/QtMainQueue.h"
#include "desktop/SignalPipe.h"
#include "desktop/http/QtHttpClient.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/crash/CrashHandler.h"
#include "platform/identity/SecureStart.h"
#include "platform/identity/SelfProtection.h"
#include "platform/identity/UserFileGroup.h"
#include "platform/Log.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/SpawnChild.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/PreferencesStore.h"
#include "ui/app/CorvaneApp.h"
#include "ui/crash/CrashReportWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The application: the composition root builds the shared controller (live, or the fixture one
// for interface tests), the update controller and the crash-report window, and the Qt application
// shows them. Everything else lives in the libraries.
int main(int argc, char** argv)
{
    using namespace tavelin;
    // Held until the quit path can take them (CorvaneApp's signal pipe): until then SIGTERM would
    // end the process by its default action, which the next launch counts as a start-up crash.
    SignalPipe::holdUntilInstalled({SIGTERM, SIGINT});
    // Before any library reads the environment.
    const StartEnvironment start = prepareEnvironmentAtStart();
    // Before any thread exists (each thread keeps the credentials it was made with) and before
    // anything is created: what this process and its libraries create belongs to the user's group.
    const bool createsWithTheUsersGroup = createFilesWithTheUsersGroup();
    protectProcessAtStart(start.secureMode); // before anything the helper will trust it with
    // What an earlier version created with the product group, before anything here opens it.
    ProductGroupMend mend;
    if (start.secureMode && ::getegid() != ::getgid())
        mend = mendProductGroupLeftovers(userFilePlacesFromEnvironment(), ::getuid(), ::getgid(), ::getegid());
    CrashHandler::installForProcess("Corvane"); // after: it keeps descriptors open for the crash
    // The application has no options of its own. Qt's (-platformpluginpath, -platform, -style,
    // -plugin, -qmljsdebugger...) load code from where they say, so in secure mode Qt sees the
    // program's name and the platform theme the application names, nothing else. Qt would look
    // for a theme plugin by the desktop's name first: on GNOME, Xfce and their kin the GTK theme,
    // and GTK ends a setgid process (and would load the modules the user's settings.ini names).
    // Not desktop-settings-aware, Qt takes no theme names from the desktop, so it looks only for
    // the one named here (a plugin root installed under that name, which Debian's Qt has none
    // of, else its own) and its generic one.
    static char programName[] = "corvane";
    static char themeOption[] = "-platformtheme";
    std::string platformTheme = start.platformTheme;
    char* secureArguments[] = {argc > 0 && argv[0] != nullptr ? argv[0] : programName, themeOption,
                               platformTheme.data(), nullptr};
    int qtArgumentCount = start.secureMode ? 3 : argc;
    if (start.secureMode)
        QGuiApplication::setDesktopSettingsAware(false);
    QApplication application(qtArgumentCount, start.secureMode ? secureArguments : argv);
    // Text cannot be laid out before the font database is read (fontconfig, some 6 ms); its
    // functions are thread-safe, so it is read meanwhile, while the controller is composed. The
    // thread is joined before the application object goes.
    std::jthread fontDatabase([] { (void)QFontDatabase::families(); });
    QApplication::setApplicationName("Tavelin");
    QApplication::setApplicationDisplayName("Tavelin");
    QApplication::setDesktopFileName(QString::fromUtf8(TavelinIdentity::bundleID));

    QtMainQueue mainQueue;
    SystemClock clock;
    auto environment = ApplicationControllerFactory::Environment::processEnvironment(mainQueue, clock);
    // The desktop's own services (running applications, hot keys, notifications, sleep and wake)
    // serve the live controller only; the fixture controller of interface tests stays off the desktop.
    std::unique_ptr<DesktopServices> desktop;
    if (!ApplicationControllerFactory::usesFixture(environment)) {
        DesktopServices::installLogSink();
        DesktopServices::Options options;
        // libdbus finds no session bus in secure mode (it reads no environment then); the address
        // this process reads itself is the user's own bus, unless the one it was given was refused.
        const bool sessionBusRefused =
            std::find(start.refusedBuses.begin(), start.refusedBuses.end(), "DBUS_SESSION_BUS_ADDRESS")
            != start.refusedBuses.end();
        if (start.secureMode && !sessionBusRefused) {
            if (const auto address = sessionBusAddress())
                options.sessionBus = QDBusConnection::connectToBus(QString::fromStdString(*address),
                                                                   QStringLiteral("com.pellam.corvane.session"));
        }
        options.bundleIdentifier = environment.configuration.bundleIdentifier;
        options.isAppBundle = environment.configuration.bundleIdentifier.has_value();
        desktop = std::make_unique<DesktopServices>(mainQueue, options);
        environment.sleepWake = desktop->sleepWake.get();
        environment.notifications = desktop->notifications.get();
        environment.workspace = desktop->workspace;
        environment.makeHotKeyBackend = desktop->makeHotKeyBackend;
        environment.keyboardLayout = desktop->keyboardLayout;
    }
    if (start.secureMode) {
        std::string dropped;
        for (const auto& name : start.dropped)
            dropped += (dropped.empty() ? "" : ", ") + name;
        Log::notice(LogCategory::lifecycle, "Started setgid (secure mode); environment variables dropped: "
                                                + (dropped.empty() ? std::string("none") : dropped));
        for (const auto& name : start.refusedBuses)
            Log::error(LogCategory::lifecycle,
                       name + " refused: in secure mode only unix:path= and unix:abstract= bus addresses are used; "
                              "running without that bus");
        if (!createsWithTheUsersGroup)
            Log::error(LogCategory::lifecycle, "Files are created with the application's group: a thread was "
                                               "running before it could be changed");
        for (const auto& path : mend.mended)
            Log::notice(LogCategory::lifecycle,
                        "Mended the group or mode an earlier version left: " + path.string());
        for (const auto& path : mend.foreign)
            Log::error(LogCategory::lifecycle,
                       "Another user's " + path.string() + " was in the application's place; set aside");
        for (const auto& path : mend.foreignLeft)
            Log::error(LogCategory::lifecycle, "Another user's " + path.string()
                                                   + " is in the application's place and could not be set aside");
        if (mend.bounded)
            Log::error(LogCategory::lifecycle, "The application's folders hold too much to mend at one launch");
    }
    ApplicationControllerFactory::installSharedEnvironment(environment);
    ControllerComposition& composition = ApplicationControllerFactory::sharedComposition();
    FanController& controller = *composition.controller;

    // An installed update relaunches once the quit sequence has handed every fan back.
    const auto installation = BundleInfo::executableFolder();
    bool relaunchRequested = false;
    QtHttpClient http;
    SubprocessRunner runner;
    auto updates = ApplicationUpdates::make(
        controller, mainQueue,
        ApplicationUpdates::signedFeedFactory(BundleInfo::mainInfoDictionary(), installation,
                                              {http, runner, controller.defaults(), mainQueue, clock, [&relaunchRequested] {
                                                   relaunchRequested = true;
                                                   QCoreApplication::quit();
                                               }}));
    const std::string home = processEnvironment("HOME").value_or("");
    CrashReportWindow crashReports(http, environment.configuration,
                                   {CrashReport::directories(), environment.configuration.bundleIdentifier, home});

    int status = 0;
    {
        const std::shared_ptr<PreferencesStore> viewPreferences = environment.configuration.standardDefaults();
        CorvaneApp::Services services {controller, *composition.helper, mainQueue, clock, environment.configuration,
                                       *updates, crashReports, viewPreferences.get(),
                                       environment.keyboardLayout.get()};
        services.workspace = environment.workspace;
        if (desktop)
            services.processIconName = [workspace = desktop->workspace](std::int32_t pid) {
                return workspace->applicationIconName(pid);
            };
        CorvaneApp corvane(services,
                           LaunchOptions::fromEnvironment(processEnvironment), TrayHost::Mode::automatic);
        corvane.start();
        status = QApplication::exec();
    }
    updates.reset();
    // The shared composition outlives main; what it borrows (the queue, the clock) does not.
    composition.controller.reset();
    composition.helper.reset();
    if (relaunchRequested && installation) {
        // The new program sits where the old one was; it closes what it inherits on its own, and
        // is given the group again by the kernel only as the setgid installation.
        const std::string program = (*installation / "corvane").string();
        std::vector<std::string> childEnvironment = environmentForChildren();
        std::vector<char*> variables;
        for (auto& variable : childEnvironment)
            variables.push_back(variable.data());
        variables.push_back(nullptr);
        const int failure = execWithoutGroup(program.c_str(), argv, variables.data());
        Log::error(LogCategory::lifecycle,
                   "Relaunch after the update failed: " + program + ": " + std::strerror(failure));
        return EXIT_FAILURE;
    }
    return status;
}
