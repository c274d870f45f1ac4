#pragma once

#include <cstdint>
#include <string>

namespace tavelin {

// A fan's SMC index, from 0: the key of a fan in modes, presets, alert acknowledgements and every
// per-fan map. Stored files may hold any signed 64-bit value; where an id must become something
// narrower (an SMC key, a position, a widget's number) it is converted with a check, and an id
// that does not fit names no fan.
using FanId = std::int64_t;

// One fan as read in one poll. Built by the hardware poller, never stored. `id` is the fan's SMC
// index from 0 and keys the fan in modes, presets, history and protocol lines; equality takes all
// seven fields, identity only `id`. Speeds in RPM; minRPM is 0 or less when unknown and
// currentRPM may be non-finite when a read failed.
struct Fan
{
    FanId id = 0;
    std::string name;
    double minRPM = 0;
    double maxRPM = 0;
    double currentRPM = 0;
    double targetRPM = 0;
    bool isForced = false;

    bool operator==(const Fan&) const = default;
};

} // namespace tavelin
