#pragma once

#include "app/control/DesiredSpeed.h" // thermalStateName(): "Unknown" for a value this build does not know
#include "app/hardware/ThermalState.h"
#include "ui/style/Tint.h"

namespace tavelin {

// How every view tints the thermal pressure: a value this build does not know is red like critical.
Tint thermalStateTint(ThermalState state);

} // namespace tavelin
