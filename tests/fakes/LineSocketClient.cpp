/*
 * Connects to a Unix stream socket and exchanges text lines over it. Received bytes collect in a
 * buffer that outlives each read, because one receive may bring part of a line or several lines.
 * readLine() serves that buffer before it touches the socket, and closedByPeer() consults it too.
 * A descriptor of -1 marks a failed connect or a closed client, and the other methods test for it.
 */
#include "fakes/LineSocketClient.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tavelin {

namespace {

using Clock = std::chrono::steady_clock;

// Never returns a negative number, because poll() would take that as an unlimited wait.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

LineSocketClient::LineSocketClient(const std::string& path, std::chrono::milliseconds connectTimeout)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, so one that exactly fills sun_path is rejected
    // as well.
    if (path.size() >= sizeof(address.sun_path))
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto deadline = Clock::now() + connectTimeout;
    for (;;) {
        // Each attempt uses a fresh socket, since the state of one whose connect failed is
        // unspecified.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            m_fd = fd;
            return;
        }
        if (fd >= 0)
            ::close(fd);
        // Checked after an attempt, so even a zero timeout tries once.
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

LineSocketClient::~LineSocketClient()
{
    close();
}

void LineSocketClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LineSocketClient::send(const std::string& bytes)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // A vanished peer then yields an error instead of a SIGPIPE that would end the process.
        // The call may take only part of the bytes, hence the loop.
        const ssize_t wrote = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return m_fd >= 0;
}

std::optional<std::string> LineSocketClient::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            // What follows the line feed stays for the next call: after receiving "a\nb\nc", two
            // calls return a and b, and c waits for its own line feed.
            m_pending.erase(0, newline + 1);
            return line;
        }
        if (m_fd < 0)
            return std::nullopt;
        pollfd waiting {m_fd, POLLIN, 0};
        // The deadline covers the whole line, so a peer that trickles bytes cannot extend it.
        const int ready = ::poll(&waiting, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        std::array<char, 4096> buffer {};
        const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            return std::nullopt;
        m_pending.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::optional<std::string> LineSocketClient::request(const std::string& line, std::chrono::milliseconds timeout)
{
    if (!send(line + "\n"))
        return std::nullopt;
    return readLine(timeout);
}

bool LineSocketClient::closedByPeer(std::chrono::milliseconds timeout)
{
    if (m_fd < 0 || !m_pending.empty())
        return false;
    pollfd waiting {m_fd, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    // These bytes are discarded, so if the peer sent data instead of closing, that data is lost to
    // readLine().
    std::array<char, 64> buffer {};
    const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

} // namespace tavelin
