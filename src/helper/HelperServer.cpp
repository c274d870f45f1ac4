/*
 * Serves newline-ended requests on a Unix stream socket, with one accept thread and a detached
 * thread per admitted connection. The accept loop admits or closes a connection by the counts and
 * budgets kept under m_connectionsMutex; its thread then checks the peer, gathers bytes into lines
 * and answers each line until something ends the connection. Requests reach the processor under
 * the shared SMC lock, and that lock and m_connectionsMutex are not held together here. A
 * thread-local pointer to the running request lets a wait inside the processor find out what the
 * same connection has sent since. open() must succeed before start(), and stop() waits for the
 * descriptor set to empty because detached threads cannot be joined.
 */
#include "helper/HelperServer.h"

#include "core/HelperProtocol.h"
#include "core/RequestNumbers.h"
#include "platform/encoding/Utf8.h"
#include "platform/files/FileIO.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tavelin {

namespace {

// The one request whose answer trust does not change: "PING" alone between blanks and tabs.
bool isPing(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t end = line.find_last_not_of(" \t");
    // A line of blanks only gives npos, and the first test then keeps substr() from throwing. For
    // " PING\t" start is 1 and end is 4, so four characters are compared.
    return start != std::string_view::npos && line.substr(start, end - start + 1) == "PING";
}

bool isResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// The request a connection's thread is running, and what its connection sent after it.
struct RequestInFlight
{
    int fd;
    // Bytes already read behind the request's line.
    std::string_view unread;
    // The fan a "SET" is for; none for any other request.
    std::optional<std::int64_t> fan;
};

// answer() points this at an object on its own stack for the length of the processor call and
// clears it afterwards. Being thread-local it needs no lock, and a thread that is not running a
// request reads null.
thread_local const RequestInFlight* runningRequest = nullptr;

// The first `count` tokens of a line, split at blanks and tabs as the processor splits it.
std::vector<std::string_view> leadingTokens(std::string_view line, std::size_t count)
{
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (tokens.size() < count) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos)
            break;
        // The last token has no separator behind it, so npos is cut down to the line's size: in
        // "AUTO 1" the second token starts at 5 and ends at 6, and the next search finds nothing.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        tokens.push_back(line.substr(start, end - start));
        pos = end;
    }
    return tokens;
}

std::optional<std::int64_t> fanOfSet(std::string_view line)
{
    // Four tokens are asked for although three are wanted, so that a surplus word shows: "SET 0
    // 2000 x" yields four and names no fan.
    const auto tokens = leadingTokens(line, 4);
    if (tokens.size() != 3 || tokens[0] != "SET")
        return std::nullopt;
    return parseRequestInteger(tokens[1]);
}

// A request that should not wait for the attempts of the one running before it: a hand-back as the
// processor takes it ("AUTOALL" alone, or "AUTO" and one fan: what quitting and a safety response
// send), or a "SET" of another fan than the running one's.
bool supersedes(std::string_view line, const RequestInFlight& request)
{
    // The limit of three serves the same end: "AUTO 1 2" yields three tokens and does not count as
    // a hand-back.
    const auto tokens = leadingTokens(line, 3);
    if ((tokens.size() == 1 && tokens[0] == "AUTOALL") || (tokens.size() == 2 && tokens[0] == "AUTO"))
        return true;
    // Behind a request that names no fan, only a hand-back supersedes.
    if (!request.fan)
        return false;
    const auto fan = fanOfSet(line);
    return fan && *fan != *request.fan;
}

