#pragma once

#include <vector>

#include "ui/chart/ChartMapping.h"

namespace tavelin {

// Axis marks at round values, about `desired` of them inside the range (ends included when they
// fall on a mark). Qt-free.

// Steps of 1, 2 and 5 times a power of ten, and 25, 250, … where they come closer to `desired`;
// the step whose count is nearest wins, the finer one on a tie. Values are exact multiples of the
// step (0.3, not 0.30000000000000004). The range is normalised as ChartMapping does.
std::vector<double> niceTicks(ChartRange range, int desired = 4);

// Marks for a time axis in seconds since the Unix epoch, on whole seconds, minutes, hours or days
// of local time: `utcOffsetSeconds` is the local offset (east positive) the labels are written in,
// so hour marks fall on the local hour and day marks on local midnight.
std::vector<double> timeTicks(ChartRange seconds, int utcOffsetSeconds, int desired = 4);

} // namespace tavelin
