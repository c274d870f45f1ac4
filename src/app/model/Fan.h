#pragma once

#include <string>

namespace tavelin {

// One fan as read in one poll. Built by the hardware poller, never stored. `id` is the fan's SMC
// index from 0 and keys the fan in modes, presets, history and protocol lines; equality takes all
// seven fields, identity only `id`. Speeds in RPM; minRPM is 0 or less when unknown and
// currentRPM may be non-finite when a read failed.
struct Fan
{
    int id = 0;
    std::string name;
    double minRPM = 0;
    double maxRPM = 0;
    double currentRPM = 0;
    double targetRPM = 0;
    bool isForced = false;

    bool operator==(const Fan&) const = default;
};

} // namespace tavelin
