/*
 * Keeps a map of known pids in step with /proc and records what changed. update merges the fresh
 * pid list into m_known, reading new pids through readNew and passing repeated reads to replace,
 * which compares old and new. Both raise flags in m_changes that add up over several updates until
 * takeChanges clears them. Pids that are not programs of the user stay in the map without a
 * process, so they are not read again at each update.
 */
#include "platform/linux/UserProcessTracker.h"

#include <utility>

namespace tavelin {

UserProcessTracker::UserProcessTracker(std::filesystem::path root, uid_t uid)
    : m_scanner(root, uid)
    , m_table(root)
{
}

UserProcessTracker::Known UserProcessTracker::readNew(std::int32_t pid) const
{
    Known known;
    known.process = m_scanner.read(pid);
    known.seenAtPoll = m_polls;
    return known;
}

// Equal start ticks mean the same process under other names, so only `renamed` is set. Otherwise
// the old one ended and the new one began, each counted only if present. The entry is overwritten
// even when nothing differs, which also takes over the poll bookkeeping.
void UserProcessTracker::replace(Known& known, Known fresh)
{
    if (known.process != fresh.process) {
        const bool sameInstance =
            known.process && fresh.process && known.process->startTicks == fresh.process->startTicks;
        if (sameInstance) {
            m_changes.renamed = true;
        } else {
            m_changes.terminated = m_changes.terminated || known.process.has_value();
            m_changes.launched = m_changes.launched || fresh.process.has_value();
        }
    }
    known = std::move(fresh);
}

bool UserProcessTracker::update(Update kind)
{
    const auto pids = m_table.listPids();
    if (pids.empty())
        return false;
    // Counted only after a successful listing and before the walk: a process first read by poll 5
    // carries 5 and waits for poll 6, while one found by a `list` update after poll 5 is due at
    // poll 6.
    if (kind == Update::poll)
        ++m_polls;

    // Both sides ascend by pid: one merge walk finds the gone, the new and the known.
    auto known = m_known.begin();
    // `known` rests on the first entry not yet handled. With 3, 5, 9 known and 5, 7, 9 listed, 3
    // is erased, 5 kept, 7 inserted and 9 kept.
    for (const auto pid : pids) {
        while (known != m_known.end() && known->first < pid) {
            m_changes.terminated = m_changes.terminated || known->second.process.has_value();
            known = m_known.erase(known);
        }
        if (known == m_known.end() || known->first != pid) {
            auto fresh = readNew(pid);
            m_changes.launched = m_changes.launched || fresh.process.has_value();
            // The hint places the new pid just before `known`; std::next then steps back onto the
            // entry that was waiting.
            known = std::next(m_known.emplace_hint(known, pid, std::move(fresh)));
            continue;
        }
        auto& entry = known->second;
        if (kind == Update::verify) {
            // The start time tells a reused pid from the process that had it: one stat file each.
            // Another user's process is cheaper to read again (its folder's owner says no at once).
            const auto stat = entry.process ? m_table.read(pid) : std::nullopt;
            // An entry without a process has no `stat`, so the first test also guards the
            // dereference in the second.
            if (!stat || stat->startTicks != entry.process->startTicks)
                replace(entry, readNew(pid));
        } else if (kind == Update::poll && entry.secondReadDue && entry.seenAtPoll < m_polls) {
            auto fresh = readNew(pid);
            // Settles the entry, so later polls leave it alone; without this it would be read at
            // each poll.
            fresh.secondReadDue = false;
            replace(entry, std::move(fresh));
        }
        ++known;
    }
    // Known pids above the last listed one are gone too.
    while (known != m_known.end()) {
        m_changes.terminated = m_changes.terminated || known->second.process.has_value();
        known = m_known.erase(known);
    }
    return true;
}

std::vector<UserProcessScanner::Process> UserProcessTracker::processes() const
{
    std::vector<UserProcessScanner::Process> result;
    result.reserve(m_known.size());
    for (const auto& [pid, known] : m_known)
        if (known.process)
            result.push_back(*known.process);
    return result;
}

UserProcessTracker::Changes UserProcessTracker::takeChanges()
{
    return std::exchange(m_changes, {});
}

} // namespace tavelin
