#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tavelin {

// Every program this application starts (the journal reader, the installer through pkexec, the
// URL opener, the relaunch after an update) is started here, and nowhere else.
//
// The installed application is setgid to the product group, which the helper trusts, and which
// its user does not hold. A program it starts would inherit that group as its effective and saved
// group and could keep it for good; and most of the programs it starts run code the user chose
// (xdg-open runs the user's handler, a shell reads the user's files). So before the exec, the
// child makes its real group its effective and saved group too (setresgid(rgid, rgid, rgid)); if
// that fails, it exits without running anything. A program that is itself setgid (the relaunched
// application) gets its group again from the kernel, and is then in secure mode from its start.

enum class ChildStream
{
    inherited,  // the caller's descriptor
    nullDevice, // /dev/null
    pipe,       // a new pipe, whose read end (close-on-exec) the caller gets
};

struct ChildSpawn
{
    // argv[0] is the program's absolute path: never searched for.
    std::vector<std::string> argv;
    // Exactly this environment.
    std::vector<std::string> environment;
    // Standard input is always /dev/null. At most one of the two is a pipe.
    ChildStream output = ChildStream::nullDevice;
    ChildStream errors = ChildStream::nullDevice;
    // Started through an intermediate process that exits at once, so the program is nobody's
    // child of ours to reap (a URL opener that may outlive the call, or the application).
    bool detached = false;
};

// A started child: its pid (-1 when detached) and the read end of its pipe (-1 without one). The
// caller reads the pipe to its end, closes it and reaps the child.
struct SpawnedChild
{
    pid_t pid = -1;
    int pipe = -1;
};

// Starts the program with no signal blocked, whatever the calling thread holds, and no descriptor
// of ours beyond the three standard ones (every other one is close-on-exec). Absent when the
// program could not be started: a relative path, a missing or unrunnable program, a group that
// could not be dropped, or a pipe or fork that failed.
std::optional<SpawnedChild> spawnChild(const ChildSpawn& spawn);

// What the child does last, for a process that replaces itself (the relaunch): drops the group as
// above and execs `path` with `argv` and `environment` (both null-terminated). Returns only on
// failure, with the errno of the step that failed; the process may then have lost the group.
// Async-signal-safe: it allocates nothing.
int execWithoutGroup(const char* path, char* const argv[], char* const environment[]);

} // namespace tavelin
