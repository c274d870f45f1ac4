#include "ui/common/ThermalStateStyle.h"

namespace tavelin {

std::string thermalStateName(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return "Nominal";
    case ThermalState::fair:
        return "Fair";
    case ThermalState::serious:
        return "Serious";
    case ThermalState::critical:
        return "Critical";
    }
    return "Unknown";
}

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
