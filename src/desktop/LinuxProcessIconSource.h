#pragma once

#include "desktop/ProcessIconCache.h"
#include "platform/linux/ProcessTable.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavelin {

// The live ProcessIconSource: start times from /proc under `root` (as the process sampler computes
// them), and a running application's icon from the icon its desktop entry names, through the icon
// theme (or the file, for an absolute path). This application's own icon is the window icon.
class LinuxProcessIconSource final : public ProcessIconSource
{
public:
    // The desktop entry's icon for a user's process; absent: none. May be empty (no desktop).
    using IconNameLookup = std::function<std::optional<std::string>(std::int32_t pid)>;

    LinuxProcessIconSource(const std::filesystem::path& root, std::int32_t ownPid, IconNameLookup iconName);

    std::int32_t ownPid() const override { return m_ownPid; }
    QIcon ownIcon() override;
    std::optional<StartTime> startTime(std::int32_t pid) override;
    QIcon applicationIcon(std::int32_t pid) override;

private:
    std::filesystem::path m_root;
    ProcessTable m_table;
    std::int32_t m_ownPid;
    IconNameLookup m_iconName;
    std::uint64_t m_ticksPerSecond;
    std::optional<std::uint64_t> m_bootTime;
};

} // namespace tavelin
