#include "app/model/TemperatureUnit.h"

#include <charconv>

namespace tavelin {

std::string_view suffix(TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? "F" : "C";
}

std::string format(TemperatureUnit unit, double celsius)
{
    const double value = unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
    // to_chars rounds the exact binary value to nearest, ties to even, like "%.0f", but never
    // consults the locale. The largest double needs 309 digits plus a sign.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
    std::string text(digits, result.ec == std::errc {} ? result.ptr : digits);
    text += "°";
    text += suffix(unit);
    return text;
}

} // namespace tavelin
