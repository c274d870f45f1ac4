/*
 * Lists processes and reads their details through one descriptor of the proc folder, opened in the
 * constructor and closed in the destructor. listPids gives the candidates, and read and
 * commandName then open one file per pid relative to that descriptor. A pid is only a number
 * between these calls: its process may have ended, or another may have taken the number, which a
 * changed startTicks shows. Failures come back as empty results, without a reason.
 */
#include "platform/linux/ProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/TextParsing.h"

namespace tavelin {

using namespace linuxfs;

ProcessTable::ProcessTable(const std::filesystem::path& root)
{
    // A failed open leaves -1, which the methods test for, so such a table simply lists and reads
    // nothing.
    m_procFd = ::open((root / "proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

ProcessTable::~ProcessTable()
{
    if (m_procFd >= 0) {
        ::close(m_procFd);
    }
}

std::vector<std::int32_t> ProcessTable::listPids() const
{
    std::vector<std::int32_t> pids;
    if (m_procFd < 0) {
        return pids;
    }
    // A fresh descriptor per listing: readdir on a shared one would need rewinding and is not
    // reentrant across copies of the stream.
    const int fd = ::openat(m_procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return pids;
    }
    // On success the stream owns `fd` and closedir closes it; on failure it is still ours to
    // close.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return pids;
    }
    // The end of the folder and a read error both give null, so an error part way returns the pids
    // found so far.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        std::int32_t pid = 0;
        const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be a number: "self" fails at once, "12ab" stops early, and a value
        // beyond 32 bits reports an error.
        if (ec == std::errc() && ptr == name.data() + name.size() && pid > 0) {
            pids.push_back(pid);
        }
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(pids.begin(), pids.end());
    return pids;
}

namespace {

// Reads a small file relative to the proc folder into a fixed buffer; returns the length or -1.
ssize_t readAt(int procFd, const char* relative, char* buffer, std::size_t capacity)
{
    const int fd = ::openat(procFd, relative, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    std::size_t total = 0;
    // One read may return less than the file holds, so this goes on to the end or to a full
    // buffer. A longer file is cut without an error, and no terminator is added: callers must use
    // the returned length.
    while (total < capacity) {
        const ssize_t got = ::read(fd, buffer + total, capacity - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return static_cast<ssize_t>(total);
}

} // namespace

std::optional<ProcessTable::Entry> ProcessTable::read(std::int32_t pid) const
{
    if (m_procFd < 0 || pid <= 0) {
        return std::nullopt;
    }
    char relative[32];
    // A positive 32-bit pid has at most 10 digits, so either suffix used in this class fits the 32
    // bytes with room to spare.
    const auto [end, ec] = std::to_chars(relative, relative + 20, pid);
    if (ec != std::errc()) {
        return std::nullopt;
    }
    // Six characters include the terminating null, which to_chars does not write: pid 42 becomes
    // "42/stat".
    std::copy_n("/stat", 6, end);
    char buffer[1024];
    const ssize_t length = readAt(m_procFd, relative, buffer, sizeof(buffer));
    if (length <= 0) {
        return std::nullopt;
    }
    auto entry = parseStat(std::string_view(buffer, static_cast<std::size_t>(length)));
    // Keeps the promise that an entry belongs to the pid asked for, whatever the file says.
    if (entry && entry->pid != pid) {
        return std::nullopt;
    }
    return entry;
}

std::optional<ProcessTable::Entry> ProcessTable::parseStat(std::string_view text)
{
    // The name sits between the first "(" and the last ")": it may itself hold parentheses,
    // blanks and line breaks, so no field split may look inside it.
    const auto open = text.find('(');
    // For "7 (a) b) S 1" this finds the second ")", so the name is "a) b" and the fields start at
    // "S".
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    const auto pid = parseInt64(text.substr(0, open));
    // The upper bound makes the narrowing to 32 bits below lossless.
    if (!pid || *pid <= 0 || *pid > INT32_MAX) {
        return std::nullopt;
    }
    // Fields after the name, counted from the state (field 3 of the file): utime is field 14,
    // stime 15, starttime 22, rss 24. Scanned in place: this runs for every process on every tick.
    std::string_view fields[22];
    std::size_t count = 0;
    std::string_view rest = text.substr(close + 1);
    while (count < 22) {
        const auto start = rest.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        // The last field may have no blank after it; the minimum turns "not found" into the rest
        // of the text.
        const auto end = std::min(rest.find_first_of(" \t\n"), rest.size());
        fields[count++] = rest.substr(0, end);
        rest.remove_prefix(end);
    }
    if (count < 22) {
        return std::nullopt;
    }
    // The index is the file's field number minus 3, so utime, field 14, is at 11 and rss, field
    // 24, at 21.
    const auto user = parseUInt64(fields[11]);
    const auto system = parseUInt64(fields[12]);
    const auto start = parseUInt64(fields[19]);
    const auto rss = parseInt64(fields[21]);
    if (!user || !system || !start || !rss) {
        return std::nullopt;
    }
    Entry entry;
    entry.pid = static_cast<std::int32_t>(*pid);
    entry.name = std::string(text.substr(open + 1, close - open - 1));
    entry.userTicks = *user;
    entry.systemTicks = *system;
    entry.startTicks = *start;
    // The file's count is signed; casting a negative one would give a huge size, so it becomes 0.
    entry.residentPages = *rss > 0 ? static_cast<std::uint64_t>(*rss) : 0;
    return entry;
}

std::string ProcessTable::commandName(std::int32_t pid) const
{
    if (m_procFd < 0 || pid <= 0) {
        return {};
    }
    char relative[32];
    const auto [end, ec] = std::to_chars(relative, relative + 20, pid);
    if (ec != std::errc()) {
        return {};
    }
    std::copy_n("/cmdline", 9, end);
    char buffer[512];
    const ssize_t length = readAt(m_procFd, relative, buffer, sizeof(buffer));
    // Kernel threads have an empty cmdline, so they end here with an empty name.
    if (length <= 0) {
        return {};
    }
    std::string_view argv0(buffer, static_cast<std::size_t>(length));
    // Arguments are separated by null bytes: "/usr/bin/python3", null, "-m" gives "python3".
    // Without a null the whole text read is taken.
    argv0 = argv0.substr(0, argv0.find('\0'));
    const auto slash = argv0.rfind('/');
    if (slash != std::string_view::npos) {
        argv0.remove_prefix(slash + 1);
    }
    return std::string(argv0);
}

} // namespace tavelin
