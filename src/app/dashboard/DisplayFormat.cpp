#include "app/dashboard/DisplayFormat.h"

#include <charconv>
#include <cmath>

namespace tavelin {

namespace {

std::string fixed(double value, int precision)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, precision);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

std::string formatProcessMemory(std::uint64_t bytes)
{
    const double megabytes = static_cast<double>(bytes) / 1048576.0;
    if (megabytes >= 1024.0)
        return fixed(megabytes / 1024.0, 1) + " GB";
    if (megabytes >= 1.0)
        return fixed(megabytes, 0) + " MB";
    return bytes > 0 ? "< 1 MB" : "0 MB";
}

std::string formatDuration(double seconds)
{
    const double wholeMinutes = std::trunc(seconds / 60.0);
    // 2^63 is exactly representable; anything at or beyond it (or NaN) has no int64 form.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(wholeMinutes) || wholeMinutes >= limit || wholeMinutes < -limit)
        return "—";
    const auto minutes = static_cast<std::int64_t>(wholeMinutes);
    if (minutes > 59)
        return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(minutes) + " min";
}

} // namespace tavelin
