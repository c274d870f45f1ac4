#include "app/control/HelperTransport.h"
#include "app/shell/ApplicationControllerFactory.h"
#include "desktop/DesktopServices.h"
#include "desktop/QtMainQueue.h"
#include "platform/crash/CrashHandler.h"
#include "platform/identity/SelfProtection.h"
#include "platform/runtime/Clock.h"
#include "ui/app/CorvaneApp.h"

#include <QApplication>

#include <memory>

// The application: the composition root builds the shared controller (live, or the fixture one
// for interface tests) and the Qt application shows it. Everything else lives in the libraries.
int main(int argc, char** argv)
{
    using namespace tavelin;
    protectProcessAtStart(); // before anything the helper will trust it with
    CrashHandler::installForProcess("Corvane"); // after: it keeps descriptors open for the crash
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tavelin");
    QApplication::setApplicationDisplayName("Tavelin");
    QApplication::setDesktopFileName("com.pellam.corvane");

    QtMainQueue mainQueue;
    SystemClock clock;
    auto environment = ApplicationControllerFactory::Environment::processEnvironment(mainQueue, clock);
    // The desktop's own services (running applications, hot keys, notifications, sleep and wake)
    // serve the live controller only; the fixture controller of interface tests stays off the desktop.
    std::unique_ptr<DesktopServices> desktop;
    if (!ApplicationControllerFactory::usesFixture(environment)) {
        DesktopServices::installLogSink();
        DesktopServices::Options options;
        options.bundleIdentifier = environment.configuration.bundleIdentifier;
        options.isAppBundle = environment.configuration.bundleIdentifier.has_value();
        desktop = std::make_unique<DesktopServices>(mainQueue, options);
        environment.sleepWake = desktop->sleepWake.get();
        environment.notifications = desktop->notifications.get();
        environment.workspace = desktop->workspace;
        environment.makeHotKeyBackend = desktop->makeHotKeyBackend;
        environment.keyboardLayout = desktop->keyboardLayout;
    }
    ApplicationControllerFactory::installSharedEnvironment(environment);
    ControllerComposition& composition = ApplicationControllerFactory::sharedComposition();
    int status = 0;
    {
        CorvaneApp corvane({*composition.controller, *composition.helper, mainQueue,
                            environment.configuration.channel},
                           LaunchOptions::fromEnvironment(processEnvironment), TrayHost::Mode::automatic);
        corvane.start();
        status = QApplication::exec();
    }
    // The shared composition outlives main; what it borrows (the queue, the clock) does not.
    composition.controller.reset();
    composition.helper.reset();
    return status;
}
