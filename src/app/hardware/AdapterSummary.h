#pragma once

#include <string>

#include "app/hardware/SystemSnapshot.h"

namespace tavelin {

// The power-adapter line shown by the detail sheets and the health report: "Adapter" or
// "<watts> W adapter", followed by " · delivering <input> W" when the adapter input is known.
std::string adapterSummary(const SystemSnapshot& snapshot);

// A number with one decimal, C locale whatever the process locale says.
std::string formatOneDecimal(double value);

} // namespace tavelin
