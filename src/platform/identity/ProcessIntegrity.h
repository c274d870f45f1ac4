#pragma once

#include "core/Expected.h"
#include "platform/identity/CodeIdentity.h"

#include <cstddef>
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
//   runs as root it has made itself non-dumpable (protectProcessAtStart), so that no process of
//   its user can attach to it from now on;
// - it lives in this process's user, pid and mount namespaces (inside a namespace of its own a
//   user can claim any pid in the credentials it sends, and mount files of its own as "root's");
// - every executable mapping is backed by a regular file on a real file system, owned by root or
//   by `trustedOwner` (the user the helper runs as, for runs outside an installation) and
//   writable by nobody else, so a library injected through LD_PRELOAD, LD_LIBRARY_PATH, a plugin
//   path or dlopen from anywhere a user can write makes the process untrusted;
// - no executable memory is anonymous (code written into the process at run time).
// `procDirFd` is an open /proc/<pid> folder. Reading another process's mappings needs root.
[[nodiscard]] Expected<void, CodeIdentityError> checkProcessIntegrity(int procDirFd, uid_t trustedOwner);

// The whole text of a file in a /proc folder, at most maxBytes; absent when it cannot be read.
std::optional<std::string> readProcText(int dirFd, const char* name, std::size_t maxBytes);

// The number on the line "<field>:" of a /proc status or fdinfo text, as a pid; absent when the
// line is missing or malformed or the number is out of range.
std::optional<pid_t> procPidField(std::string_view text, std::string_view field);

// The pieces, for tests.
struct ExecutableMapping
{
    std::string range; // "start-end", the name of its entry in map_files
    std::string path;  // empty for anonymous memory; "[vdso]" and the like for the kernel's own
    bool fileBacked = false;
    bool operator==(const ExecutableMapping&) const = default;
};
// The executable mappings listed in a /proc/<pid>/maps text; absent when a line cannot be read.
std::optional<std::vector<ExecutableMapping>> executableMappings(std::string_view mapsText);
// The TracerPid field of a /proc/<pid>/status text; absent when missing or malformed.
std::optional<pid_t> tracerPid(std::string_view statusText);
// The effective user of a /proc/<pid>/status text.
std::optional<uid_t> effectiveUid(std::string_view statusText);
// A mapped file that no other user could have written.
bool isTrustedCodeFile(const struct stat& file, uid_t trustedOwner);

} // namespace tavelin
