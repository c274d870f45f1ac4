#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// Hexadecimal text: read in either case, written in the case the caller's format asks for.
// Total: anything but pairs of hexadecimal digits is absent, never a partial result.

// The value of one hexadecimal digit, or -1.
int hexDigitValue(char c);
std::optional<std::vector<std::uint8_t>> decodeHex(std::string_view text);
std::string encodeHex(std::span<const std::uint8_t> bytes, bool upperCase = false);

} // namespace tavelin
