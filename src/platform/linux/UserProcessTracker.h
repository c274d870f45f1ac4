#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include <sys/types.h>

#include "platform/linux/UserProcessScanner.h"

namespace tavelin {

// The user's processes kept up to date between reads, so that a desktop at rest costs one listing
// of /proc per update rather than three files per process. New processes are told from the pid
// list alone and read once; a process first read by one update is read once more by the next
// poll, since a launcher may still have been between fork and exec. A process that execs or
// changes its user later keeps the names it had: only a new process is read. Not thread-safe.
class UserProcessTracker
{
public:
    enum class Update
    {
        list,   // the pid list alone: the processes were brought up to date a moment ago
        poll,   // the same, and a second read of processes first seen by an earlier update
        verify, // every known process checked by its start time: pids may have been reused
    };
    struct Changes
    {
        bool launched = false;
        bool terminated = false;
        bool renamed = false; // a second read named a process differently
        bool any() const { return launched || terminated || renamed; }
    };

    UserProcessTracker(std::filesystem::path root, uid_t uid);

    // Brings the list up to date; false when /proc cannot be listed (the list is then unchanged).
    bool update(Update kind);
    // The user's processes as of the last update, by ascending pid.
    std::vector<UserProcessScanner::Process> processes() const;
    // What changed since the last call (or since construction), then forgets it.
    Changes takeChanges();
    // One process read afresh, as UserProcessScanner::read.
    std::optional<UserProcessScanner::Process> read(std::int32_t pid) const { return m_scanner.read(pid); }

private:
    struct Known
    {
        std::optional<UserProcessScanner::Process> process; // absent: not one of the user's programs
        std::uint64_t seenAtPoll = 0;
        bool secondReadDue = true;
    };

    Known readNew(std::int32_t pid) const;
    void replace(Known& known, Known fresh);

    UserProcessScanner m_scanner;
    ProcessTable m_table;
    std::map<std::int32_t, Known> m_known;
    Changes m_changes;
    std::uint64_t m_polls = 0;
};

} // namespace tavelin
