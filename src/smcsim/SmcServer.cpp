/*
 * Carries request blocks between Unix socket clients and one SmcDevice on a single thread.
 * listen() has to succeed before run(), which polls the listener and the clients, collects bytes
 * per client until a block is complete, and sends back what the device answers. Whether a client
 * may write is settled once, when it is accepted, and passed along with each of its requests.
 */
#include "smcsim/SmcServer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/FileIO.h"
#include "smcsim/SmcDevice.h"

namespace tavelin {

namespace {

constexpr std::size_t maxClients = 64;

// pending holds bytes received but not yet forming a whole block, since a stream may split or join
// requests anywhere.
struct Client
{
    int fd = -1;
    bool mayWrite = false;
    std::vector<std::uint8_t> pending;
};


} // namespace

SmcServer::SmcServer(SmcDevice& device, std::optional<uid_t> writerUid)
    : m_device(device)
    , m_writerUid(writerUid)
{
}

SmcServer::~SmcServer()
{
    if (m_listener >= 0) {
        ::close(m_listener);
        ::unlink(m_path.c_str());
    }
}

Expected<void, std::string> SmcServer::listen(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused because the terminating zero copied below needs a byte
    // too.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return makeUnexpected("socket path \"" + path + "\" is empty or too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct stat existing
    {
    };
    // lstat() examines a symbolic link itself, so a link to a socket is refused rather than
    // followed.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return makeUnexpected(path + " exists and is not a socket");
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return makeUnexpected(std::string("socket: ") + std::strerror(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        // Built before close(), which may change errno.
        const std::string message = path + ": " + std::strerror(errno);
        ::close(fd);
        return makeUnexpected(message);
    }
    ::chmod(path.c_str(), 0666);
    // Set only on success, because the destructor unlinks the path whenever m_listener is valid.
    m_listener = fd;
    m_path = path;
    return {};
}

void SmcServer::run(const std::atomic<bool>& stop)
{
    std::vector<Client> clients;
    while (!stop.load()) {
        // Rebuilt on each pass: entry 0 is the listener and entry i + 1 belongs to clients[i], so
        // clients must keep its order until the results are read.
        std::vector<pollfd> fds;
        fds.push_back(pollfd{m_listener, POLLIN, 0});
        for (const auto& client : clients)
            fds.push_back(pollfd{client.fd, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), 200);
        if (ready <= 0)
            continue;

        std::vector<bool> drop(clients.size(), false);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Client& client = clients[i];
            std::uint8_t buffer[4096];
            const ssize_t count = ::recv(client.fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                // Zero means the peer closed; an interrupted call is simply tried again on a later
                // pass.
                drop[i] = !(count < 0 && errno == EINTR);
                continue;
            }
            client.pending.insert(client.pending.end(), buffer, buffer + count);
            std::size_t used = 0;
            // With 80-byte blocks, 200 pending bytes give two replies and leave 40 for the next
            // receive. A failed send ends the loop.
            while (client.pending.size() - used >= SMC_PARAM_SIZE && !drop[i]) {
                const auto reply = m_device.handle(client.pending.data() + used, client.mayWrite);
                used += SMC_PARAM_SIZE;
                const std::string_view bytes(reinterpret_cast<const char*>(reply.data()), reply.size());
                drop[i] = !sendAll(client.fd, bytes);
            }
            client.pending.erase(client.pending.begin(), client.pending.begin() + static_cast<long>(used));
        }
        // Runs backwards so that erasing an entry does not shift those still to be checked.
        for (std::size_t i = clients.size(); i-- > 0;)
            if (drop[i]) {
                ::close(clients[i].fd);
                clients.erase(clients.begin() + static_cast<long>(i));
            }

        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            // Accepting and closing takes the connection off the queue, which would otherwise keep
            // waking poll().
            if (clients.size() >= maxClients) {
                ::close(fd);
                continue;
            }
            ucred credentials{};
            socklen_t length = sizeof credentials;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
                ::close(fd);
                continue;
            }
            // A reader that never drains its replies must not stall every other client.
            timeval timeout{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            const bool mayWrite = credentials.uid == 0 || (m_writerUid && credentials.uid == *m_writerUid);
            clients.push_back(Client{fd, mayWrite, {}});
        }
    }
    // The listener stays open here; the destructor closes it.
    for (const auto& client : clients)
        ::close(client.fd);
}

} // namespace tavelin
