#include "platform/identity/ProcessIntegrity.h"

#include "platform/files/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/capability.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavelin {

namespace {

// Maps of a large program run to a few hundred kilobytes.
constexpr std::size_t maxProcTextBytes = 4 * 1024 * 1024;
// The auxiliary vector is a few dozen pairs of words.
constexpr std::size_t maxAuxvBytes = 4096;

// The index-th number on the line "<field>:" of a /proc status text; the numbers are separated by
// blanks or tabs and the line must hold nothing else up to that one.
std::optional<std::uint64_t> statusNumber(std::string_view statusText, std::string_view field, int index)
{
    const std::string marker = "\n" + std::string(field) + ":";
    const std::size_t at = statusText.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t lineEnd = std::min(statusText.find('\n', at + 1), statusText.size());
    std::size_t pos = at + marker.size();
    std::uint64_t value = 0;
    for (int i = 0; i <= index; ++i) {
        while (pos < lineEnd && (statusText[pos] == ' ' || statusText[pos] == '\t'))
            ++pos;
        const auto [end, error] = std::from_chars(statusText.data() + pos, statusText.data() + lineEnd, value);
        if (error != std::errc())
            return std::nullopt;
        pos = static_cast<std::size_t>(end - statusText.data());
        if (pos < lineEnd && statusText[pos] != ' ' && statusText[pos] != '\t')
            return std::nullopt;
    }
    return value;
}

// The next field separated by blanks, advancing `pos`.
std::string_view nextField(std::string_view line, std::size_t& pos)
{
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ')
        ++pos;
    return line.substr(start, pos - start);
}

// Compared with PID 1's, not this process's: a service manager may run the helper in a mount
// namespace of its own (ProtectSystem=, PrivateTmp=), and its clients live in the system's. Where
// PID 1's cannot be seen (a container whose init sits in a parent user namespace), this process's
// own are the stricter stand-in. Neither changes while the helper runs: read once.
// A namespace is named by its link ("user:[4026531837]": its kind and its inode on the one
// namespace file system), read without following it: following builds a file for the namespace
// on every look, reading the name costs a third of that.
struct ReferenceNamespaces
{
    std::string user;
    std::string pid;
    std::string mnt;
    bool known = false;
};

std::optional<std::string> namespaceLink(int dirFd, const char* name)
{
    std::array<char, 64> text;
    const ssize_t length = ::readlinkat(dirFd, name, text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size())
        return std::nullopt;
    return std::string(text.data(), static_cast<std::size_t>(length));
}

const ReferenceNamespaces& referenceNamespaces()
{
    static const ReferenceNamespaces reference = [] {
        ReferenceNamespaces found;
        const auto read = [](const char* name, std::string& into) {
            for (const char* process : {"/proc/1/", "/proc/self/"}) {
                if (auto link = namespaceLink(AT_FDCWD, (std::string(process) + name).c_str())) {
                    into = std::move(*link);
                    return true;
                }
            }
            return false;
        };
        found.known = read("ns/user", found.user) && read("ns/pid", found.pid) && read("ns/mnt", found.mnt);
        return found;
    }();
    return reference;
}

bool inSystemNamespaces(int procDirFd)
{
    const auto& reference = referenceNamespaces();
    if (!reference.known)
        return false;
    for (const auto& [name, system] : {std::pair {"ns/user", &reference.user}, std::pair {"ns/pid", &reference.pid},
                                       std::pair {"ns/mnt", &reference.mnt}}) {
        const auto theirs = namespaceLink(procDirFd, name);
        if (!theirs || *theirs != *system)
            return false;
    }
    return true;
}

// The lines of a maps text that map something executable, as they stand: what decides whether
// the mappings must be looked at again (the rest, heap and stacks, changes all the time).
std::string executableLines(std::string_view mapsText)
{
    std::string lines;
    std::size_t start = 0;
    while (start < mapsText.size()) {
        std::size_t end = mapsText.find('\n', start);
        if (end == std::string_view::npos)
            end = mapsText.size();
        const std::string_view line = mapsText.substr(start, end - start);
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos && blank + 3 < line.size() && line[blank + 3] == 'x')
            lines.append(line).push_back('\n');
        start = end + 1;
    }
    return lines;
}

