#include "smcsim/HostLoad.h"

#include <charconv>
#include <fstream>
#include <vector>

namespace tavelin {

HostLoad::HostLoad(const Clock& clock, std::string root)
    : m_clock(clock)
    , m_path(std::move(root) + "/proc/stat")
{
}

std::optional<HostLoad::Ticks> HostLoad::parse(std::string_view procStat)
{
    if (procStat.substr(0, 4) != "cpu ")
        return std::nullopt;
    const std::string_view line = procStat.substr(0, procStat.find('\n'));
    std::vector<std::uint64_t> fields;
    std::size_t position = 4;
    while (position < line.size() && fields.size() < 10) {
        while (position < line.size() && line[position] == ' ')
            ++position;
        if (position >= line.size())
            break;
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(line.data() + position, line.data() + line.size(), value);
        if (error != std::errc())
            return std::nullopt;
        fields.push_back(value);
        position = static_cast<std::size_t>(end - line.data());
    }
    if (fields.size() < 4)
        return std::nullopt;
    Ticks ticks;
    // user nice system idle iowait irq softirq steal; guest time is already inside user.
    for (std::size_t i = 0; i < fields.size() && i < 8; ++i) {
        if (ticks.total > UINT64_MAX - fields[i])
            return std::nullopt;
        ticks.total += fields[i];
        if (i != 3 && i != 4)
            ticks.busy += fields[i];
    }
    return ticks;
}

double HostLoad::sample()
{
    const MonoTime now = m_clock.monotonicNow();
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
    m_previous = ticks;
    if (!previous || ticks->total <= previous->total || ticks->busy < previous->busy)
        return 0.0;
    const double busy = static_cast<double>(ticks->busy - previous->busy);
    const double total = static_cast<double>(ticks->total - previous->total);
    return busy > total ? 1.0 : busy / total;
}

} // namespace tavelin
