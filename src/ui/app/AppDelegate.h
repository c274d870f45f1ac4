#pragma once

#include "app/shell/ReadOnlyDiagnostics.h"
#include "platform/runtime/MainQueue.h"
#include "ui/app/LaunchOptions.h"
#include "ui/app/QuitSequence.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace tavelin {

// The steps of the launch sequence that other parts of the application own. Each may be empty.
struct LaunchHooks
{
    std::function<void()> startSoftwareUpdates;
    // The running read-only diagnostics recorder, or none when it does not start.
    std::function<std::unique_ptr<ReadOnlyDiagnostics>()> startDiagnostics;
    std::function<void()> offerCrashReports;
};

// Frames a run: the launch sequence once the event loop runs (software updates, diagnostics, the
// crash-report offer two seconds later outside the test channel, window pictures when asked for)
// and the quit sequence once, when the application quits or a termination signal arrives. It owns
// the diagnostics recorder from launch to quit.
class AppDelegate final : public QObject
{
    Q_OBJECT
public:
    using WindowList = std::function<QList<QWidget*>()>;

    AppDelegate(MainQueue& queue,
                QuitSteps& quitSteps,
                LaunchOptions options,
                bool testChannel,
                WindowList windows,
                LaunchHooks hooks,
                QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // The recorder started at launch, kept until the run ends; none when it did not start.
    ReadOnlyDiagnostics* readOnlyDiagnostics() const { return m_readOnlyDiagnostics.get(); }
    // The quit sequence's first step; harmless without a recorder and when repeated.
    void stopDiagnostics();

    static constexpr std::chrono::seconds crashReportOfferDelay {2};

signals:
    // After each round of window pictures, with the files written.
    void snapshotsWritten(const QStringList& files);

private:
    MainQueue& m_queue;
    QuitSequence m_quit;
    LaunchOptions m_options;
    bool m_testChannel;
    WindowList m_windows;
    LaunchHooks m_hooks;
    std::unique_ptr<ReadOnlyDiagnostics> m_readOnlyDiagnostics;
};

} // namespace tavelin
