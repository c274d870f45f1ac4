/*
 * Runs the launch hooks in order and, at the end, the quit sequence. Delayed work goes to the main
 * queue behind a QPointer, so a task that comes due after the delegate is gone does nothing.
 * Stopping the recorder does not release it: it stays owned here, and readOnlyDiagnostics() still
 * returns it.
 */
#include "ui/app/AppDelegate.h"

#include "ui/app/WindowSnapshots.h"

#include <QPointer>

namespace tavelin {

AppDelegate::AppDelegate(MainQueue& queue,
                         QuitSteps& quitSteps,
                         LaunchOptions options,
                         bool testChannel,
                         WindowList windows,
                         LaunchHooks hooks,
                         QObject* parent)
    : QObject(parent)
    , m_queue(queue)
    , m_quit(quitSteps)
    , m_options(std::move(options))
    , m_testChannel(testChannel)
    , m_windows(std::move(windows))
    , m_hooks(std::move(hooks))
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_hooks.startSoftwareUpdates)
        m_hooks.startSoftwareUpdates();
    if (m_hooks.startDiagnostics)
        m_readOnlyDiagnostics = m_hooks.startDiagnostics();
    QPointer<AppDelegate> self(this);
    // The hooks act on the application that owns this delegate: nothing runs once it is gone.
    if (!m_testChannel && m_hooks.offerCrashReports) {
        m_queue.postAfter(crashReportOfferDelay, [self] {
            if (self)
                self->m_hooks.offerCrashReports();
        });
    }
    if (m_options.snapshotFolder) {
        // The window list is asked for when the delay has passed, not now, so the pictures cover
        // the windows that exist by then.
        m_queue.postAfter(m_options.snapshotDelay, [self] {
            if (!self)
                return;
            emit self->snapshotsWritten(
                snapshotWindows(QString::fromStdString(*self->m_options.snapshotFolder), self->m_windows()));
        });
    }
}

void AppDelegate::applicationWillTerminate()
{
    m_quit.run();
}

void AppDelegate::stopDiagnostics()
{
    if (m_readOnlyDiagnostics)
        m_readOnlyDiagnostics->stop();
}

} // namespace tavelin
