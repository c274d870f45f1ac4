#include "app/model/TemperatureUnit.h"

#include <charconv>
#include <cmath>

namespace tavelin {

std::string_view suffix(TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? "F" : "C";
}

std::string format(TemperatureUnit unit, double celsius)
{
    const double value = unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
    // The result must match "%.0f": the exact binary value rounded to nearest with ties to even,
    // and a value that rounds to zero keeps its sign ("-0"). Neither path consults the locale.
    char digits[400];
    char* end = digits;
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        // Shown on every tick, so whole numbers take the integer path; below 2^52 the
        // subtraction is exact and the cast cannot overflow.
        const double below = std::floor(value);
        const double fraction = value - below;
        const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2) != 0);
        const auto whole = static_cast<long long>(up ? below + 1 : below);
        if (whole == 0 && std::signbit(value))
            *end++ = '-';
        end = std::to_chars(end, digits + sizeof digits, whole).ptr;
    } else {
        // Non-finite values come out as "nan", "inf", "-inf"; the largest double needs 309 digits.
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
        end = result.ec == std::errc{} ? result.ptr : digits;
    }
    std::string text(digits, end);
    text += "°";
    text += suffix(unit);
    return text;
}

} // namespace tavelin
