#pragma once

#include "core/Expected.h"
#include "platform/files/UniqueFd.h"
#include "platform/identity/CodeIdentity.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <functional>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace tavelin {

// What a running process must show, besides a valid code identity, before the helper lets it
// drive the fans. An identity vouches for one executable file; these checks make sure nothing
// else runs inside the process:
// - it is not being traced (a tracer can change its memory and registers at will), and unless it
//   runs as root it is non-dumpable (a setgid start, or protectProcessAtStart), so that no process
//   of its user can attach to it from now on. Not asked of a process of `trustedOwner` when that
//   is not root (a helper its user started): there is no boundary between the two, and the
//   checker could not read a non-dumpable process's files;
// - unless it runs as root or as `trustedOwner`, the kernel started it setgid to the group
//   `isRequiredGroup` names (the group a setgid installation gives it), which is what protects it
//   from its own user (no tracing at exec, non-dumpable from exec, loader in secure mode): its
//   effective and saved group are that group, its real group is not (the group has no members, so
//   only a process that already holds it can make it its real one, and then a setgid start
//   changes no id and the kernel protects nothing), and its auxiliary vector says AT_SECURE.
//   Without `isRequiredGroup` such a process is refused;
// - it lives in the system's user, pid and mount namespaces, those of PID 1 (inside a namespace
//   of its own a user can claim any pid in the credentials it sends, and mount files of its own as
//   "root's"; the helper's own may be a service manager's sandbox);
// - every executable mapping is backed by a regular file on a real file system, owned by root or
//   by `trustedOwner` (the user the helper runs as, for runs outside an installation) and
//   writable by nobody else, so a library injected through LD_PRELOAD, LD_LIBRARY_PATH, a plugin
//   path or dlopen from anywhere a user can write makes the process untrusted. A checker that may
//   open map_files (CAP_CHECKPOINT_RESTORE or CAP_SYS_ADMIN) looks at the mapped files there; one
//   that may not opens each by its name and takes it only when it is the mapped file (device and
//   inode);
// - no executable memory is anonymous (code written into the process at run time).
// `procDirFd` is an open /proc/<pid> folder. Reading another user's process needs root.
using GroupPolicy = std::function<bool(gid_t gid)>;

// What one process's earlier checks found, so that checking it again costs little: the
// executable mappings last seen (the same again need no look at any mapping) and the mapped files
// found trusted, by the device and inode maps names them with. Also the process's status file,
// kept open with the room its text is read into: the text is made afresh for every read, always of
// the process the file was opened for (once that process is gone, reading fails). And whether its
// namespaces were found to be the system's: only the process itself can leave them (setns,
// unshare), which needs privileges it lacks, or for the user namespace a single thread, so they
// are looked at once. Likewise whether it was started in secure mode: its auxiliary vector
// changes only at an exec, and an exec that leaves it with the group as effective and not as real
// group is always in secure mode (the kernel turns it on whenever the new effective group differs
// from the real one), which the status read of every check sees. One per process, used by one
// thread.
struct MappingMemo
{
    bool inSystemNamespaces = false;
    bool startedSecure = false;
    std::string executable;
    std::set<std::pair<std::string, std::uint64_t>> trustedFiles;
    UniqueFd status;
    std::string statusText;
};

[[nodiscard]] Expected<void, CodeIdentityError> checkProcessIntegrity(int procDirFd,
                                                                      uid_t trustedOwner,
                                                                      const GroupPolicy& isRequiredGroup = {},
                                                                      MappingMemo* memo = nullptr);

// The whole text of a file in a /proc folder, at most maxBytes; absent when it cannot be read.
std::optional<std::string> readProcText(int dirFd, const char* name, std::size_t maxBytes);

// The number on the line "<field>:" of a /proc status or fdinfo text, as a pid; absent when the
// line is missing or malformed or the number is out of range.
std::optional<pid_t> procPidField(std::string_view text, std::string_view field);

// The pieces, for tests.
struct ExecutableMapping
{
    std::string range; // "start-end" in hexadecimal without padding, the name of its entry in map_files
    std::string path;  // empty for anonymous memory; "[vdso]" and the like for the kernel's own
    bool fileBacked = false;
    std::string device; // "major:minor" as maps gives it
    std::uint64_t inode = 0;
    bool operator==(const ExecutableMapping&) const = default;
};
// The executable mappings listed in a /proc/<pid>/maps text; absent when a line cannot be read.
std::optional<std::vector<ExecutableMapping>> executableMappings(std::string_view mapsText);
// The TracerPid field of a /proc/<pid>/status text; absent when missing or malformed.
std::optional<pid_t> tracerPid(std::string_view statusText);
// The effective user of a /proc/<pid>/status text.
std::optional<uid_t> effectiveUid(std::string_view statusText);
// The real, effective and saved groups of a /proc/<pid>/status text.
struct ProcessGroups
{
    gid_t real = 0;
    gid_t effective = 0;
    gid_t saved = 0;
    bool operator==(const ProcessGroups&) const = default;
};
std::optional<ProcessGroups> processGroups(std::string_view statusText);
// Whether a /proc/<pid>/auxv text (the auxiliary vector the kernel gave the process at its last
// exec) says AT_SECURE; absent when it is malformed or has no such entry.
std::optional<bool> secureExecution(std::string_view auxvText);
// A mapped file that no other user could have written.
bool isTrustedCodeFile(const struct stat& file, uid_t trustedOwner);

} // namespace tavelin
