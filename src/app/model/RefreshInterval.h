#pragma once

#include <array>

namespace tavelin {

// The fixed choices of the sensor sampling interval, in seconds.
struct RefreshInterval
{
    // Offered to the user in this order; the settings window lists exactly these.
    static constexpr std::array<double, 6> sensorOptions{0.5, 1, 2, 3, 5, 10};

    // The option to use for any stored or imported interval: a non-finite value gives 2; others
    // are clamped into 0.5...10 and take the nearest option, a tie keeping the smaller one.
    static double sensorOption(double nearest);
};

} // namespace tavelin
