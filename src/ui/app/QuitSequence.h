#pragma once

#include "app/shell/DispatchGroup.h"

#include <chrono>
#include <memory>

namespace tavelin {

// What ending a run does, one operation per step. The live steps act on the shared controller
// (ControllerQuitSteps); tests record the order.
class QuitSteps
{
public:
    virtual ~QuitSteps() = default;
    virtual void stopDiagnostics() = 0;
    // Hot keys released, their registration errors and conflicts cleared.
    virtual void releaseShortcuts() = 0;
    // Every fan back to the system's automatic control; waits for the helper's answer.
    virtual void restoreAutomatic() = 0;
    // Starts the history and CSV flushes on their own queues, each inside `group`.
    virtual void flushStores(const std::shared_ptr<DispatchGroup>& group) = 0;
    virtual void disconnectHelper() = 0;
    // Records that this run ended cleanly, for the next launch's crash detection.
    virtual void markCleanExit() = 0;
};

// Runs the steps once, in order, on the main thread: fans are handed back before anything is
// flushed, and the flushes get at most `flushWait` before the helper is let go. A second request
// (a signal arriving during quit, quit chosen twice) does nothing.
class QuitSequence
{
public:
    explicit QuitSequence(QuitSteps& steps, std::chrono::milliseconds flushWait = std::chrono::milliseconds(500));

    void run();
    bool hasRun() const { return m_hasRun; }

private:
    QuitSteps& m_steps;
    std::chrono::milliseconds m_flushWait;
    bool m_hasRun = false;
};

} // namespace tavelin
