#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavelin {

// Numbers in helper requests, parsed without the locale and only when the whole token is a number
// (no leading or trailing junk, no blanks).

// A decimal whole number with an optional leading "+" or "-" that fits 64 bits.
std::optional<std::int64_t> parseRequestInteger(std::string_view token);

// A floating-point number: optional sign, then decimal (digits, fraction, exponent) or hexadecimal
// ("0x" prefix, optional binary exponent "p") notation. "inf" and "nan" parse, so callers that need
// a finite value check it.
std::optional<double> parseRequestDouble(std::string_view token);

} // namespace tavelin