bool supersededOrHungUp(const RequestInFlight& request)
{
    // A timeout of 0 makes this a mere look at the socket. poll() reports POLLHUP and POLLERR
    // without being asked for them.
    pollfd watched {request.fd, POLLRDHUP, 0};
    if (::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
        return true;
    // Enough for a request behind a few others; one further back is not looked for.
    std::array<char, 1024> peeked {};
    // Peeking leaves the bytes in the socket for receive() to read in their turn, and MSG_DONTWAIT
    // keeps the look from blocking. A negative result, such as nothing waiting, still lets the
    // unread bytes be searched.
    const ssize_t got = ::recv(request.fd, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        return true;
    // A request can be split between the two sources: unread "AU" followed by a peeked "TO 1\n"
    // must be seen as "AUTO 1".
    std::string pending(request.unread);
    if (got > 0)
        pending.append(peeked.data(), static_cast<std::size_t>(got));
    std::size_t start = 0;
    // Only lines whose line feed has arrived are judged. While "SET 1" runs, a pending "SET 1
    // 900\nAUTO" gives false: the first line is for the same fan and the second is not complete
    // yet.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
        if (supersedes(std::string_view(pending).substr(start, end - start), request))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// Only references to the authorizer, the lock and the processor are kept, so all three must
// outlive the server and its connection threads.
HelperServer::HelperServer(HelperServerOptions options,
                           PeerAuthorizer& authorizer,
                           std::mutex& smcLock,
                           HelperCommandProcessor& processor)
    : m_options(std::move(options))
    , m_authorizer(authorizer)
    , m_smcLock(smcLock)
    , m_processor(processor)
{
}

HelperServer::~HelperServer()
{
    stop();
}

Expected<void, ListenFailure> HelperServer::open()
{
    const std::string& path = m_options.socketPath;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero as well, so a path exactly as long as sun_path is
    // refused. An empty path is reported with the same error number.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return makeUnexpected(ListenFailure {"bind() failed: " + std::to_string(ENAMETOOLONG)});
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // Another user who can write the folder could plant files at the marker's path or swap the
    // socket for one of theirs.
    const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    // The folder must belong to root or to the helper's own user and carry neither the group's nor
    // the others' write bit: mode 0755 passes, 0775 does not. For "/x.sock" the slash is at 0, and
    // the length raised to 1 makes the folder "/" instead of an empty string.
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) == 0
        && ((folderInfo.st_uid != 0 && folderInfo.st_uid != ::geteuid()) || (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0))
        return makeUnexpected(ListenFailure {"The socket folder " + folder + " is writable by other users"});

    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return makeUnexpected(ListenFailure {"socket() failed"});
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may overwrite errno, so the cause is saved first.
        const int error = errno;
        ::close(fd);
        return makeUnexpected(ListenFailure {"bind() failed: " + std::to_string(error)});
    }
    // Not chmod(): a link swapped in at the path after bind() must not hand 0666 to its target.
    if (::fchmodat(AT_FDCWD, path.c_str(), 0666, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        return makeUnexpected(ListenFailure {"chmod() failed: " + std::to_string(error)});
    }
    // Set on the listening socket so that accepted sockets inherit it: bytes a client sends before
    // its connection is accepted carry its credentials too.
    const int passCredentials = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof(passCredentials)) != 0) {
        ::close(fd);
        return makeUnexpected(ListenFailure {"socket() failed"});
    }
    // Clients can connect only from here on, when the file mode and credential passing are already
    // in place.
    if (::listen(fd, m_options.backlog) != 0) {
        ::close(fd);
        return makeUnexpected(ListenFailure {"listen() failed"});
    }
    // Stored only after every step has succeeded; a failed open() has closed its descriptor and
    // leaves -1, which stop() passes over.
    m_listenFd = fd;
    return {};
}

