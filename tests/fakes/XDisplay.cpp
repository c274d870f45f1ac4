/*
 * Probes an X server by connecting to its Unix socket, sending a minimal setup request and reading
 * one byte of the reply. The display string becomes a socket name, tried as an abstract socket and
 * then as a file, and waitForXDisplay repeats that probe until a deadline.
 */
#include "fakes/XDisplay.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/UniqueFd.h"

namespace tavelin {

namespace {

// The connection setup of a little-endian client, protocol 11.0, with no authorisation.
constexpr std::array<unsigned char, 12> setupRequest {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};

bool answersAt(const std::string& name, bool abstract)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (name.size() + offset >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    // Abstract names start with a null byte and are compared by length, so no padding may be
    // counted; a file path has its terminator counted instead. For the 17 bytes of
    // /tmp/.X11-unix/X0 both give 18 after the offset of sun_path.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size()
                                               + (abstract ? 0 : 1));
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid() || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        return false;
    if (::send(socket.get(), setupRequest.data(), setupRequest.size(), MSG_NOSIGNAL)
        != static_cast<ssize_t>(setupRequest.size()))
        return false;
    // A server that accepts but stays silent costs one second per socket.
    pollfd reply {socket.get(), POLLIN, 0};
    if (::poll(&reply, 1, 1000) != 1)
        return false;
    // The first byte of the reply: 0 failed, 1 success, 2 authenticate.
    unsigned char status = 0xff;
    return ::recv(socket.get(), &status, 1, 0) == 1 && status <= 2;
}

} // namespace

bool xDisplayAnswers(const std::string& display)
{
    unsigned number = 0;
    const char* const first = display.data() + 1;
    const char* const last = display.data() + display.size();
    // The number must reach the end of the string: ":1" passes, ":" and ":1.0" don't.
    if (display.size() < 2 || display.front() != ':' || std::from_chars(first, last, number).ptr != last)
        return false;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    return answersAt(name, true) || answersAt(name, false);
}

bool waitForXDisplay(const std::string& display, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!xDisplayAnswers(display)) {
        // Checked after a probe, so even a zero limit asks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace tavelin
