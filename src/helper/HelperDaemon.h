#pragma once

#include "core/Expected.h"
#include "core/HelperCommandProcessor.h"
#include "helper/HelperServer.h"
#include "helper/SMCFanHardware.h"
#include "platform/runtime/MainQueue.h"

#include <mutex>

namespace tavelin {

// CorvaneHelper's life: recover control a previous run left behind, serve the socket, return the
// fans of closed connections every second (and lock manual control again once no fan is forced),
// and return every owned fan before exiting. One lock (smcLock) serialises every SMC access and
// every use of the processor; a fan waiting between its attempts at manual mode, or an owned fan
// whose return to automatic is being watched, lets it go, so one fan that will not be forced or
// returned holds up no other request. A connection's forcing attempts end early once that
// connection has sent a hand-back ("AUTO", "AUTOALL") or a "SET" of another fan behind them, or
// hung up; patient attempts cut short are left to the fan's next try. The cleanup timer
// runs on `cleanupQueue` (live: its own thread; tests: a manual queue on virtual time).
class HelperDaemon
{
public:
    // `attemptWait` sleeps the waits between a fan's attempts at manual mode (live:
    // HelperServer::waitUnlessSuperseded; none: the hardware's own sleep).
    HelperDaemon(SMCFanHardware& hardware,
                 PeerAuthorizer& authorizer,
                 MainQueue& cleanupQueue,
                 HelperServerOptions serverOptions,
                 SMCFanHardware::Sleep attemptWait = {});
    ~HelperDaemon();
    HelperDaemon(const HelperDaemon&) = delete;
    HelperDaemon& operator=(const HelperDaemon&) = delete;

    // Recovers orphaned control (before the socket exists), starts the cleanup timer, then opens
    // the socket and starts accepting. A failure is the fatal error text for the caller to report.
    [[nodiscard]] Expected<void, ListenFailure> start();
    // One tick of the cleanup timer.
    void cleanup();
    // Takes the SMC lock for good and returns every owned fan; the caller then exits. Waits for a
    // request being handled to finish first.
    void terminate();

    // Tests look inside; hold smcLock() while touching the processor.
    std::mutex& smcLock() { return m_smcLock; }
    HelperCommandProcessor& processor() { return m_processor; }
    bool orphanedControlPending();

private:
    SMCFanHardware& m_hardware;
    MainQueue& m_cleanupQueue;
    std::mutex m_smcLock;
    HelperCommandProcessor m_processor;
    HelperServer m_server;
    bool m_orphanedControl = false;
    // Set, under the lock, once terminate() holds it for good: waits keep it from then on.
    bool m_exiting = false;
    TimerId m_cleanupTimer = 0;
    // Declared last so it is released first: the server's threads then finish before the lock goes.
    std::unique_lock<std::mutex> m_heldForExit;
};

} // namespace tavelin
