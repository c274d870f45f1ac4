#pragma once

#include <cstdint>
#include <string_view>

namespace tavelin {

// The platform's thermal pressure, as the SMC device reports it (nominal when it reports none).
// Raw values 0 to 3 are what history series and stored files carry.
enum class ThermalState : std::uint8_t
{
    nominal = 0,
    fair = 1,
    serious = 2,
    critical = 3,
};

inline int rawValue(ThermalState state)
{
    return static_cast<int>(state);
}

// "Nominal", "Fair", "Serious", "Critical"; "Unknown" for a value outside the four.
inline std::string_view thermalStateName(ThermalState state)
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

} // namespace tavelin