// maps pads addresses to eight digits (a program mapped at 0x400000 shows "00400000"), map_files
// names its entries without padding: the name is rebuilt from the numbers.
std::optional<std::string> mapFilesName(std::string_view range)
{
    const std::size_t dash = range.find('-');
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    const char* const first = range.data();
    const char* const last = range.data() + range.size();
    const auto parsedStart = std::from_chars(first, first + dash, start, 16);
    const auto parsedEnd = std::from_chars(first + dash + 1, last, end, 16);
    if (dash == std::string_view::npos || dash == 0 || parsedStart.ec != std::errc() || parsedStart.ptr != first + dash
        || parsedEnd.ec != std::errc() || parsedEnd.ptr != last)
        return std::nullopt;
    std::array<char, 40> text {};
    auto* at = std::to_chars(text.data(), text.data() + 17, start, 16).ptr;
    *at++ = '-';
    at = std::to_chars(at, text.data() + text.size(), end, 16).ptr;
    return std::string(text.data(), at);
}

// The kernel's own executable pages, present in every process.
bool isKernelMapping(std::string_view path)
{
    return path == "[vdso]" || path == "[vsyscall]" || path == "[uprobes]";
}

// A file system whose owners and modes a user can make up: FUSE (the user's own daemon answers
// for every file).
bool isUserControlledFileSystem(const struct statfs& info)
{
    return info.f_type == FUSE_SUPER_MAGIC;
}

// map_files opens only for a holder of CAP_SYS_ADMIN or CAP_CHECKPOINT_RESTORE (the installed
// helper's unit grants the latter); a helper that an ordinary user starts has neither. Asked on
// every check: one system call, and a process may give up its capabilities while it runs.
bool mayOpenMapFiles()
{
    constexpr int checkpointRestore = 40; // CAP_CHECKPOINT_RESTORE, newer than these headers
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> data {};
    if (::syscall(SYS_capget, &header, data.data()) != 0)
        return false;
    const auto holds = [&](int capability) {
        return ((data[static_cast<std::size_t>(capability / 32)].effective >> (capability % 32)) & 1U) != 0;
    };
    return holds(CAP_SYS_ADMIN) || holds(checkpointRestore);
}

// The device maps names a mapping's file by ("major:minor", in hexadecimal) is the one fstat gives.
bool isMappedDevice(std::string_view device, dev_t fileDevice)
{
    const std::size_t colon = device.find(':');
    if (colon == std::string_view::npos)
        return false;
    unsigned int deviceMajor = 0;
    unsigned int deviceMinor = 0;
    const char* const end = device.data() + device.size();
    const auto parsedMajor = std::from_chars(device.data(), device.data() + colon, deviceMajor, 16);
    const auto parsedMinor = std::from_chars(device.data() + colon + 1, end, deviceMinor, 16);
    return parsedMajor.ec == std::errc() && parsedMajor.ptr == device.data() + colon && parsedMinor.ec == std::errc()
        && parsedMinor.ptr == end && deviceMajor == ::major(fileDevice) && deviceMinor == ::minor(fileDevice);
}

