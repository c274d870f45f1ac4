#pragma once

#include "core/Expected.h"
#include "core/HelperCommandProcessor.h"
#include "helper/PeerAuthorizer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace tavelin {

struct HelperServerOptions
{
    std::string socketPath;
    int maxConnections = 32;
    int backlog = 8;
    // A peer that is not trusted gets this long, counted from its connection, to send its one
    // request: one deadline for the whole line, however the bytes trickle in.
    std::chrono::milliseconds untrustedReceiveTimeout {2000};
    // Connections of one user that are not (or not yet) trusted, at most; more are closed at
    // once. Keeps one user from taking every slot and locking the application out.
    int maxUntrustedPerUser = 4;
    // Each user's budget of untrusted connections: at most untrustedBurst in a row, refilled at
    // untrustedPerSecond. A user who spent it has further connections closed at once, so a flood
    // of connections costs the helper an accept and a close each, not a thread and a peer check.
    // Trusted connections spend nothing.
    int untrustedBurst = 20;
    double untrustedPerSecond = 10;
    // Trusted connections of one user, at most: the application needs one or two, and one user
    // running many copies of it must not take every slot. A further one is served as untrusted.
    int maxTrustedPerUser = 2;
    // Not capped: root (who can stop the helper anyway, and whose tools may hold many).
    std::optional<uid_t> uncappedUser = 0;
    // Told of each connection refused for being over its user's trusted share.
    std::function<void(const ucred& peer, std::string_view reason)> refused {};
};

struct ListenFailure
{
    std::string message;
    bool operator==(const ListenFailure&) const = default;
};

// The helper's socket: one accept thread, one thread per connection up to maxConnections (a
// further connection is closed at once, unanswered, and so is one beyond its user's share of
// untrusted connections). Each connection's peer is checked once, when it is accepted; trust then
// stays with that process only: every chunk read carries the sender's credentials
// (SO_PASSCRED), and bytes from any other process (a forked child sharing the socket) make the
// connection untrusted, as does a peer that no longer passes its re-check before a request other
// than "PING". Requests run through the processor under `smcLock`; sockets are read and
// replies written with the lock released, so a slow peer never holds up the others. A connection
// ends on end of stream, an overlong (more than 256 bytes before the line feed) or non-UTF-8
// request, a reply that cannot be written whole, or after its one reply to an untrusted peer; the
// processor then hands its fans back.
class HelperServer
{
public:
    HelperServer(HelperServerOptions options,
                 PeerAuthorizer& authorizer,
                 std::mutex& smcLock,
                 HelperCommandProcessor& processor);
    ~HelperServer();
    HelperServer(const HelperServer&) = delete;
    HelperServer& operator=(const HelperServer&) = delete;

    // Replaces whatever is at the socket path with a listening socket that every local user may
    // connect to (mode 0666: the peer check, not the file mode, is the guard). The socket's folder
    // must be one no other user can write (the control marker lives beside the socket). The
    // message of a failure is the daemon's fatal error text.
    [[nodiscard]] Expected<void, ListenFailure> open();
    // Starts the accept thread; open() must have succeeded.
    void start();
    // Stops accepting, ends every connection and waits for their threads; the daemon itself never
    // stops this way, tests do.
    void stop();

    int activeConnections() const;

    // On a connection's thread while its request runs: true once that connection has a hand-back
    // ("AUTOALL", or "AUTO" of any fan: what quitting and a safety response send), or a "SET" of a
    // fan other than the running "SET"'s, waiting behind the request among the next kilobyte or
    // so, or has hung up, so that a wait serving only this request may end. False on any other
    // thread.
    static bool requestSuperseded();
    // Sleeps `wait`, but on a connection's thread while its request runs it ends as soon as bytes
    // arriving meanwhile supersede the request (as above). Bytes that do not leave the rest of
    // the wait an ordinary sleep, so it never spins.
    static void waitUnlessSuperseded(std::chrono::milliseconds wait);

private:
    struct Connection;

    void acceptLoop();
    void serve(int fd,
               std::uint32_t connectionID,
               const ConnectingPeer& peer,
               std::chrono::steady_clock::time_point accepted);
    // Reads the next chunk into `buffer`; 0 on end of stream, error or a missed deadline.
    std::size_t receive(Connection& connection, char* buffer, std::size_t size);
    // Runs one complete request line; `unread` is what was read behind it. False ends the
    // connection.
    bool answer(Connection& connection, const std::string& line, std::string_view unread);
    void distrust(Connection& connection);
    void finishConnection(int fd, uid_t user, bool countedUntrusted, bool countedTrusted);
    // Takes one of the user's trusted slots; false when all are taken.
    bool takeTrustedSlot(uid_t user);
    void releaseTrustedSlot(uid_t user);
    void stopCountingUntrusted(uid_t user);
    // Both with m_connectionsMutex held.
    bool hasUntrustedBudget(uid_t user, std::chrono::steady_clock::time_point now);
    void spendUntrustedBudget(uid_t user, std::chrono::steady_clock::time_point now);

    const HelperServerOptions m_options;
    PeerAuthorizer& m_authorizer;
    std::mutex& m_smcLock;
    HelperCommandProcessor& m_processor;

    int m_listenFd = -1;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping {false};
    std::uint32_t m_lastConnectionID = 0;

    mutable std::mutex m_connectionsMutex;
    std::condition_variable m_connectionsChanged;
    std::set<int> m_connectionFds;
    std::map<uid_t, int> m_untrustedByUser;
    std::map<uid_t, int> m_trustedByUser;
    struct Budget
    {
        double tokens;
        std::chrono::steady_clock::time_point refilled;
    };
    // Users that spent some of their budget lately; full budgets are dropped.
    std::map<uid_t, Budget> m_untrustedBudgets;
};

} // namespace tavelin