void HelperServer::start()
{
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void HelperServer::stop()
{
    // The exchange lets one call do the work, so the destructor may follow an explicit stop().
    if (m_stopping.exchange(true))
        return;
    // The shutdown wakes a thread blocked in accept4(), and the flag set above then ends its loop.
    // Closing waits until after the join, so the descriptor's number cannot be reused while that
    // thread still passes it to accept4().
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    std::unique_lock lock(m_connectionsMutex);
    // With the accept thread gone the set can only shrink. Descriptors are closed under this same
    // mutex, so each number here still belongs to its connection. The shutdown makes blocked reads
    // return, and the wait below releases the mutex so that finishConnection() can remove the
    // entries.
    for (const int fd : m_connectionFds)
        ::shutdown(fd, SHUT_RDWR);
    m_connectionsChanged.wait(lock, [this] { return m_connectionFds.empty(); });
}

int HelperServer::activeConnections() const
{
    std::lock_guard lock(m_connectionsMutex);
    return static_cast<int>(m_connectionFds.size());
}

// Belongs to the one thread that serves the connection, so it needs no lock. The two counted flags
// say what finishConnection() must give back; they stay as they are when trust is lost midway, so
// a trusted slot remains taken until the connection ends.
struct HelperServer::Connection
{
    int fd;
    std::uint32_t id;
    uid_t user;
    std::unique_ptr<TrustedPeer> peer; // null while untrusted
    // Counted in m_untrustedByUser until the peer is found trusted.
    bool countedUntrusted = true;
    // The end of an untrusted peer's time to send its one request.
    std::chrono::steady_clock::time_point deadline;
    // Holds one of its user's trusted slots.
    bool countedTrusted = false;
};

void HelperServer::acceptLoop()
{
    while (!m_stopping) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors the accept fails at once; pause so the loop does not spin.
            if (isResourceShortage(errno))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Taken before the thread starts and the peer is checked, so both count against an
        // untrusted peer's deadline.
        const auto accepted = std::chrono::steady_clock::now();
        ucred peer {};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
            ::close(fd);
            continue;
        }
        {
            std::lock_guard lock(m_connectionsMutex);
            // The lookup creates a zero entry for a new user; a refusal erases it again, so that
            // turned-away users do not pile up in the map.
            int& untrusted = m_untrustedByUser[peer.uid];
            if (m_stopping || static_cast<int>(m_connectionFds.size()) >= m_options.maxConnections
                || untrusted >= m_options.maxUntrustedPerUser || !hasUntrustedBudget(peer.uid, accepted)) {
                if (untrusted == 0)
                    m_untrustedByUser.erase(peer.uid);
                ::close(fd);
                continue;
            }
            // A new connection counts as untrusted until its check passes, which also limits how
            // many checks one user can have running at once.
            ++untrusted;
            m_connectionFds.insert(fd);
        }
        const std::uint32_t connectionID = ++m_lastConnectionID;
        // The image is read here, before the new thread starts, so that authorize() can compare
        // the process with what it ran on acceptance.
        ConnectingPeer connecting {peer, currentProcessImage(peer.pid)};
        try {
            std::thread([this, fd, connectionID, connecting, accepted] {
                serve(fd, connectionID, connecting, accepted);
            }).detach();
        } catch (const std::system_error&) {
            // No thread exists to clean up, so the accept loop itself closes the descriptor and
            // takes back the untrusted count.
            finishConnection(fd, peer.uid, true, false);
        }
    }
}

void HelperServer::serve(int fd,
                         std::uint32_t connectionID,
                         const ConnectingPeer& peer,
                         std::chrono::steady_clock::time_point accepted)
{
    // The check runs on the connection's own thread, so a slow one does not delay accepting
    // others.
    Connection connection {fd, connectionID, peer.credentials.uid, m_authorizer.authorize(fd, peer), true,
                           accepted + m_options.untrustedReceiveTimeout};
    // Over the cap the peer loses its trust but is still served, as untrusted: it gets one reply.
    if (connection.peer && !takeTrustedSlot(connection.user)) {
        if (m_options.refused)
            m_options.refused(peer.credentials, "too many trusted connections of this user");
        connection.peer.reset();
    }
    if (connection.peer) {
        // The uncapped user took no slot in takeTrustedSlot(), so none may be released for it at
        // the end.
        connection.countedTrusted = m_options.uncappedUser != connection.user;
        stopCountingUntrusted(connection.user);
        connection.countedUntrusted = false;
    } else {
        std::lock_guard lock(m_connectionsMutex);
        // The budget is charged only once the peer has turned out untrusted. Connections still
        // being checked have not paid yet; maxUntrustedPerUser bounds them meanwhile.
        spendUntrustedBudget(connection.user, std::chrono::steady_clock::now());
    }

    std::string line;
    line.reserve(HelperProtocol::maxRequestBytes);
    std::array<char, 512> buffer {};
    bool open = true;
    while (open) {
        const std::size_t got = receive(connection, buffer.data(), buffer.size());
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got && open; ++i) {
            const char byte = buffer[i];
            if (byte != '\n') {
                // Tested only when a further byte would be added, so a line of exactly
                // maxRequestBytes is still answered. One byte more ends the connection without a
                // reply.
                if (line.size() >= HelperProtocol::maxRequestBytes)
                    open = false;
                else
                    line.push_back(byte);
                continue;
            }
            // With 20 bytes read and the line feed at index 6, the view covers the 13 bytes from
            // index 7. They remain in the buffer, and this loop handles them after the answer.
            open = answer(connection, line, std::string_view(buffer.data() + i + 1, got - i - 1));
            line.clear();
        }
    }

    {
        // This must come before finishConnection(): once the descriptor leaves the set, stop() may
        // return and the processor may be destroyed.
        std::lock_guard lock(m_smcLock);
        m_processor.disconnect(connectionID);
    }
    finishConnection(fd, connection.user, connection.countedUntrusted, connection.countedTrusted);
}

