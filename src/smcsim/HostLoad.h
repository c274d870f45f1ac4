#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Clock.h"

namespace tavelin {

// The host's processor load in [0, 1] from the "cpu " line of <root>/proc/stat: the busy share of
// the ticks since the previous read (0 at the first read or when the file cannot be read). The
// file is read at most once a second (monotonic clock); calls in between return the last figure,
// so a device asked on every request does not pay a file read per request.
class HostLoad
{
public:
    explicit HostLoad(const Clock& clock, std::string root = "/");
    double sample();

    struct Ticks
    {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };
    // Total: any text to the aggregate ticks, or nullopt when it has no usable "cpu " line.
    static std::optional<Ticks> parse(std::string_view procStat);

private:
    double read();

    const Clock& m_clock;
    std::string m_path;
    std::optional<Ticks> m_previous;
    std::optional<MonoTime> m_readAt;
    double m_load = 0.0;
};

} // namespace tavelin
