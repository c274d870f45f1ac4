/*
 * At start the process settles its descriptors and, in secure mode, its dumpable flag; later it
 * can ask whether the peer on a socket could read it through /proc. The question is answered in
 * two steps: peerMayReadThisProcess gathers both sides' ids, the peer's capabilities and this
 * process's dumpable flag, and mayReadProcess decides from those values alone. The dumpable flag
 * links the two halves, since clearing it at start leaves CAP_SYS_PTRACE as the peer's one way to
 * read.
 */
#include "platform/identity/SelfProtection.h"

#include "platform/identity/ProcessIntegrity.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavelin {

namespace {

// A standard descriptor that is closed or a socket becomes /dev/null: the helper never counts a
// socket on 0 to 2 as one this process opened, so this process's own connection must not land
// there, and an inherited one must not stay.
bool settleStandardDescriptor(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISSOCK(info.st_mode))
        return true;
    // open() takes the lowest free number, so a closed descriptor may be filled directly. With 0 a
    // socket and 3 free, it returns 3, dup2 replaces the socket on 0, and 3 is closed again.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0)
        return false;
    if (null == fd)
        return true;
    const bool moved = ::dup2(null, fd) == fd;
    ::close(null);
    return moved;
}

// The effective capabilities on the "CapEff:" line of a /proc status text (hexadecimal).
std::optional<std::uint64_t> effectiveCapabilities(std::string_view statusText)
{
    // The leading newline ties the match to the start of a line.
    constexpr std::string_view marker = "\nCapEff:";
    const std::size_t at = statusText.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t pos = at + marker.size();
    while (pos < statusText.size() && (statusText[pos] == ' ' || statusText[pos] == '\t'))
        ++pos;
    const std::size_t end = std::min(statusText.find('\n', pos), statusText.size());
    std::uint64_t value = 0;
    const auto [last, error] = std::from_chars(statusText.data() + pos, statusText.data() + end, value, 16);
    // An empty field, a stray character before the line's end or a value over 64 bits gives no
    // result rather than a partial mask.
    if (error != std::errc() || last != statusText.data() + end || last == statusText.data() + pos)
        return std::nullopt;
    return value;
}

} // namespace

bool protectProcessAtStart(bool secureMode)
{
    // Through syscall(): this C library predates its close_range() wrapper.
    const bool closed = ::syscall(SYS_close_range, 3U, ~0U, 0U) == 0;
    bool settled = true;
    // The call stands left of && so that a failure on one descriptor doesn't skip the rest.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        settled = settleStandardDescriptor(fd) && settled;
    if (!secureMode)
        return closed && settled;
    return closed && settled && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool mayReadProcess(const ProcessReadAccess& access)
{
    if (access.readerMayTrace)
        return true;
    // One differing id is enough to refuse: group ids 1000, 990, 990 fail a reader of group 1000
    // at index 1.
    for (int index = 0; index < 3; ++index) {
        if (access.uids[index] != access.readerUid || access.gids[index] != access.readerGid)
            return false;
    }
    return access.dumpable;
}

std::optional<bool> peerMayReadThisProcess(int socketFd)
{
    constexpr int sysPtrace = 19; // CAP_SYS_PTRACE
    struct ucred peer {};
    socklen_t length = sizeof(peer);
    if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0)
        return std::nullopt;
    const std::string statusPath = "/proc/" + std::to_string(peer.pid) + "/status";
    const auto status = readProcText(AT_FDCWD, statusPath.c_str(), 64 * 1024);
    const auto capabilities = status ? effectiveCapabilities(*status) : std::nullopt;
    if (!capabilities)
        return std::nullopt;
    ProcessReadAccess access;
    access.readerUid = peer.uid;
    access.readerGid = peer.gid;
    // A mask of 80000 in hexadecimal has just bit 19 set, so the shift leaves 1.
    access.readerMayTrace = ((*capabilities >> sysPtrace) & 1U) != 0;
    if (::getresuid(&access.uids[0], &access.uids[1], &access.uids[2]) != 0
        || ::getresgid(&access.gids[0], &access.gids[1], &access.gids[2]) != 0)
        return std::nullopt;
    // The kernel can also report 2, readable by root only, which counts as not dumpable here.
    access.dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1;
    return mayReadProcess(access);
}

} // namespace tavelin
