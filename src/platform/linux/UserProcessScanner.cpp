/*
 * Builds a description of each process that belongs to one uid from its /proc folder. scan lists
 * the pids and passes each to read, which checks the owner, takes name and start time from the
 * process table, and then looks for the executable link and the command name. Boot time and tick
 * rate are fetched once at construction and serve only to turn start ticks into a launch date.
 */
#include "platform/linux/UserProcessScanner.h"

#include "platform/linux/ProcFs.h"
#include "platform/linux/TextParsing.h"

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelin {

namespace {

// A path without a slash is returned whole; one that ends in a slash gives an empty name.
std::string baseName(std::string_view path)
{
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    return std::string(path);
}

} // namespace

// The reference points into this Process and lives only as long as it does. The kernel's name
// comes last because Linux cuts it to 15 characters.
const std::string& UserProcessScanner::Process::programName() const
{
    if (!executableName.empty())
        return executableName;
    if (!commandName.empty())
        return commandName;
    return processName;
}

// m_table is built from m_root, not from the moved-from parameter, so m_root must stay declared
// before it.
UserProcessScanner::UserProcessScanner(std::filesystem::path root, uid_t uid)
    : m_root(std::move(root))
    , m_uid(uid)
    , m_table(m_root)
    , m_ticksPerSecond(::sysconf(_SC_CLK_TCK))
{
    if (const auto stat = ProcFs(m_root).stat())
        m_bootTime = stat->bootTimeSeconds;
}

std::optional<std::vector<UserProcessScanner::Process>> UserProcessScanner::scan() const
{
    const auto pids = m_table.listPids();
    if (pids.empty())
        return std::nullopt;
    std::vector<Process> processes;
    // A process may exit between the listing and its read; it is then skipped without failing the
    // scan.
    for (const auto pid : pids)
        if (auto process = read(pid))
            processes.push_back(std::move(*process));
    return processes;
}

std::optional<UserProcessScanner::Process> UserProcessScanner::read(std::int32_t pid) const
{
    const auto folder = m_root / "proc" / std::to_string(pid);
    struct stat info {};
    // The owner check comes first so that another user's process costs one stat call and no file
    // reads.
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid != m_uid)
        return std::nullopt;
    const auto entry = m_table.read(pid);
    if (!entry)
        return std::nullopt;
    Process process;
    process.pid = pid;
    process.processName = entry->name;
    process.startTicks = entry->startTicks;
    std::error_code error;
    auto exe = std::filesystem::read_symlink(folder / "exe", error).string();
    if (!error) {
        // Linux appends this to the link when the file has been unlinked, as an upgrade of a
        // running program does: "/usr/bin/foo (deleted)" becomes "foo".
        constexpr std::string_view deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        process.executableName = baseName(exe);
    }
    process.commandName = m_table.commandName(pid);
    // Kernel threads have neither; nor has a process that is already a zombie.
    if (process.executableName.empty() && process.commandName.empty())
        return std::nullopt;
    // sysconf can return -1, hence the check. With boot at 1700000000 and 100 ticks per second,
    // 12345 ticks give 1700000123.45.
    if (m_bootTime && m_ticksPerSecond > 0) {
        const double seconds = static_cast<double>(*m_bootTime)
                               + static_cast<double>(entry->startTicks) / static_cast<double>(m_ticksPerSecond);
        if (std::isfinite(seconds))
            process.launchDate = wallTimeFromEpochSeconds(seconds);
    }
    return process;
}

} // namespace tavelin
