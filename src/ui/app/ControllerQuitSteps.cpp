/*
 * Forwards each quit step to the object that carries it out: the controller, its stores and
 * journal, or the helper transport. The order of the steps is the caller's business. Controller
 * and helper are held by reference, so both must outlive this object.
 */
#include "ui/app/ControllerQuitSteps.h"

#include "app/control/FanController.h"
#include "app/control/HelperTransport.h"
#include "app/shell/CSVLogger.h"
#include "app/shell/HistoryStore.h"

namespace tavelin {

ControllerQuitSteps::ControllerQuitSteps(FanController& controller,
                                         HelperTransport& helper,
                                         std::function<void()> stopDiagnostics)
    : m_controller(controller)
    , m_helper(helper)
    , m_stopDiagnostics(std::move(stopDiagnostics))
{
}

void ControllerQuitSteps::stopDiagnostics()
{
    if (m_stopDiagnostics)
        m_stopDiagnostics();
}

void ControllerQuitSteps::releaseShortcuts()
{
    m_controller.unregisterGlobalShortcuts();
}

void ControllerQuitSteps::restoreAutomatic()
{
    // The result does not change what quitting does: no setting keeps fans forced past quit.
    (void)m_controller.restoreAutomatic();
}

void ControllerQuitSteps::flushStores(const std::shared_ptr<DispatchGroup>& group)
{
    // Both flushes get the same group, so the caller can follow them together.
    m_controller.historyStore().flushAsync(group);
    m_controller.csvLogger().flushAsync(group);
}

void ControllerQuitSteps::disconnectHelper()
{
    m_helper.disconnect();
}

void ControllerQuitSteps::markCleanExit()
{
    // The controller may have no journal; then nothing is marked.
    if (const LaunchJournal* journal = m_controller.journal())
        journal->markCleanExit();
}

} // namespace tavelin
