/*
 * Ranks processes by the processor time they used between two calls of sampleTop. Each call reads
 * the running totals, keyed by process id and start time, subtracts those kept from the previous
 * call and stores its own for the next. The first call after construction or reset therefore
 * returns no rows and only sets the baseline. Display names are resolved just for the rows that
 * remain after the cut. This state is shared without a lock, so calls must not overlap.
 */
#include "app/hardware/ProcessSampler.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include "platform/linux/ProcFs.h"

namespace tavelin {

namespace {

constexpr std::uint64_t nanosPerSecond = 1'000'000'000;
// The kernel truncates "comm" to 15 bytes; a name that long may be the start of a longer one.
constexpr std::size_t commLimit = 15;

std::uint64_t sysconfOr(int name, std::uint64_t fallback)
{
    // sysconf gives -1 when it has no answer. Zero is refused as well, because the tick rate is
    // used as a divisor.
    const long value = ::sysconf(name);
    return value > 0 ? static_cast<std::uint64_t>(value) : fallback;
}

// t × numer / denom without overflowing t × numer.
std::uint64_t scale(std::uint64_t t, std::uint64_t numer, std::uint64_t denom)
{
    // Whole and remaining parts are scaled apart: 250 ticks at 100 per second give 2 × 1e9 + 50 ×
    // 1e9 / 100 = 2.5e9 ns.
    return (t / denom) * numer + ((t % denom) * numer) / denom;
}

} // namespace

ProcessSampler::ProcessSampler(const std::filesystem::path& root,
                               std::int32_t ownPid,
                               std::optional<BundleNames> mainBundle,
                               RunningAppLookup lookup)
    : m_table(root)
    , m_root(root)
    , m_ownPid(ownPid)
    , m_mainBundle(std::move(mainBundle))
    , m_lookup(std::move(lookup))
    , m_ticksPerSecond(sysconfOr(_SC_CLK_TCK, 100))
    , m_pageSize(sysconfOr(_SC_PAGESIZE, 4096))
{
}

// Drops the baseline, so the next sample returns no rows. The boot time stays, as identities
// depend on it.
void ProcessSampler::reset()
{
    m_previousTotalNs.clear();
    m_lastSampleTime.reset();
}

std::vector<ProcessSample> ProcessSampler::sampleTop(std::size_t limit, double at)
{
    const auto pids = m_table.listPids();
    // Leaves the previous totals and time in place, so the next successful call measures from
    // them.
    if (pids.empty()) {
        return {};
    }
    // Read once and kept, because it is part of each identity: a value that shifted between calls
    // would make all processes look new. Until it can be read, 0 stands in and the next call tries
    // again.
    if (!m_bootTime) {
        if (const auto stat = ProcFs(m_root).stat()) {
            m_bootTime = stat->bootTimeSeconds;
        }
    }
    const auto bootTime = static_cast<std::uint64_t>(std::max<std::int64_t>(m_bootTime.value_or(0), 0));

    std::unordered_map<ProcessIdentity, std::uint64_t> totals;
    std::unordered_map<ProcessIdentity, Info> infos;
    totals.reserve(pids.size());
    infos.reserve(pids.size());
    for (const auto pid : pids) {
        const auto entry = m_table.read(pid);
        // A process can exit between the listing and this read.
        if (!entry) {
            continue;
        }
        const ProcessIdentity identity = procProcessIdentity(pid, bootTime, entry->startTicks, m_ticksPerSecond);
        const auto ticks = entry->userTicks + entry->systemTicks;
        totals[identity] = scale(ticks, nanosPerSecond, m_ticksPerSecond);
        std::string name = entry->name;
        if (name.empty()) {
            name = "PID " + std::to_string(pid);
        }
        infos[identity] = Info{std::move(name), entry->residentPages * m_pageSize};
    }

    struct Row
    {
        ProcessIdentity identity;
        double share;
    };
    std::vector<Row> rows;
    if (m_lastSampleTime) {
        const double dt = at - *m_lastSampleTime;
        // At 100 ticks per second, one tick within 0.1 s is already 10 percent, so shorter
        // intervals are too coarse. Outside the range, or when time runs backwards, there are no
        // rows, but the totals still become the new baseline.
        if (dt >= 0.1 && dt <= 30) {
            for (const auto& [identity, total] : totals) {
                const auto previous = m_previousTotalNs.find(identity);
                // A process without an earlier total has nothing to compare with, and a smaller
                // total would wrap around in the unsigned subtraction.
                if (previous == m_previousTotalNs.end() || total < previous->second) {
                    continue;
                }
                // Half a second of processor time over 2 s gives 25 percent.
                const double share = static_cast<double>(total - previous->second) / (dt * 1e9) * 100.0;
                if (share >= 0.1) {
                    rows.push_back({identity, share});
                }
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.share > b.share; });
    if (rows.size() > limit) {
        rows.resize(limit);
    }

    std::vector<ProcessSample> result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        const auto& info = infos[row.identity];
        std::string rawName = info.name;
        // The longer name is read only for rows that made the list. It must begin with the same 15
        // bytes, so an unrelated command line does not replace the name.
        if (rawName.size() == commLimit) {
            auto full = m_table.commandName(row.identity.pid);
            if (full.size() > rawName.size() && full.compare(0, rawName.size(), rawName) == 0) {
                rawName = std::move(full);
            }
        }
        result.push_back(ProcessSample{
            row.identity.pid,
            resolveDisplayName(row.identity, rawName, m_ownPid, m_mainBundle, m_lookup),
            row.share,
            info.resident,
            row.identity.startSec,
            row.identity.startUsec,
        });
    }
    // Replacing the whole map also forgets processes that have ended.
    m_previousTotalNs = std::move(totals);
    m_lastSampleTime = at;
    return result;
}

// Tries the bundle names for the application itself, then the running-app lookup, then the fixed
// names, and ends with the raw name. An empty name falls through to the next source.
std::string ProcessSampler::resolveDisplayName(const ProcessIdentity& identity,
                                               const std::string& rawName,
                                               std::int32_t currentPID,
                                               const std::optional<BundleNames>& mainBundle,
                                               const RunningAppLookup& runningAppLookup)
{
    if (identity.pid == currentPID && mainBundle) {
        if (mainBundle->displayName && !mainBundle->displayName->empty()) {
            return *mainBundle->displayName;
        }
        if (mainBundle->name && !mainBundle->name->empty()) {
            return *mainBundle->name;
        }
    }
    if (runningAppLookup) {
        if (const auto app = runningAppLookup(identity.pid);
            app && app->localizedName && !app->localizedName->empty()) {
            // The lookup goes by process id alone, which may have been reused. A launch date must
            // therefore lie within 5 s of the start: 1004 matches 1000.4, 1006 does not. The
            // executable name is compared only when there is no date.
            if (app->launchDate) {
                const double started =
                    static_cast<double>(identity.startSec) + static_cast<double>(identity.startUsec) / 1e6;
                if (std::abs(secondsSinceEpoch(*app->launchDate) - started) < 5) {
                    return *app->localizedName;
                }
            } else if (app->executableName && *app->executableName == rawName) {
                return *app->localizedName;
            }
        }
    }
    // The Linux programs are "corvane" and "corvane-helper"; the bundle-style names stay too.
    if (rawName == "Corvane" || rawName == "corvane") {
        return "Tavelin";
    }
    if (rawName == "CorvaneHelper" || rawName == "corvane-helper") {
        return "Tavelin Helper";
    }
    return rawName;
}

} // namespace tavelin
