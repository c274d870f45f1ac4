#pragma once

#include "platform/linux/ProcessTable.h"
#include "platform/runtime/Clock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavelin {

// The processes of one user under /proc (rooted at a folder, so tests use fixture trees): the
// candidates for running applications. Kernel threads and processes whose program cannot be told
// (no executable link and no command line) are left out. Stateless apart from the open proc
// folder; use from one thread at a time.
class UserProcessScanner
{
public:
    struct Process
    {
        std::int32_t pid = 0;
        std::string executableName; // base name of /proc/<pid>/exe, " (deleted)" dropped; may be empty
        std::string commandName;    // base name of argv[0]; may be empty
        std::string processName;    // the kernel's short name ("comm")
        std::uint64_t startTicks = 0; // with pid, names one process instance
        std::optional<WallTime> launchDate;
        bool operator==(const Process&) const = default;

        // Names to match against desktop entries, most telling first.
        std::vector<std::string> programNames() const { return {executableName, commandName, processName}; }
        // The program's own name: executable, else argv[0], else the process name.
        const std::string& programName() const;
    };

    UserProcessScanner(std::filesystem::path root, uid_t uid);

    // Every process of the user, by ascending pid. Absent when /proc cannot be listed: a list
    // without even the calling process is a failed read, not an empty desktop.
    std::optional<std::vector<Process>> scan() const;
    // One process of the user; absent when gone, another user's, or unreadable.
    std::optional<Process> read(std::int32_t pid) const;

private:
    std::filesystem::path m_root;
    uid_t m_uid;
    ProcessTable m_table;
    std::optional<std::int64_t> m_bootTime;
    long m_ticksPerSecond;
};

} // namespace tavelin
