#include "platform/encoding/FixedDecimal.h"

#include <charconv>

namespace tavelin {

std::string fixedDecimal(double value, int decimals)
{
    // Room for the largest double written out in full.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer, result.ptr);
}

} // namespace tavelin
