#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/hardware/ProcessIdentity.h"
#include "app/hardware/ProcessSample.h"
#include "platform/linux/ProcessTable.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// The busiest processes between two calls, from /proc under a root folder. Its memory is one call
// deep (each process's processor time and the time of the call). Used from the poller's serial
// queue only; no lock. A process that cannot be read is not listed.
class ProcessSampler
{
public:
    // What the running-application source knows about a process id.
    struct RunningApp
    {
        std::optional<std::string> localizedName;
        std::optional<WallTime> launchDate;
        std::optional<std::string> executableName;
    };
    using RunningAppLookup = std::function<std::optional<RunningApp>(std::int32_t pid)>;

    // The application bundle's names, present only when the program runs from its bundle.
    struct BundleNames
    {
        std::optional<std::string> displayName;
        std::optional<std::string> name;
    };

    // ownPid and mainBundle name this process's own row; lookup may be empty (no lender of names).
    ProcessSampler(const std::filesystem::path& root,
                   std::int32_t ownPid,
                   std::optional<BundleNames> mainBundle,
                   RunningAppLookup lookup);

    // At most `limit` rows, busiest first. `at` is the current time in seconds on a monotonic
    // clock; rows come only when 0.1 to 30 s passed since the previous call.
    std::vector<ProcessSample> sampleTop(std::size_t limit, double at);
    // Forgets the previous call, so the next one measures from a fresh baseline.
    void reset();

    static std::string resolveDisplayName(const ProcessIdentity& identity,
                                          const std::string& rawName,
                                          std::int32_t currentPID,
                                          const std::optional<BundleNames>& mainBundle,
                                          const RunningAppLookup& runningAppLookup);

private:
    struct Info
    {
        std::string name;
        std::uint64_t resident = 0;
    };

    ProcessTable m_table;
    std::filesystem::path m_root;
    std::int32_t m_ownPid;
    std::optional<BundleNames> m_mainBundle;
    RunningAppLookup m_lookup;
    std::uint64_t m_ticksPerSecond;
    std::uint64_t m_pageSize;
    std::optional<std::int64_t> m_bootTime;
    std::unordered_map<ProcessIdentity, std::uint64_t> m_previousTotalNs;
    std::optional<double> m_lastSampleTime;
};

} // namespace tavelin
