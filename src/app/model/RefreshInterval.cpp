/*
 * Snaps an interval to one of the fixed sampling choices.
 */
#include "app/model/RefreshInterval.h"

#include <cmath>

namespace tavelin {

double RefreshInterval::sensorOption(double nearest)
{
    if (!std::isfinite(nearest))
        return 2;
    double x = nearest;
    if (x <= 0.5)
        x = 0.5;
    else if (x > 10)
        x = 10;
    double best = sensorOptions.front();
    // The strict comparison keeps the earlier option: 1.5 gives 1, not 2.
    for (const double option : sensorOptions)
        if (std::fabs(option - x) < std::fabs(best - x))
            best = option;
    return best;
}

} // namespace tavelin
