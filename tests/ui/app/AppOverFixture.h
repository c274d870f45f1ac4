#pragma once

#include <memory>
#include <optional>

#include <QApplication>
#include <QTest>

#include "app/composition/ApplicationUpdates.h"
#include "fakes/FakeHttpClient.h"
#include "fakes/TempFolder.h"
#include "fakes/TestFixtureController.h"
#include "ui/app/CorvaneApp.h"
#include "ui/crash/CrashReportWindow.h"

namespace tavelin {

// The application over the fixture controller, with the reporting services the composition root
// makes: an update controller that never starts an updater and a crash-report window over a
// folder of the test's own. Started with the stand-in tray item, since tests have no tray.
struct AppOverFixture
{
    explicit AppOverFixture(AppConfiguration::Channel channel = AppConfiguration::Channel::test,
                            LaunchOptions options = {})
    {
        configuration.channel = channel;
        launch(std::move(options));
    }
    // A new application over the same controller and settings (the previous one must be gone).
    void launch(LaunchOptions options = {})
    {
        app = std::make_unique<CorvaneApp>(CorvaneApp::Services{*fixture.controller, fixture.helper, fixture.queue,
                                                                fixture.queue.clock(), configuration, *updates,
                                                                crashReports},
                                           std::move(options), TrayHost::Mode::standInWindow);
        app->start();
    }
    // Runs the launch sequence, which follows start() on the event loop.
    void finishLaunching()
    {
        QCoreApplication::processEvents();
        fixture.settle();
    }
    // The controller's queue, then the windows' pending events.
    void settle()
    {
        fixture.settle();
        QTest::qWait(0);
    }

    TestFixtureController fixture;
    AppConfiguration configuration;
    FakeHttpClient http{fixture.queue};
    std::unique_ptr<UpdateController> updates = ApplicationUpdates::make(*fixture.controller, fixture.queue, {});
    TempFolder reports;
    CrashReportWindow crashReports{http, configuration, {{reports.path()}, std::nullopt, "/home/bob"}};
    std::unique_ptr<CorvaneApp> app;
};

} // namespace tavelin