std::size_t HelperServer::receive(Connection& connection, char* buffer, std::size_t size)
{
    for (;;) {
        if (!connection.peer) {
            // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms instead of counting as
            // a missed deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline
                                                                           - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return 0;
            pollfd watched {connection.fd, POLLIN, 0};
            // The cap keeps the value within an int. A poll that times out goes round again and
            // measures the deadline afresh.
            const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return 0;
            if (ready == 0)
                continue;
        }

        iovec data {buffer, size};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(ucred))> control {};
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        // A trusted peer may stay silent without limit, so its read blocks. An untrusted one's
        // must not, or a read that finds nothing after poll() would outlast the deadline; EAGAIN
        // leads back to poll().
        const ssize_t got = ::recvmsg(connection.fd, &message, MSG_CMSG_CLOEXEC | (connection.peer ? 0 : MSG_DONTWAIT));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return 0;

        if (connection.peer) {
            // The kernel never joins bytes of different senders into one read, so the whole chunk
            // is one sender's.
            const ucred* sender = nullptr;
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS
                    && header->cmsg_len == CMSG_LEN(sizeof(ucred)))
                    sender = reinterpret_cast<const ucred*>(CMSG_DATA(header));
            }
            // Missing credentials count like a stranger's. The chunk is still handed on, but its
            // request then runs as untrusted and is the connection's last.
            if (!sender || !connection.peer->sentBy(*sender))
                distrust(connection);
        }
        return static_cast<std::size_t>(got);
    }
}

void HelperServer::distrust(Connection& connection)
{
    connection.peer.reset();
    // The deadline set at acceptance may be long past, and receive() would then give up at once,
    // so the time starts anew. Nothing sets the peer again, so lost trust does not return.
    connection.deadline = std::chrono::steady_clock::now() + m_options.untrustedReceiveTimeout;
}

bool HelperServer::requestSuperseded()
{
    return runningRequest != nullptr && supersededOrHungUp(*runningRequest);
}

void HelperServer::waitUnlessSuperseded(std::chrono::milliseconds wait)
{
    const auto end = std::chrono::steady_clock::now() + wait;
    // Outside a request, or superseded already: an ordinary wait.
    if (runningRequest != nullptr && !supersededOrHungUp(*runningRequest)) {
        pollfd watched {runningRequest->fd, POLLIN | POLLRDHUP, 0};
        for (;;) {
            // Measured against the fixed end each time, so interruptions by signals do not
            // lengthen the wait.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return;
            const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0 || (ready > 0 && supersededOrHungUp(*runningRequest)))
                return;
            // Bytes that do not supersede stay in the socket and would make every further poll()
            // return at once. If they arrive 200 ms into a 500 ms wait, the remaining 300 ms are
            // slept without watching.
            break;
        }
    }
    std::this_thread::sleep_until(end);
}

