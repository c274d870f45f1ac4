#include "ui/app/QuitSequence.h"

namespace tavelin {

QuitSequence::QuitSequence(QuitSteps& steps, std::chrono::milliseconds flushWait)
    : m_steps(steps)
    , m_flushWait(flushWait)
{
}

void QuitSequence::run()
{
    if (m_hasRun)
        return;
    m_hasRun = true;
    m_steps.stopDiagnostics();
    m_steps.releaseShortcuts();
    m_steps.restoreAutomatic();
    auto group = std::make_shared<DispatchGroup>();
    m_steps.flushStores(group);
    // Timing out is not an error: the process is ending and the fans are already safe.
    (void)group->wait(m_flushWait);
    m_steps.disconnectHelper();
    m_steps.markCleanExit();
}

} // namespace tavelin
