/*
 * Turns raw log messages into a short list of shutdown events, and shutdown categories into their
 * display texts and back. parse drives the work: it orders the entries, has extractCode find the
 * number in each message, discards repeats by an id built from minute and code, and takes category
 * and summary from classify. Nothing is kept between calls, so the result depends on the arguments
 * alone.
 */
#include "app/hardware/ShutdownCauseClassifier.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace tavelin {

std::string_view rawValue(ShutdownCauseCategory category)
{
    switch (category) {
    case ShutdownCauseCategory::normal:
        return "Normal";
    case ShutdownCauseCategory::forced:
        return "Forced / Hard";
    case ShutdownCauseCategory::thermal:
        return "Thermal";
    case ShutdownCauseCategory::power:
        return "Power / Battery";
    case ShutdownCauseCategory::unknown:
        return "Other";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; without
    // it the function would run off its end.
    return "Other";
}

std::optional<ShutdownCauseCategory> shutdownCauseCategoryFromRawValue(std::string_view text)
{
    // Comparing through rawValue keeps both directions on one spelling. A new enumerator must also
    // be added to this list, or its text will not be recognised.
    for (const auto category :
         {ShutdownCauseCategory::normal, ShutdownCauseCategory::forced, ShutdownCauseCategory::thermal,
          ShutdownCauseCategory::power, ShutdownCauseCategory::unknown}) {
        if (rawValue(category) == text) {
            return category;
        }
    }
    return std::nullopt;
}

namespace ShutdownCauseClassifier {

namespace {

constexpr std::string_view phrase = "Previous shutdown cause:";

char lower(char c)
{
    // Folds ASCII letters only, so the result does not depend on the locale and other bytes
    // compare unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t findCaseless(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size()) {
        return std::string_view::npos;
    }
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        bool match = true;
        for (std::size_t j = 0; j < needle.size(); ++j) {
            if (lower(haystack[i + j]) != lower(needle[j])) {
                match = false;
                break;
            }
        }
        if (match) {
            return i;
        }
    }
    return std::string_view::npos;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string minuteOf(WallTime date)
{
    const double minutes = std::trunc(secondsSinceEpoch(date) / 60.0);
    // Not-a-number, infinite and huge dates would make the integer cast undefined. They all share
    // minute "0", so the same code on two such dates counts as a repeat.
    if (!std::isfinite(minutes) || std::abs(minutes) > 9e15) {
        return "0";
    }
    return std::to_string(static_cast<std::int64_t>(minutes));
}

} // namespace

std::pair<ShutdownCauseCategory, std::string> classify(std::int64_t code)
{
    using C = ShutdownCauseCategory;
    switch (code) {
    case 5:
        return {C::normal, "Normal macOS shutdown (code 5)"};
    case 3:
        return {C::forced, "Forced shutdown via power button or hard reset (code 3)"};
    case 0:
        return {C::power, "Power disconnected or battery depleted (code 0)"};
    case -3:
        return {C::thermal, "Multiple thermal sensors exceeded limit (code -3)"};
    case -60:
        return {C::forced, "Bad master directory block / filesystem check (code -60)"};
    case -61:
        return {C::forced, "Unresponsive system watchdog reset (code -61)"};
    case -62:
        return {C::forced, "Unresponsive app or kernel watchdog reset (code -62)"};
    case -71:
        return {C::thermal, "Memory temperature exceeded safety limit (code -71)"};
    case -74:
        return {C::thermal, "Battery temperature exceeded safety limit (code -74)"};
    case -79:
        return {C::power, "Battery voltage or power delivery fault (code -79)"};
    case -86:
        return {C::thermal, "Proximity / processor thermal limit exceeded (code -86)"};
    case -128:
        return {C::unknown, "Unknown hardware or power interruption (code -128)"};
    default:
        break;
    }
    // Codes outside the table are split by sign: -5 becomes unknown, "Abnormal shutdown (code
    // -5)", while 7 becomes normal, "System shutdown (code 7)".
    if (code < 0) {
        return {C::unknown, "Abnormal shutdown (code " + std::to_string(code) + ")"};
    }
    return {C::normal, "System shutdown (code " + std::to_string(code) + ")"};
}

std::optional<std::int64_t> extractCode(std::string_view message)
{
    const auto at = findCaseless(message, phrase);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    auto rest = message.substr(at + phrase.size());
    while (!rest.empty() && isSpace(rest.front())) {
        rest.remove_prefix(1);
    }
    std::size_t run = 0;
    // Takes signs and digits in any order and leaves the number check to from_chars: "5." yields
    // "5", but "5-3" is taken whole and rejected below.
    while (run < rest.size() && (rest[run] == '-' || rest[run] == '+' || (rest[run] >= '0' && rest[run] <= '9'))) {
        ++run;
    }
    auto digits = rest.substr(0, run);
    // from_chars accepts a leading minus but no plus, so one plus is stripped first. "+-3" must be
    // refused here, since the remaining "-3" would parse.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return std::nullopt;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t code = 0;
    const auto* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, code);
    // An out-of-range number or a lone "-" sets ec; a run parsed only in part, like "5-3", leaves
    // ptr short of end.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return code;
}

std::vector<ShutdownEvent> parse(std::vector<LogEntry> entries, std::size_t limit)
{
    // Sorting before the loop makes the limit keep the latest events and lets the newest of
    // several repeats survive. Entries with equal dates keep their input order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LogEntry& a, const LogEntry& b) { return a.date > b.date; });
    std::vector<ShutdownEvent> events;
    std::set<std::string> seen;
    for (const auto& entry : entries) {
        if (events.size() >= limit) {
            break;
        }
        const auto code = extractCode(entry.message);
        if (!code) {
            continue;
        }
        // With code -3, 125 s and 179 s after the epoch both give "2#-3" and merge, while 180 s
        // gives "3#-3" and stays separate.
        auto id = minuteOf(entry.date) + "#" + std::to_string(*code);
        // The set stores its own copy, so id can still be moved into the event below.
        if (!seen.insert(id).second) {
            continue;
        }
        auto [category, summary] = classify(*code);
        events.push_back(ShutdownEvent{std::move(id), entry.date, *code, category, std::move(summary)});
    }
    return events;
}

} // namespace ShutdownCauseClassifier

} // namespace tavelin
