/*
 * Joins the fan hardware, the request processor and the server under one SMC lock. start() tries
 * to recover leftover fan control, schedules cleanup() every second and then opens the server;
 * cleanup() retries what is still unfinished. terminate() shuts the processor down and keeps the
 * lock until destruction.
 */
#include "helper/HelperDaemon.h"

#include <set>

namespace tavelin {

HelperDaemon::HelperDaemon(SMCFanHardware& hardware,
                           PeerAuthorizer& authorizer,
                           MainQueue& cleanupQueue,
                           HelperServerOptions serverOptions,
                           SMCFanHardware::Sleep attemptWait)
    : m_hardware(hardware)
    , m_cleanupQueue(cleanupQueue)
    , m_processor(hardware)
    , m_server(std::move(serverOptions), authorizer, m_smcLock, m_processor)
{
    m_hardware.releaseBetweenAttempts(
        m_smcLock, [this] { return m_exiting; }, &HelperServer::requestSuperseded, std::move(attemptWait));
}

HelperDaemon::~HelperDaemon()
{
    if (m_cleanupTimer != 0)
        m_cleanupQueue.cancel(m_cleanupTimer);
    // The server shares this lock, so it is released before stop() to let work waiting on it
    // finish.
    if (m_heldForExit.owns_lock())
        m_heldForExit.unlock();
    m_server.stop();
}

Expected<void, ListenFailure> HelperDaemon::start()
{
    {
        std::lock_guard lock(m_smcLock);
        m_orphanedControl = !m_hardware.recoverOrphanedControl();
    }
    // Scheduled before open(), so the timer exists even if opening fails; the destructor cancels
    // it.
    m_cleanupTimer = m_cleanupQueue.scheduleRepeating(std::chrono::seconds(1), [this] { cleanup(); });
    auto opened = m_server.open();
    if (!opened)
        return opened;
    m_server.start();
    return {};
}

void HelperDaemon::cleanup()
{
    std::lock_guard lock(m_smcLock);
    if (m_orphanedControl) {
        // A connection may have taken a fan since start-up; recovery is for what a dead run left.
        std::set<int> owned;
        for (const auto& entry : m_processor.owners())
            owned.insert(entry.first);
        m_orphanedControl = !m_hardware.recoverOrphanedControl(owned);
    }
    m_processor.retryDisconnected();
    (void)m_hardware.lockWhenNoFanIsForced();
}

void HelperDaemon::terminate()
{
    // Kept in a member so the lock outlives this call and nothing else that takes it can reach the
    // fans after shutdown.
    m_heldForExit = std::unique_lock(m_smcLock);
    m_exiting = true;
    m_processor.shutdown();
}

bool HelperDaemon::orphanedControlPending()
{
    std::lock_guard lock(m_smcLock);
    return m_orphanedControl;
}

} // namespace tavelin
