#include "app/shell/ApplicationControllerFactory.h"
#include "desktop/QtMainQueue.h"
#include "platform/runtime/Clock.h"
#include "ui/app/CorvaneApp.h"

#include <QApplication>

// The application: the composition root builds the controller (live, or the fixture one for
// interface tests), and the Qt application shows it. Everything else lives in the libraries.
int main(int argc, char** argv)
{
    using namespace tavelin;
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tavelin");
    QApplication::setApplicationDisplayName("Tavelin");
    QApplication::setDesktopFileName("com.pellam.corvane");

    // Destroyed in reverse order: the windows, then the controller, then what it borrows.
    QtMainQueue mainQueue;
    SystemClock clock;
    const auto environment = ApplicationControllerFactory::Environment::processEnvironment(mainQueue, clock);
    auto composition = ApplicationControllerFactory::make(environment);
    CorvaneApp corvane({*composition->controller, *composition->helper, mainQueue, environment.configuration.channel},
                       LaunchOptions::fromEnvironment(processEnvironment), TrayHost::Mode::automatic);
    corvane.start();
    return QApplication::exec();
}
