/*
 * Maps a thermal state to its tint; critical and values outside the enumerators share the red
 * after the switch.
 */
#include "ui/common/ThermalStateStyle.h"

namespace tavelin {

Tint thermalStateTint(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return Tint::green;
    case ThermalState::fair:
        return Tint::yellow;
    case ThermalState::serious:
        return Tint::orange;
    case ThermalState::critical:
        break;
    }
    return Tint::red;
}

} // namespace tavelin
