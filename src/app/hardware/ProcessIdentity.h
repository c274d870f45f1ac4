#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavelin {

// Tells a process apart from a later one that reuses its id: the id plus its start time
// (seconds since 1970 and the microseconds part).
struct ProcessIdentity
{
    std::int32_t pid = 0;
    std::uint64_t startSec = 0;
    std::uint64_t startUsec = 0;
    bool operator==(const ProcessIdentity&) const = default;
};

// A process's identity as /proc gives it: the boot time (whole seconds since 1970) plus the start
// in clock ticks since boot. Everything that keys by process instance computes it here, so keys agree.
inline ProcessIdentity procProcessIdentity(std::int32_t pid,
                                           std::uint64_t bootTimeSeconds,
                                           std::uint64_t startTicks,
                                           std::uint64_t ticksPerSecond)
{
    if (ticksPerSecond == 0)
        ticksPerSecond = 1;
    return {pid, bootTimeSeconds + startTicks / ticksPerSecond, (startTicks % ticksPerSecond) * 1'000'000 / ticksPerSecond};
}

} // namespace tavelin

template <> struct std::hash<tavelin::ProcessIdentity>
{
    std::size_t operator()(const tavelin::ProcessIdentity& identity) const noexcept
    {
        std::size_t h = std::hash<std::int32_t>{}(identity.pid);
        h ^= std::hash<std::uint64_t>{}(identity.startSec) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<std::uint64_t>{}(identity.startUsec) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
