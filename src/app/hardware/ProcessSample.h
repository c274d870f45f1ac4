#pragma once

#include <cstdint>
#include <string>

namespace tavelin {

// One row of the top-process list. cpuPercent is processor time since the previous sample in
// percent of one core (a process busy on four cores shows about 400).
struct ProcessSample
{
    std::int32_t id = 0; // process id
    std::string name;    // display name
    double cpuPercent = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t startSec = 0;
    std::uint64_t startUsec = 0;
    bool operator==(const ProcessSample&) const = default;
};

} // namespace tavelin
