#include "platform/linux/PowerSupplyEvents.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelin {

namespace {

// The kernel's own multicast group of NETLINK_KOBJECT_UEVENT (udev's rebroadcast is group 2).
constexpr std::uint32_t kernelEvents = 1;

} // namespace

UeventPowerSupplyEvents::~UeventPowerSupplyEvents()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // An eventfd write of 1 cannot fail short of a counter overflow, which one write never reaches.
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    if (m_socket >= 0) {
        ::close(m_socket);
    }
    if (m_wake >= 0) {
        ::close(m_wake);
    }
}

bool UeventPowerSupplyEvents::start(Handler handler)
{
    if (m_socket >= 0 || !handler) {
        return false;
    }
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        return false;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernelEvents;
    socklen_t length = sizeof address;
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        if (wake >= 0) {
            ::close(wake);
        }
        return false;
    }
    m_socket = fd;
    m_wake = wake;
    m_port = address.nl_pid;
    m_handler = std::move(handler);
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void UeventPowerSupplyEvents::run()
{
    // Uevents are at most 2 KiB; a longer datagram is cut, and its fields up to the cut still count.
    char buffer[8192];
    while (true) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        bool changed = false;
        while (true) {
            const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (got >= 0) {
                changed = isPowerSupplyEvent(buffer, static_cast<std::size_t>(got)) || changed;
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOBUFS) {
                // Events were dropped while the queue was full; one of them may have been ours.
                changed = true;
                continue;
            }
            if (errno == EAGAIN) {
                break;
            }
            // The socket broke: stop watching; the owner's periodic reads carry on alone.
            return;
        }
        if (changed) {
            try {
                m_handler();
            } catch (...) {
                // An exception leaving this thread would end the process; the next event retries.
            }
        }
    }
}

bool UeventPowerSupplyEvents::isPowerSupplyEvent(const char* data, std::size_t size)
{
    if (data == nullptr) {
        return false;
    }
    std::string_view rest(data, size);
    while (!rest.empty()) {
        const auto end = rest.find('\0');
        if (rest.substr(0, end) == "SUBSYSTEM=power_supply") {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return false;
}

} // namespace tavelin
