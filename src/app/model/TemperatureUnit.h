#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/json/JsonFwd.h"

namespace tavelin {

// The unit temperatures are shown and typed in. Temperatures are stored, compared and exchanged
// in °C everywhere; Fahrenheit exists only in display. Stored as its raw value ("celsius",
// "fahrenheit"); decoding any other text fails.
enum class TemperatureUnit
{
    celsius,
    fahrenheit,
};

TAVELIN_JSON_RAW_ENUM(TemperatureUnit,
                      {TemperatureUnit::celsius, "celsius"},
                      {TemperatureUnit::fahrenheit, "fahrenheit"})

inline constexpr std::array<TemperatureUnit, 2> allTemperatureUnits{TemperatureUnit::celsius,
                                                                    TemperatureUnit::fahrenheit};

// "C" or "F".
std::string_view suffix(TemperatureUnit unit);

// The text shown for a temperature given in °C: the value in this unit to no decimals (an exact
// half goes to the even neighbour, and a small negative value keeps its sign: "-0°C"), "°", then
// the suffix. Total: a non-finite value formats as "nan°C" / "inf°F" rather than failing.
std::string format(TemperatureUnit unit, double celsius);

} // namespace tavelin
