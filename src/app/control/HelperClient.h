#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/control/HelperInstaller.h"
#include "app/control/HelperTransport.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/SerialQueue.h"

namespace tavelin {

// The live helper transport: one persistent connection to the helper's Unix socket, opened on
// first use, every exchange on the serial queue "com.pellam.corvane.helper-client" in send order.
// A failed write or read closes the connection and the exchange is repeated once on a fresh one
// (the helper may have restarted); a failed connect is not repeated. Completions are posted to the
// main queue. Disabled, every exchange fails at once and nothing is ever opened.
//
// send() on an open connection with no exchange queued or running writes the request line itself,
// without blocking (the whole line or as much as the socket takes at once), and leaves the rest of
// the line and the reply to the queue: the request is on its way while the queue's thread wakes.
// The connection belongs to the queue; the caller touches it only while the queue provably has
// nothing to do, under the lock that counts its work. Everything else (no connection yet, earlier
// exchanges pending, sendSync) goes whole through the queue; the caller never connects or waits.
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
    [[nodiscard]] Expected<void, std::string> install() override;
    [[nodiscard]] Expected<void, std::string> uninstall() override;

private:
    // Queue only. The first alreadyWritten bytes of the line are on the open connection (written
    // by send); a failure after them repeats the whole exchange once on a fresh connection.
    std::optional<std::string> roundTrip(const std::string& command, std::size_t alreadyWritten);
    // Waits up to the receive timeout, or until the deadline of a bounded sendSync, for a byte.
    bool waitReadable();
    bool pastDeadline() const;
    bool connect();
    std::optional<std::string> readLine();
    void closeConnection();
    // Caller, under m_stateMutex with nothing pending: the bytes of the line that one non-blocking
    // send wrote (none on a full buffer or an error).
    std::size_t writeDirectly(const std::string& command);
    // Runs a task on the queue and waits, counted as pending work.
    void sync(const std::function<void()>& task);
    // The end of a counted piece of work.
    void finished();

    MainQueue& m_mainQueue;
    const Options m_options;
    int m_fd = -1;
    // Bytes read from the connection and not yet returned as a line.
    std::string m_received;
    // Set by a bounded sendSync for as long as it runs (steady-clock nanoseconds; none = max), so
    // that exchanges queued before it end in time too. Read on the queue, written by the caller.
    std::atomic<std::int64_t> m_deadlineNs{std::numeric_limits<std::int64_t>::max()};
    // Guards m_pending; held by a caller for the whole of its direct write.
    std::mutex m_stateMutex;
    // Exchanges and other tasks queued or running; m_fd and m_received are the queue's alone
    // while this is not zero.
    int m_pending = 0;
    // Last member: destroyed first, so exchanges still queued finish while the rest stands.
    SerialQueue m_queue{"com.pellam.corvane.helper-client"};
};

} // namespace tavelin
