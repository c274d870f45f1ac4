/*
 * Turns the host's running tick counters into a load figure by comparing each usable read with the
 * one before. sample decides when to read, read keeps the last counters it could parse as the next
 * baseline, and parse adds up the columns with a check before each sum that could overflow.
 */
#include "smcsim/HostLoad.h"

#include "platform/linux/ProcFs.h"

#include <fstream>

namespace tavelin {

HostLoad::HostLoad(const Clock& clock, std::string root)
    : m_clock(clock)
    , m_path(std::move(root) + "/proc/stat")
{
}

std::optional<HostLoad::Ticks> HostLoad::parse(std::string_view procStat)
{
    const auto cpu = ProcFs::parseStat(procStat).total;
    if (!cpu)
        return std::nullopt;
    // Guest time is already inside user; idle and iowait are the only columns that are not busy.
    const std::uint64_t busy[] = {cpu->user, cpu->nice, cpu->system, cpu->irq, cpu->softirq, cpu->steal};
    Ticks ticks;
    for (const std::uint64_t value : busy) {
        if (ticks.busy > UINT64_MAX - value)
            return std::nullopt;
        ticks.busy += value;
    }
    if (ticks.busy > UINT64_MAX - cpu->idle || ticks.busy + cpu->idle > UINT64_MAX - cpu->iowait)
        return std::nullopt;
    ticks.total = ticks.busy + cpu->idle + cpu->iowait;
    return ticks;
}

double HostLoad::sample()
{
    const MonoTime now = m_clock.monotonicNow();
    // A clock reading before the last one also forces a read; otherwise the old figure would stay
    // until the clock caught up.
    if (!m_readAt || now < *m_readAt || now - *m_readAt >= std::chrono::seconds(1)) {
        m_readAt = now;
        m_load = read();
    }
    return m_load;
}

double HostLoad::read()
{
    std::ifstream file(m_path);
    std::string line;
    if (!file || !std::getline(file, line))
        return 0.0;
    const auto ticks = parse(line);
    if (!ticks)
        return 0.0;
    const auto previous = m_previous;
    // Replaced before the test below, so after counters fall back the next read has a fresh
    // baseline. From busy 100 of 1000 to 150 of 1200 the load is 50 / 200 = 0.25.
    m_previous = ticks;
    if (!previous || ticks->total <= previous->total || ticks->busy < previous->busy)
        return 0.0;
    const double busy = static_cast<double>(ticks->busy - previous->busy);
    const double total = static_cast<double>(ticks->total - previous->total);
    return busy > total ? 1.0 : busy / total;
}

} // namespace tavelin
