/*
 * Builds the launch settings from environment variables through the lookup passed in.
 * fromEnvironment parses the delay text with parseSnapshotDelay, which gives a default for
 * unreadable input, and keeps the two paths as found, so unset stays distinct from empty.
 * processEnvironment fits the lookup's signature.
 */
#include "ui/app/LaunchOptions.h"

#include "app/shell/ReadOnlyDiagnostics.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tavelin {

std::chrono::milliseconds parseSnapshotDelay(const std::optional<std::string_view>& text)
{
    constexpr std::chrono::milliseconds fallback {4000};
    if (!text || text->empty())
        return fallback;
    std::string_view digits = *text;
    // from_chars takes no plus sign; a leading one is still "a number" to a user.
    if (digits.front() == '+') {
        // With the plus gone, from_chars would accept the minus of "+-5", so that is refused here.
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-')
            return fallback;
    }
    double seconds = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(seconds))
        return fallback;
    if (seconds <= 0)
        return std::chrono::milliseconds(0);
    // Qt timers take an int of milliseconds.
    const double ms = std::round(seconds * 1000.0);
    constexpr double cap = std::numeric_limits<int>::max();
    // Compared as doubles before the cast, so even 1e308 s, which overflows to infinity when
    // multiplied, gives 2147483647 ms.
    return std::chrono::milliseconds(static_cast<long long>(ms < cap ? ms : cap));
}

std::optional<std::string> processEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

LaunchOptions LaunchOptions::fromEnvironment(Lookup lookup)
{
    LaunchOptions options;
    options.snapshotFolder = lookup("CVN_SNAPSHOT");
    const auto delay = lookup("CVN_SNAPSHOT_DELAY");
    // The view points into `delay`, which must outlive the call.
    options.snapshotDelay =
        parseSnapshotDelay(delay ? std::optional<std::string_view>(*delay) : std::optional<std::string_view>());
    options.qaMetricsPath = lookup(ReadOnlyDiagnostics::environmentVariable);
    return options;
}

} // namespace tavelin
