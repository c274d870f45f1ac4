#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// The host's processor load in [0, 1] from the "cpu " line of <root>/proc/stat: the busy share of
// the ticks since the previous call (0 at the first call or when the file cannot be read).
class HostLoad
{
public:
    explicit HostLoad(std::string root = "/");
    double sample();

    struct Ticks
    {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };
    // Total: any text to the aggregate ticks, or nullopt when it has no usable "cpu " line.
    static std::optional<Ticks> parse(std::string_view procStat);

private:
    std::string m_path;
    std::optional<Ticks> m_previous;
};

} // namespace tavelin
