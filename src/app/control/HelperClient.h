#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/control/HelperInstaller.h"
#include "app/control/HelperTransport.h"
#include "platform/files/UniqueFd.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"

namespace tavelin {

// The live helper transport: one persistent connection to the helper's Unix socket, opened on
// first use, exchanges in send order. A failed write or read closes the connection and the
// exchange is repeated once on a fresh one (the helper may have restarted); a failed connect is
// not repeated. Completions are posted to the main queue, never run inside send(). Disabled, every
// exchange fails at once and nothing is ever opened.
//
// An exchange runs on the serial queue "com.pellam.corvane.helper-client", except that send() on
// an open connection with nothing queued writes the request itself and waits for the reply for
// at most `callerWait`: a helper that answers in time (it takes about 0.1 ms) costs no hand-off
// to the queue's thread and back, which on a busy or single-core machine is a third of a mode
// change. A reply not there by then is read on the queue, as is every exchange that needs a
// connection opened or repeated.
//
// Requests are not held back behind a reply: while the queue waits for one, every request queued
// behind it is written on the connection too (the helper cuts one fan's long forcing attempts
// short for another fan's request behind them), and replies are matched to requests in the order
// they were written. A request written ahead on a connection that then fails counts that as its
// first attempt, as if it had been its own exchange.
//
// TAVELIN_HELPER_SOCKET (read by fromEnvironment) points the client at a helper that is not
// installed system-wide, as tests and scripts/run start it: "installed" then means that socket
// exists, and setting it enables the client whatever the build channel.
class HelperClient final : public HelperTransport
{
public:
    struct Options
    {
        bool enabled = false;
        std::string socketPath;
        // The file whose presence means "installed".
        std::filesystem::path installedPath;
        std::chrono::milliseconds receiveTimeout{60000};
        // How long send() may wait for a reply on the caller's thread; zero sends every exchange
        // through the queue.
        std::chrono::microseconds callerWait{2000};
        // Installs and removes the helper; none for a helper that tests or scripts started, which
        // no service manager owns.
        std::shared_ptr<const HelperInstaller> installer;

        // The installed paths, or the socket of TAVELIN_HELPER_SOCKET; enabled in the local, beta
        // and production channels, or when that variable is set.
        static Options fromEnvironment(bool channelAllowsHelper);
    };

    static constexpr std::string_view installedFolder = "/usr/local/libexec/";

    HelperClient(MainQueue& mainQueue, Options options);
    ~HelperClient() override;
    HelperClient(const HelperClient&) = delete;
    HelperClient& operator=(const HelperClient&) = delete;

    bool isInstalled() const override;
    void send(std::string command, Completion completion) override;
    std::optional<std::string> sendSync(const std::string& command,
                                        std::optional<std::chrono::milliseconds> timeout) override;
    void disconnect() override;
    std::optional<bool> helperCanReadThisProgram() const override;
    [[nodiscard]] Expected<void, std::string> install() override;
    [[nodiscard]] Expected<void, std::string> uninstall() override;

private:
    // One request and what has become of it. `sentOn` and `attempts` are touched with m_exchange
    // held only.
    struct Exchange
    {
        std::string line; // with its line feed
        // The connection it was last written on (0: none yet) and how often it was written.
        std::uint64_t sentOn = 0;
        int attempts = 0;
    };
    using Delivery = std::function<void(std::optional<std::string> reply)>;

    // Puts the exchange at the end of the outbox and its task on the queue, in one step so that
    // both keep the same order, and wakes a reader waiting on the connection to write it ahead.
    void queueExchange(std::shared_ptr<Exchange> exchange, Delivery deliver);
    // Posts the completion to the main queue, if there is one.
    Delivery toMainQueue(Completion completion);
    // With m_exchange held: the exchange's reply, writing (or repeating) its request unless it
    // waits on the open connection already. Never leaves its request unanswered on the connection.
    std::optional<std::string> complete(Exchange& exchange);
    // The exchange on the caller's thread, with m_exchange held and released before it returns
    // true: the reply's completion posted, or what is left of the exchange queued. False when it
    // wrote nothing (no open connection), for the caller to queue the whole exchange.
    bool sendFromCaller(std::unique_lock<std::mutex>& lock, std::shared_ptr<Exchange> exchange, Completion& completion);
    // Run on the queue with m_exchange held; m_queued counts them until they end.
    void enqueue(std::function<void()> task);
    void enqueueSync(const std::function<void()>& task);
    // Waits up to the receive timeout, or until the deadline of a bounded sendSync, for a byte,
    // writing the requests queued meanwhile ahead.
    bool waitReadable();
    // Writes every queued request not yet on the open connection (in order) behind the ones on it.
    // False when a write failed.
    bool sendAhead();
    bool pastDeadline() const;
    bool connect();
    bool writeLine(const std::string& line);
    // One reply line. With a limit (the caller's wait) it gives up once that has passed, and says
    // so in `timedOut` (else the connection failed).
    std::optional<std::string> readLine(std::optional<std::chrono::microseconds> limit = std::nullopt,
                                        bool* timedOut = nullptr);
    void closeConnection();

    MainQueue& m_mainQueue;
    const Options m_options;
    // Held by whoever exchanges on the connection: the queue, or send() on the caller's thread.
    std::mutex m_exchange;
    // Exchanges handed to the queue and not yet ended: send() does one itself only when there are
    // none, so that it never overtakes one.
    std::atomic<int> m_queued{0};
    int m_fd = -1;
    // Counts the connections opened, naming the open one.
    std::uint64_t m_connection = 0;
    // Bytes read from the connection and not yet returned as a line.
    std::string m_received;
    // The queued exchanges, in queue order, each until its task ends.
    std::mutex m_outboxMutex;
    std::deque<std::shared_ptr<Exchange>> m_outbox;
    // Signalled when an exchange is queued, so that a reader waiting on the connection writes it.
    UniqueFd m_queuedSignal;
    // Whether the helper of the last connection can read this process's executable, looked at
    // when it was opened: 1 yes, 0 no, -1 unknown. Read by the controller on its own thread.
    std::atomic<int> m_helperReadsProgram{-1};
    // Set by a bounded sendSync for as long as it runs (steady-clock nanoseconds; none = max), so
    // that exchanges queued before it end in time too. Read on the queue, written by the caller.
    std::atomic<std::int64_t> m_deadlineNs{std::numeric_limits<std::int64_t>::max()};
    // Last member: destroyed first, so exchanges still queued finish while the rest stands.
    SerialQueue m_queue{"com.pellam.corvane.helper-client"};
};

} // namespace tavelin
