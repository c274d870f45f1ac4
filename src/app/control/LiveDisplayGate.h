#pragma once

#include <cstdint>
#include <set>

namespace tavelin {

// The views now showing live data, by an identity of their choosing (their address, say). While
// none is visible, readings refresh nothing and top processes are not sampled.
struct LiveDisplayGate
{
    std::set<std::uintptr_t> visible;
    bool operator==(const LiveDisplayGate&) const = default;
    bool anyVisible() const { return !visible.empty(); }
};

} // namespace tavelin
