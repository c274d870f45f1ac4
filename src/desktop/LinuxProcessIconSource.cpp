/*
 * Supplies icons and start times for processes, with an absent time or a null icon where something
 * is missing. startTime() joins the machine's boot time, kept in m_bootTime, with the start ticks
 * of the process. applicationIcon() asks the lookup given at construction for a name, then loads
 * it as a file or a theme icon.
 */
#include "desktop/LinuxProcessIconSource.h"

#include "app/hardware/ProcessIdentity.h"
#include "platform/linux/ProcFs.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

#include <unistd.h>

namespace tavelin {

LinuxProcessIconSource::LinuxProcessIconSource(const std::filesystem::path& root,
                                               std::int32_t ownPid,
                                               IconNameLookup iconName)
    : m_root(root)
    , m_table(root)
    , m_ownPid(ownPid)
    , m_iconName(std::move(iconName))
{
    // sysconf() gives -1 on failure; falling back to 100 keeps the rate above zero.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    m_ticksPerSecond = ticks > 0 ? static_cast<std::uint64_t>(ticks) : 100;
}

QIcon LinuxProcessIconSource::ownIcon()
{
    return QGuiApplication::windowIcon();
}

std::optional<ProcessIconSource::StartTime> LinuxProcessIconSource::startTime(std::int32_t pid)
{
    // Stored only after a successful read, so a failure is tried again on the next call.
    if (!m_bootTime) {
        const auto stat = ProcFs(m_root).stat();
        if (!stat || !stat->bootTimeSeconds)
            return std::nullopt;
        // Clamped first, because a negative value cast to unsigned would become a huge time.
        m_bootTime = static_cast<std::uint64_t>(std::max<std::int64_t>(*stat->bootTimeSeconds, 0));
    }
    const auto entry = m_table.read(pid);
    if (!entry)
        return std::nullopt;
    const ProcessIdentity identity = procProcessIdentity(pid, *m_bootTime, entry->startTicks, m_ticksPerSecond);
    return StartTime {identity.startSec, identity.startUsec};
}

QIcon LinuxProcessIconSource::applicationIcon(std::int32_t pid)
{
    if (!m_iconName)
        return {};
    const auto name = m_iconName(pid);
    if (!name || name->empty())
        return {};
    const QString icon = QString::fromStdString(*name);
    // The desktop entry specification allows a file in place of a theme name.
    if (QFileInfo(icon).isAbsolute())
        return QFileInfo(icon).isFile() ? QIcon(icon) : QIcon();
    return QIcon::fromTheme(icon);
}

} // namespace tavelin