Expected<void, CodeIdentityError> checkMappedFile(int procDirFd,
                                                  const ExecutableMapping& mapping,
                                                  uid_t trustedOwner,
                                                  bool viaMapFiles)
{
    UniqueFd file;
    if (viaMapFiles) {
        // map_files names the very file that is mapped, even when its path has since been
        // replaced or removed.
        const std::string entry = "map_files/" + mapping.range;
        file = UniqueFd(::openat(procDirFd, entry.c_str(), O_PATH | O_CLOEXEC));
    } else if (mapping.path.starts_with('/')) {
        // By the name maps gives it, as the process sees its files (its root folder), and only
        // when the file found there is the mapped one: one put in its place since, or a link, is
        // not. A file removed since is refused.
        const std::string entry = "root" + mapping.path;
        file = UniqueFd(::openat(procDirFd, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat info {};
    struct statfs fileSystem {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || ::fstatfs(file.get(), &fileSystem) != 0)
        return makeUnexpected(CodeIdentityError::untrustedMapping);
    if (!viaMapFiles && (info.st_ino != mapping.inode || !isMappedDevice(mapping.device, info.st_dev)))
        return makeUnexpected(CodeIdentityError::untrustedMapping);
    if (!isTrustedCodeFile(info, trustedOwner) || isUserControlledFileSystem(fileSystem))
        return makeUnexpected(CodeIdentityError::untrustedMapping);
    return {};
}

// The kernel's query of one mapping at a time through an open maps file (Linux 6.11 and later),
// as its interface defines it; older C library headers lack it.
struct MappingQuery
{
    std::uint64_t size;
    std::uint64_t queryFlags;
    std::uint64_t queryAddress;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t flags;
    std::uint64_t pageSize;
    std::uint64_t offset;
    std::uint64_t inode;
    std::uint32_t deviceMajor;
    std::uint32_t deviceMinor;
    std::uint32_t nameSize;
    std::uint32_t buildIdSize;
    std::uint64_t nameAddress;
    std::uint64_t buildIdAddress;
};
static_assert(sizeof(MappingQuery) == 104);
constexpr unsigned long mappingQueryRequest = _IOWR('f', 17, MappingQuery);
constexpr std::uint64_t queryExecutable = 0x04;
constexpr std::uint64_t queryCoveringOrNext = 0x10;

enum class QueryFailure
{
    unsupported,
    failed,
};

std::string hexText(std::uint64_t value)
{
    std::array<char, 16> text {};
    return std::string(text.data(), std::to_chars(text.data(), text.data() + text.size(), value, 16).ptr);
}

// One executable mapping as the kernel's query gave it; the name only for memory no file backs.
struct QueriedMapping
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t flags = 0;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
    std::uint32_t deviceMajor = 0;
    std::uint32_t deviceMinor = 0;
    std::string name;
};

// The executable mappings of the process `mapsFd` was opened for, asked of the kernel one by one
// instead of read from the maps text: the text formats every mapping, each file's path included,
// which is most of a re-check's cost for a program with a few hundred mappings. `summary` gets
// every field of each (range, permissions, offset, device, inode; the name of one no file backs),
// so that an unchanged summary means unchanged executable mappings; it is made of the numbers as
// they are, so that the usual re-check, whose summary is the same as last time, formats nothing.
Expected<std::vector<QueriedMapping>, QueryFailure> queryExecutableMappings(int mapsFd, std::string& summary)
{
    std::vector<QueriedMapping> mappings;
    mappings.reserve(64);
    summary.assign("queried\n");
    std::uint64_t from = 0;
    for (;;) {
        MappingQuery query {};
        query.size = sizeof(query);
        query.queryFlags = queryExecutable | queryCoveringOrNext;
        query.queryAddress = from;
        if (::ioctl(mapsFd, mappingQueryRequest, &query) != 0) {
            if (errno == ENOENT)
                return mappings;
            // A kernel without the query has no such request on a maps file (ENOTTY); one whose
            // security module refuses it says so otherwise. Either way the text is read instead.
            return makeUnexpected(from == 0 ? QueryFailure::unsupported : QueryFailure::failed);
        }
        if (query.end <= query.start || query.start < from)
            return makeUnexpected(QueryFailure::failed);
        QueriedMapping mapping {query.start, query.end,   query.flags, query.offset,
                                query.inode, query.deviceMajor, query.deviceMinor, {}};
        if (query.inode == 0) {
            // Only memory no file backs is asked for its name ("[vdso]"): a file's would cost a
            // path lookup and decides nothing.
            std::array<char, 64> name {};
            MappingQuery named {};
            named.size = sizeof(named);
            named.queryAddress = query.start;
            named.nameAddress = reinterpret_cast<std::uintptr_t>(name.data());
            named.nameSize = static_cast<std::uint32_t>(name.size());
            if (::ioctl(mapsFd, mappingQueryRequest, &named) != 0 || named.start != query.start || named.end != query.end
                || named.inode != 0)
                return makeUnexpected(QueryFailure::failed);
            if (named.nameSize > 0)
                mapping.name.assign(name.data(), std::min<std::size_t>(named.nameSize - 1, name.size() - 1));
        }
        const std::uint64_t numbers[] = {mapping.start, mapping.end, mapping.flags, mapping.offset, mapping.inode,
                                         (std::uint64_t {mapping.deviceMajor} << 32) | mapping.deviceMinor,
                                         mapping.name.size()};
        summary.append(reinterpret_cast<const char*>(numbers), sizeof(numbers)).append(mapping.name);
        mappings.push_back(std::move(mapping));
        from = query.end;
    }
}

ExecutableMapping executableMapping(const QueriedMapping& queried)
{
    ExecutableMapping mapping;
    mapping.range = hexText(queried.start) + "-" + hexText(queried.end);
    mapping.path = queried.name;
    mapping.fileBacked = queried.inode != 0;
    // As maps shows it ("%02x:%02x"), so that both ways of listing share their trusted files.
    std::array<char, 32> device {};
    std::snprintf(device.data(), device.size(), "%02x:%02x", queried.deviceMajor, queried.deviceMinor);
    mapping.device = device.data();
    mapping.inode = queried.inode;
    return mapping;
}

// Everything readable from `fd`, at most maxBytes. Read straight into the text, in large pieces:
// the kernel builds maps and status per read call, and a buffer on each connection thread's
// stack would stay resident.
std::optional<std::string> readAll(int fd, std::size_t maxBytes)
{
    std::string text;
    std::size_t used = 0;
    for (;;) {
        if (text.size() - used < 16 * 1024)
            text.resize(used + 32 * 1024);
        const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0) {
            text.resize(used);
            return text;
        }
        used += static_cast<std::size_t>(got);
        if (used > maxBytes)
            return std::nullopt;
    }
}

// Everything readable from `fd` from its start, read into `room` (grown as needed and kept, so a
// text read again and again costs no allocation); absent on an error or beyond maxBytes. pread at
// the offset reached so far: a /proc text continues from there, and starts afresh at 0.
std::optional<std::string_view> readAllFromStart(int fd, std::string& room, std::size_t maxBytes)
{
    std::size_t used = 0;
    for (;;) {
        if (room.size() - used < 4096)
            room.resize(std::max<std::size_t>(8192, 2 * room.size()));
        const ssize_t got = ::pread(fd, room.data() + used, room.size() - used, static_cast<off_t>(used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return std::string_view(room.data(), used);
        used += static_cast<std::size_t>(got);
        if (used > maxBytes)
            return std::nullopt;
    }
}

} // namespace

std::optional<std::string> readProcText(int dirFd, const char* name, std::size_t maxBytes)
{
    UniqueFd file(::openat(dirFd, name, O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    return readAll(file.get(), maxBytes);
}

std::optional<std::vector<ExecutableMapping>> executableMappings(std::string_view mapsText)
{
    std::vector<ExecutableMapping> mappings;
    std::size_t lineStart = 0;
    while (lineStart < mapsText.size()) {
        std::size_t lineEnd = mapsText.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = mapsText.size();
        const std::string_view line = mapsText.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.empty())
            continue;

        std::size_t pos = 0;
        const auto range = nextField(line, pos);
        const auto permissions = nextField(line, pos);
        const auto offset = nextField(line, pos);
        const auto device = nextField(line, pos);
        const auto inode = nextField(line, pos);
        if (range.find('-') == std::string_view::npos || permissions.size() != 4 || offset.empty() || device.empty()
            || inode.empty())
            return std::nullopt;
        std::uint64_t inodeNumber = 0;
        const auto [end, error] = std::from_chars(inode.data(), inode.data() + inode.size(), inodeNumber);
        if (error != std::errc() || end != inode.data() + inode.size())
            return std::nullopt;
        const auto entry = mapFilesName(range);
        if (!entry)
            return std::nullopt;
        if (permissions[2] != 'x')
            continue;
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        mappings.push_back({*entry, std::string(line.substr(pos)), inodeNumber != 0, std::string(device), inodeNumber});
    }
    return mappings;
}

std::optional<pid_t> procPidField(std::string_view text, std::string_view field)
{
    const auto pid = statusNumber(text, field, 0);
    if (!pid || *pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return static_cast<pid_t>(*pid);
}

std::optional<pid_t> tracerPid(std::string_view statusText)
{
    return procPidField(statusText, "TracerPid");
}

std::optional<uid_t> effectiveUid(std::string_view statusText)
{
    // Real, effective, saved and file-system ids, in this order.
    const auto uid = statusNumber(statusText, "Uid", 1);
    if (!uid || *uid > std::numeric_limits<uid_t>::max())
        return std::nullopt;
    return static_cast<uid_t>(*uid);
}

std::optional<ProcessGroups> processGroups(std::string_view statusText)
{
    // Real, effective, saved and file-system ids, in this order.
    gid_t ids[3] = {};
    for (int index = 0; index < 3; ++index) {
        const auto id = statusNumber(statusText, "Gid", index);
        if (!id || *id > std::numeric_limits<gid_t>::max())
            return std::nullopt;
        ids[index] = static_cast<gid_t>(*id);
    }
    return ProcessGroups {ids[0], ids[1], ids[2]};
}

std::optional<bool> secureExecution(std::string_view auxvText)
{
    // Pairs of native words, type then value, up to the one of type AT_NULL.
    constexpr unsigned long atNull = 0;
    constexpr unsigned long atSecure = 23;
    std::optional<bool> secure;
    for (std::size_t at = 0; at + 2 * sizeof(unsigned long) <= auxvText.size(); at += 2 * sizeof(unsigned long)) {
        unsigned long entry[2];
        std::memcpy(entry, auxvText.data() + at, sizeof(entry));
        if (entry[0] == atNull)
            return secure;
        if (entry[0] == atSecure)
            secure = entry[1] != 0;
    }
    return std::nullopt;
}

bool isTrustedCodeFile(const struct stat& file, uid_t trustedOwner)
{
    // Group and others must not write: with an access list the group bits are its mask, so a
    // write grant to anyone else shows there too.
    return S_ISREG(file.st_mode) && (file.st_uid == 0 || file.st_uid == trustedOwner)
        && (file.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Expected<void, CodeIdentityError> checkProcessIntegrity(int procDirFd,
                                                        uid_t trustedOwner,
                                                        const GroupPolicy& isRequiredGroup,
                                                        MappingMemo* memo)
{
    // Kept open across re-checks when there is a memo. Its owner, below, is asked by name: the
    // kernel brings a /proc file's owner up to date when it is looked up, not on an open file.
    std::optional<std::string_view> status;
    std::string ownStatusText;
    if (memo && !memo->status.valid())
        memo->status = UniqueFd(::openat(procDirFd, "status", O_RDONLY | O_CLOEXEC));
    if (memo && memo->status.valid()) {
        status = readAllFromStart(memo->status.get(), memo->statusText, maxProcTextBytes);
    } else if (UniqueFd file(::openat(procDirFd, "status", O_RDONLY | O_CLOEXEC)); file.valid()) {
        status = readAllFromStart(file.get(), ownStatusText, maxProcTextBytes);
    }
    if (!status)
        return makeUnexpected(CodeIdentityError::processChanged);
    const auto tracer = tracerPid(*status);
    if (!tracer || *tracer != 0)
        return makeUnexpected(CodeIdentityError::traced);
    const auto user = effectiveUid(*status);
    struct stat file {};
    if (!user || ::fstatat(procDirFd, "status", &file, 0) != 0)
        return makeUnexpected(CodeIdentityError::processChanged);
    if (*user != 0 && *user != trustedOwner) {
        const auto groups = processGroups(*status);
        if (!groups)
            return makeUnexpected(CodeIdentityError::processChanged);
        if (!isRequiredGroup || !isRequiredGroup(groups->effective) || !isRequiredGroup(groups->saved))
            return makeUnexpected(CodeIdentityError::groupUnmet);
        if (isRequiredGroup(groups->real))
            return makeUnexpected(CodeIdentityError::notStartedSetgid);
        if (!memo || !memo->startedSecure) {
            const auto auxv = readProcText(procDirFd, "auxv", maxAuxvBytes);
            const auto secure = auxv ? secureExecution(*auxv) : std::nullopt;
            if (!secure)
                return makeUnexpected(CodeIdentityError::processChanged);
            if (!*secure)
                return makeUnexpected(CodeIdentityError::notStartedSetgid);
            if (memo)
                memo->startedSecure = true;
        }
    }
    // The kernel hands a non-dumpable process's /proc files to root (not the folder itself, which
    // always shows the effective user); an ordinary user's process whose files are still its own
    // can be attached to by that user at any moment. Not asked of a process of the user this
    // checker runs as, when that is not root: that user can attach to the checker itself, and
    // could not read the process's executable and mappings if it were non-dumpable.
    if (*user != 0 && *user != trustedOwner && file.st_uid != 0)
        return makeUnexpected(CodeIdentityError::attachable);

    if (!memo || !memo->inSystemNamespaces) {
        if (!inSystemNamespaces(procDirFd))
            return makeUnexpected(CodeIdentityError::foreignNamespace);
        if (memo)
            memo->inSystemNamespaces = true;
    }

    // Opened afresh each time: a maps file shows the memory its process had when it was opened.
    UniqueFd mapsFile(::openat(procDirFd, "maps", O_RDONLY | O_CLOEXEC));
    if (!mapsFile.valid())
        return makeUnexpected(CodeIdentityError::processChanged);
    std::string executable;
    std::optional<std::vector<ExecutableMapping>> mappings;
    // Without map_files, mapped files are opened by the names that only the maps text holds.
    const bool viaMapFiles = mayOpenMapFiles();
    auto queried = viaMapFiles ? queryExecutableMappings(mapsFile.get(), executable)
                               : Expected<std::vector<QueriedMapping>, QueryFailure>(
                                     makeUnexpected(QueryFailure::unsupported));
    if (queried) {
        if (memo && executable == memo->executable)
            return {};
        mappings.emplace();
        for (const auto& mapping : *queried)
            mappings->push_back(executableMapping(mapping));
    } else if (queried.error() == QueryFailure::unsupported) {
        const auto maps = readAll(mapsFile.get(), maxProcTextBytes);
        executable = maps ? executableLines(*maps) : std::string();
        if (maps && memo && executable == memo->executable)
            return {};
        if (maps)
            mappings = executableMappings(*maps);
    }
    if (!mappings)
        return makeUnexpected(CodeIdentityError::processChanged);
    for (const auto& mapping : *mappings) {
        if (!mapping.fileBacked) {
            if (isKernelMapping(mapping.path))
                continue;
            return makeUnexpected(CodeIdentityError::untrustedMapping);
        }
        // A file found trusted stays so: only its owner (root, or the user the helper runs as)
        // can change its owner or mode.
        const auto mapped = std::pair {mapping.device, mapping.inode};
        if (memo && memo->trustedFiles.count(mapped) != 0)
            continue;
        if (auto checked = checkMappedFile(procDirFd, mapping, trustedOwner, viaMapFiles); !checked)
            return checked;
        if (memo)
            memo->trustedFiles.insert(mapped);
    }
    if (memo)
        memo->executable = std::move(executable);
    return {};
}

} // namespace tavelin
