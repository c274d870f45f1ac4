/*
 * Turns numbers into the short texts shown by views, independent of the desktop's number format.
 * The printf-style function gets there by switching the calling thread's locale for one call, the
 * memory text by using to_chars, which ignores locales, and the duration text by using whole
 * numbers only.
 */
#include "app/dashboard/DisplayFormat.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <locale.h>

namespace tavelin {

std::string formatted(const char* format, ...)
{
    // This thread alone switches to the C locale, and only for the call.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t previous = cLocale != locale_t{} ? uselocale(cLocale) : locale_t{};
    va_list args;
    va_start(args, format);
    // The measuring pass below consumes `args`, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    std::string text;
    const int length = std::vsnprintf(nullptr, 0, format, args);
    if (length > 0) {
        // vsnprintf also writes a terminating zero. The extra character makes room for it and is
        // cut off again afterwards.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    va_end(args);
    if (previous != locale_t{})
        uselocale(previous);
    return text;
}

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
    // 1536 MB becomes "1.5 GB". The unit is chosen before rounding, so 1023.6 MB reads "1024 MB".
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
    // Checked before the cast below, because converting a double outside the range of int64 is
    // undefined behaviour.
    if (!std::isfinite(wholeMinutes) || wholeMinutes >= limit || wholeMinutes < -limit)
        return "—";
    const auto minutes = static_cast<std::int64_t>(wholeMinutes);
    // 3725 s is 62 whole minutes and gives "1 h 2 min". Negative durations stay in minutes: -7200
    // s gives "-120 min".
    if (minutes > 59)
        return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(minutes) + " min";
}

} // namespace tavelin