bool HelperServer::answer(Connection& connection, const std::string& line, std::string_view unread)
{
    if (!isValidUtf8(line))
        return false;
    // "PING" is answered alike for every peer; anything else is worth the re-check.
    const bool ping = isPing(line);
    if (connection.peer && !ping && !connection.peer->stillTrusted())
        distrust(connection);
    // Read after the re-check, so a peer that has just failed it has this very request handled as
    // untrusted.
    const bool trusted = connection.peer != nullptr;
    std::string reply;
    if (ping) {
        // The processor answers this line "OK" for every peer without touching its state or the
        // SMC, so liveness checks need not queue behind the SMC lock (or a 20 s fan sequence).
        reply = HelperProtocol::ok;
    } else {
        // The view points into serve()'s buffer, which is not refilled until answer() has
        // returned.
        const RequestInFlight request {connection.fd, unread, fanOfSet(line)};
        runningRequest = &request;
        {
            std::lock_guard lock(m_smcLock);
            reply = m_processor.handle(line, connection.id, trusted);
        }
        // Cleared before `request` goes out of scope, or later waits on this thread would follow a
        // dangling pointer.
        runningRequest = nullptr;
    }
    reply.push_back('\n');
    // An untrusted peer's connection ends here even when the reply was sent whole, and after
    // "PING" too.
    return sendAll(connection.fd, reply) && trusted;
}

void HelperServer::stopCountingUntrusted(uid_t user)
{
    std::lock_guard lock(m_connectionsMutex);
    const auto found = m_untrustedByUser.find(user);
    if (found != m_untrustedByUser.end() && --found->second <= 0)
        m_untrustedByUser.erase(found);
}

bool HelperServer::hasUntrustedBudget(uid_t user, std::chrono::steady_clock::time_point now)
{
    // A user without an entry has a full budget.
    const auto found = m_untrustedBudgets.find(user);
    if (found == m_untrustedBudgets.end())
        return true;
    Budget& budget = found->second;
    const double elapsed = std::chrono::duration<double>(now - budget.refilled).count();
    // With the defaults, an empty budget holds 0.5 after 50 ms, which is too little, and 1 after
    // 100 ms, which admits one connection. Refused connections are not charged, so they do not
    // delay the refill.
    budget.tokens = std::min<double>(m_options.untrustedBurst, budget.tokens + elapsed * m_options.untrustedPerSecond);
    budget.refilled = now;
    if (budget.tokens >= m_options.untrustedBurst) {
        m_untrustedBudgets.erase(found);
        return true;
    }
    return budget.tokens >= 1;
}

void HelperServer::spendUntrustedBudget(uid_t user, std::chrono::steady_clock::time_point now)
{
    (void)hasUntrustedBudget(user, now);
    // The call above has either refilled the entry up to now or dropped it as full, so a new entry
    // starts full: a first untrusted connection leaves 19 of 20.
    const auto entry
        = m_untrustedBudgets.try_emplace(user, Budget {static_cast<double>(m_options.untrustedBurst), now}).first;
    // Several connections can be admitted on the same last token, since each pays only after its
    // check; the floor keeps that from becoming a debt.
    entry->second.tokens = std::max(0.0, entry->second.tokens - 1);
}

bool HelperServer::takeTrustedSlot(uid_t user)
{
    if (m_options.uncappedUser == user)
        return true;
    std::lock_guard lock(m_connectionsMutex);
    int& trusted = m_trustedByUser[user];
    if (trusted >= m_options.maxTrustedPerUser) {
        // Matters when the cap is 0: the lookup has just created an entry that nothing else would
        // remove.
        if (trusted == 0)
            m_trustedByUser.erase(user);
        return false;
    }
    ++trusted;
    return true;
}

void HelperServer::releaseTrustedSlot(uid_t user)
{
    std::lock_guard lock(m_connectionsMutex);
    const auto found = m_trustedByUser.find(user);
    if (found != m_trustedByUser.end() && --found->second <= 0)
        m_trustedByUser.erase(found);
}

void HelperServer::finishConnection(int fd, uid_t user, bool countedUntrusted, bool countedTrusted)
{
    // Both helpers lock m_connectionsMutex themselves, so they must run before it is taken below.
    if (countedUntrusted)
        stopCountingUntrusted(user);
    if (countedTrusted)
        releaseTrustedSlot(user);
    // Closing and erasing share one lock: a closed number can be handed out again at once, and a
    // later erase would remove the new connection's entry. Notifying under the lock keeps stop()
    // from returning, and the condition variable from being destroyed, too early.
    std::lock_guard lock(m_connectionsMutex);
    ::close(fd);
    m_connectionFds.erase(fd);
    m_connectionsChanged.notify_all();
}

} // namespace tavelin
