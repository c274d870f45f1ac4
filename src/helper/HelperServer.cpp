#include "helper/HelperServer.h"

#include "core/HelperProtocol.h"
#include "helper/Utf8.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavelin {

namespace {

// A short send is continued until the whole reply is out; MSG_NOSIGNAL turns a vanished peer into
// an error instead of a SIGPIPE that would end the daemon.
bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool isResourceShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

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
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return makeUnexpected(ListenFailure {"bind() failed: " + std::to_string(ENAMETOOLONG)});
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return makeUnexpected(ListenFailure {"socket() failed"});
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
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
    if (::listen(fd, m_options.backlog) != 0) {
        ::close(fd);
        return makeUnexpected(ListenFailure {"listen() failed"});
    }
    m_listenFd = fd;
    return {};
}

void HelperServer::start()
{
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void HelperServer::stop()
{
    if (m_stopping.exchange(true))
        return;
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    std::unique_lock lock(m_connectionsMutex);
    for (const int fd : m_connectionFds)
        ::shutdown(fd, SHUT_RDWR);
    m_connectionsChanged.wait(lock, [this] { return m_connectionFds.empty(); });
}

int HelperServer::activeConnections() const
{
    std::lock_guard lock(m_connectionsMutex);
    return static_cast<int>(m_connectionFds.size());
}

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
        {
            std::lock_guard lock(m_connectionsMutex);
            if (m_stopping || static_cast<int>(m_connectionFds.size()) >= m_options.maxConnections) {
                ::close(fd);
                continue;
            }
            m_connectionFds.insert(fd);
        }
        const std::uint32_t connectionID = ++m_lastConnectionID;
        try {
            std::thread([this, fd, connectionID] { serve(fd, connectionID); }).detach();
        } catch (const std::system_error&) {
            finishConnection(fd);
        }
    }
}

void HelperServer::serve(int fd, std::uint32_t connectionID)
{
    const bool trusted = m_authorizer.isAuthorized(fd);
    if (!trusted) {
        const auto ms = m_options.untrustedReceiveTimeout.count();
        timeval timeout {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }

    std::string line;
    line.reserve(HelperProtocol::maxRequestBytes);
    std::array<char, 512> buffer {};
    bool open = true;
    while (open) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got && open; ++i) {
            const char byte = buffer[static_cast<std::size_t>(i)];
            if (byte != '\n') {
                if (line.size() >= HelperProtocol::maxRequestBytes)
                    open = false;
                else
                    line.push_back(byte);
                continue;
            }
            open = answer(fd, line, connectionID, trusted);
            line.clear();
        }
    }

    {
        std::lock_guard lock(m_smcLock);
        m_processor.disconnect(connectionID);
    }
    finishConnection(fd);
}

bool HelperServer::answer(int fd, const std::string& line, std::uint32_t connectionID, bool trusted)
{
    if (!isValidUtf8(line))
        return false;
    std::string reply;
    {
        std::lock_guard lock(m_smcLock);
        reply = m_processor.handle(line, connectionID, trusted);
    }
    reply.push_back('\n');
    return sendAll(fd, reply) && trusted;
}

void HelperServer::finishConnection(int fd)
{
    std::lock_guard lock(m_connectionsMutex);
    ::close(fd);
    m_connectionFds.erase(fd);
    m_connectionsChanged.notify_all();
}

} // namespace tavelin
