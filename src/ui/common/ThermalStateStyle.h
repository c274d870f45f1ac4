#pragma once

#include "app/hardware/ThermalState.h"
#include "ui/style/Tint.h"

#include <string>

namespace tavelin {

// How every view names and tints the thermal pressure. A value this build does not know (a raw
// value beyond critical) reads "Unknown" and is tinted red like critical.
std::string thermalStateName(ThermalState state);
Tint thermalStateTint(ThermalState state);

} // namespace tavelin
