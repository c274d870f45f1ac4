#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Clock.h"

namespace tavelin {

// Turns a cooling profile's raw demand into the demand a fan follows: averages it over a window
// set by the profile's response, limits how fast it rises, lets it fall only after the fall has
// been asked for 5 s and then gradually, and (with autoAtIdle) hands an idle fan to the Mac after
// 15 s at idle and takes it back after 3 s of renewed demand. One per fan in profile control; a
// plain value used from one thread. Times are monotonic so wall-clock changes don't disturb it.
// Demands are percent, 0...100.
struct DemandGovernor
{
    struct Sample
    {
        MonoTime date;
        double value = 0;
        bool operator==(const Sample&) const = default;
    };

    struct Output
    {
        double demand = 0;
        // Leave the fan to the Mac instead of commanding a speed.
        bool handedOff = false;
        bool operator==(const Output&) const = default;
    };

    // Raw demands of recent steps, oldest first.
    std::vector<Sample> samples;
    // The governed demand returned last.
    std::optional<double> currentDemand;
    std::optional<MonoTime> lastTick;
    // Since when the average has been below the governed demand.
    std::optional<MonoTime> fallRequestedSince;
    // Since when demand has been at idle level while the fan is still controlled.
    std::optional<MonoTime> zeroDemandSince;
    // Since when demand has been back above the retake level while the fan is handed off.
    std::optional<MonoTime> retakeRequestedSince;
    bool handedOffToSystem = false;

    bool operator==(const DemandGovernor&) const = default;

    // One mode pass. Non-finite inputs are replaced (demand by 100, response by 0.2). `bypass`
    // (an input of the profile failed) follows the raw demand at once and clears every timer. A
    // step more than 15 s after the previous one, or before it, restarts the window and the timers
    // and returns the demand held from before.
    Output step(double rawDemand, double response, bool autoAtIdle, bool bypass, MonoTime at);

    // The trapezoidal mean of the samples, taken as a piecewise-linear signal, over the last
    // `window` seconds before `now`; 0 without samples.
    double timeWeightedAverage(MonoTime now, double window) const;

    // The profile editor's text for a response value: "Instant" from 0.95, else
    // "Reaches new speed in ~N s" with N the averaging window in whole seconds (at least 1).
    static std::string responseDescription(double response);
};

} // namespace tavelin
