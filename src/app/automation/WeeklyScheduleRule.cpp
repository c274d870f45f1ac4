/*
 * Turns a weekly window of minutes into concrete instants or per-weekday pieces, and validates,
 * cleans and serialises the rule that holds it. Data flows through activeOccurrence: it drops
 * disabled or invalid rules, finds the calendar day and weekday of the instant, has
 * resolveBoundary turn each minute into an instant, and tests the resulting pair with covers.
 * dailySegments works on the minutes alone and never consults a calendar. Nothing is cached
 * between calls, so a changed field takes effect at the next call.
 */
#include "app/automation/WeeklyScheduleRule.h"

#include "app/automation/UserText.h"
#include "platform/json/JsonCodec.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace tavelin {

namespace {

constexpr int lastMinute = 1439;
constexpr auto oneDay = std::chrono::hours(24);
constexpr std::size_t maxNameCharacters = 80;

bool inMinuteRange(int minute)
{
    return minute >= 0 && minute <= lastMinute;
}

int previousWeekday(int weekday)
{
    return weekday == 1 ? 7 : weekday - 1;
}

int nextWeekday(int weekday)
{
    return weekday == 7 ? 1 : weekday + 1;
}

// The interval is half-open: a window ending at 09:00 and another starting at 09:00 never both
// cover 09:00. An empty pair covers nothing, which does occur: when clocks jump from 02:00 to
// 03:00, both ends of a 02:10 to 02:40 window resolve to 03:00.
bool covers(WallTime startsAt, WallTime endsAt, WallTime at)
{
    return startsAt < endsAt && startsAt <= at && at < endsAt;
}

} // namespace

const std::set<int>& WeeklyScheduleRule::weekdaySet()
{
    static const std::set<int> days {2, 3, 4, 5, 6};
    return days;
}

const std::set<int>& WeeklyScheduleRule::weekendSet()
{
    static const std::set<int> days {1, 7};
    return days;
}

const std::set<int>& WeeklyScheduleRule::allWeekdays()
{
    static const std::set<int> days {1, 2, 3, 4, 5, 6, 7};
    return days;
}

// The name is measured after trimming, so surrounding white space does not count towards the
// limit. Rejecting equal minutes lets the methods below read "not start < end" as overnight
// without a tie to settle.
bool WeeklyScheduleRule::isValid() const
{
    const std::string trimmed = trimmedText(name);
    if (trimmed.empty() || characterCount(trimmed) > maxNameCharacters)
        return false;
    if (weekdays.empty() || std::any_of(weekdays.begin(), weekdays.end(), [](int d) { return d < 1 || d > 7; }))
        return false;
    return inMinuteRange(startMinute) && inMinuteRange(endMinute) && startMinute != endMinute;
}

// The first failing check wins, so a rule with a blank name and no weekdays reports only the name.
// The 80 in the message is written out by hand and has to change together with maxNameCharacters.
std::optional<std::string> WeeklyScheduleRule::validationError() const
{
    const std::string trimmed = trimmedText(name);
    if (trimmed.empty())
        return "Enter a name for this schedule.";
    if (characterCount(trimmed) > maxNameCharacters)
        return "Name must be 80 characters or fewer.";
    if (weekdays.empty())
        return "Select at least one day of the week.";
    if (!inMinuteRange(startMinute) || !inMinuteRange(endMinute))
        return "Times must be between 00:00 and 23:59.";
    if (startMinute == endMinute)
        return "Start and end times must be different.";
    return std::nullopt;
}

// Clamping can itself create an invalid rule: 1500 and 1439 both become 1439, and weekdays {0, 8}
// become empty. An overlong name is trimmed but not shortened, so check isValid on the result.
WeeklyScheduleRule WeeklyScheduleRule::sanitized() const
{
    WeeklyScheduleRule copy = *this;
    copy.name = trimmedText(name);
    std::erase_if(copy.weekdays, [](int d) { return d < 1 || d > 7; });
    copy.startMinute = std::clamp(startMinute, 0, lastMinute);
    copy.endMinute = std::clamp(endMinute, 0, lastMinute);
    return copy;
}

std::optional<ScheduleOccurrence> WeeklyScheduleRule::activeOccurrence(WallTime at, const Calendar& calendar) const
{
    if (!enabled || !isValid())
        return std::nullopt;
    const WallTime day = calendar.startOfDay(at);
    const int weekday = calendar.weekday(day);
    // The occurrence carries the name as stored, not the trimmed form that validation measured.
    const auto occurrence = [&](WallTime startsAt, WallTime endsAt) {
        return ScheduleOccurrence {id, name, presetID, startsAt, endsAt};
    };

    if (startMinute < endMinute) {
        if (!weekdays.contains(weekday))
            return std::nullopt;
        const WallTime startsAt = resolveBoundary(day, startMinute, calendar);
        const WallTime endsAt = resolveBoundary(day, endMinute, calendar);
        if (covers(startsAt, endsAt, at))
            return occurrence(startsAt, endsAt);
        return std::nullopt;
    }

    // Overnight: the window that began yesterday may still be running, else today's may have begun.
    // One ending at 00:00 never reaches into the next day, so it has no yesterday to look at.
    if (endMinute >= 1 && weekdays.contains(previousWeekday(weekday))) {
        // Example: a Monday (2) rule from 22:00 to 06:00, asked on Tuesday at 01:00. The weekday
        // is 3, the previous one 2 is selected, and the window runs from Monday 22:00 to Tuesday
        // 06:00.
        const WallTime yesterday = calendar.addingDays(day, -1).value_or(day - oneDay);
        const WallTime startsAt = resolveBoundary(yesterday, startMinute, calendar);
        const WallTime endsAt = resolveBoundary(day, endMinute, calendar);
        if (covers(startsAt, endsAt, at))
            return occurrence(startsAt, endsAt);
    }
    // Also reached when yesterday's window has already ended. With every day selected, 22:00 to
    // 06:00 and an instant at 23:00, the test above fails because 06:00 has passed, and today's
    // window matches here.
    if (weekdays.contains(weekday)) {
        const WallTime tomorrow = calendar.addingDays(day, 1).value_or(day + oneDay);
        const WallTime startsAt = resolveBoundary(day, startMinute, calendar);
        // An endMinute of 0 resolves to the very start of tomorrow, so a window ending at 00:00
        // covers the rest of today.
        const WallTime endsAt = resolveBoundary(tomorrow, endMinute, calendar);
        if (covers(startsAt, endsAt, at))
            return occurrence(startsAt, endsAt);
    }
    return std::nullopt;
}

WallTime WeeklyScheduleRule::resolveBoundary(WallTime onDayStart, int minuteOfDay, const Calendar& calendar)
{
    const WallTime day = calendar.startOfDay(onDayStart);
    if (minuteOfDay <= 0)
        return day;
    // 1440 is not accepted as the next midnight: it is cut to 1439 and resolves to 23:59 of the
    // same day.
    const int minute = std::min(minuteOfDay, lastMinute);
    const WallTime nextDay = calendar.addingDays(day, 1).value_or(day + oneDay);

    DateComponents wanted = calendar.components(day);
    wanted.hour = minute / 60;
    wanted.minute = minute % 60;
    wanted.second = 0;
    // A match outside this day is refused and falls through to the search, so an instant from a
    // neighbouring day is not returned as an exact match.
    if (const auto exact = calendar.exactDate(wanted); exact && *exact >= day && *exact < nextDay)
        return *exact;

    // The wall-clock time does not exist that day (clocks went forward over it): take the first
    // whole minute of the day whose wall clock reads at or after it.
    const auto span = std::chrono::duration_cast<std::chrono::minutes>(nextDay - day).count();
    // Binary search over minute offsets from the start of the day, relying on the wall clock not
    // running backwards as the offset grows. Example: clocks jump from 02:00 to 03:00 and 02:30
    // (150) is wanted. Offset 119 reads 01:59, offset 120 reads 03:00 (180), so low settles on 120
    // and the result is 03:00.
    std::int64_t low = 0;
    std::int64_t high = std::max<std::int64_t>(span, 1);
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        const DateComponents probe = calendar.components(day + std::chrono::minutes(middle));
        if (probe.hour * 60 + probe.minute < minute)
            low = middle + 1;
        else
            high = middle;
    }
    // If no probed minute reads late enough, low ends at the full span of the day, which is the
    // start of the next day.
    return day + std::chrono::minutes(low);
}

// The date is fixed, so the same minute and calendar give the same instant whatever today's date
// is.
WallTime WeeklyScheduleRule::stablePickerDate(int minuteOfDay, const Calendar& calendar, WallTime fallback)
{
    const int minute = std::clamp(minuteOfDay, 0, lastMinute);
    DateComponents components;
    components.year = 2026;
    components.month = 6;
    components.day = 15;
    components.hour = minute / 60;
    components.minute = minute % 60;
    return calendar.lenientDate(components).value_or(fallback);
}

// Example: Saturday (7) from 22:00 to 06:00 gives {7, 1320, 1440} and {1, 0, 360}. The enabled
// flag is not consulted, so a disabled rule still has segments.
std::vector<WeeklyScheduleRule::Segment> WeeklyScheduleRule::dailySegments() const
{
    std::vector<Segment> segments;
    if (!isValid())
        return segments;
    for (const int day : weekdays) {
        if (startMinute < endMinute) {
            segments.push_back({day, startMinute, endMinute});
        } else {
            segments.push_back({day, startMinute, 1440});
            // A window ending at 00:00 stops at 1440 on its own day; without this test it would
            // add an empty segment to the next one.
            if (endMinute > 0)
                segments.push_back({nextWeekday(day), 0, endMinute});
        }
    }
    return segments;
}

// 1440 prints as "24:00" so that a segment's end of day stays distinct from its start, "00:00".
// Values beyond either end take the nearer of these texts, and 67 gives "01:07".
std::string WeeklyScheduleRule::formatMinute(int minute)
{
    if (minute <= 0)
        return "00:00";
    if (minute >= 1440)
        return "24:00";
    std::array<char, 8> text {};
    std::snprintf(text.data(), text.size(), "%02d:%02d", minute / 60, minute % 60);
    return text.data();
}

std::string WeeklyScheduleRule::weekdayShortLabel(int weekday)
{
    static constexpr std::array<const char*, 7> labels {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (weekday < 1 || weekday > 7)
        return "?";
    return labels[static_cast<std::size_t>(weekday - 1)];
}

// "S" and "T" each stand for two days, so the letter cannot be mapped back to a weekday.
std::string WeeklyScheduleRule::weekdaySingleLetter(int weekday)
{
    static constexpr std::array<const char*, 7> letters {"S", "M", "T", "W", "T", "F", "S"};
    if (weekday < 1 || weekday > 7)
        return "?";
    return letters[static_cast<std::size_t>(weekday - 1)];
}

void to_json(nlohmann::json& out, const WeeklyScheduleRule& rule)
{
    out = nlohmann::json::object();
    json::put(out, "id", rule.id);
    json::put(out, "name", rule.name);
    json::put(out, "enabled", rule.enabled);
    json::put(out, "presetID", rule.presetID);
    json::put(out, "weekdays", rule.weekdays);
    json::put(out, "startMinute", rule.startMinute);
    json::put(out, "endMinute", rule.endMinute);
}

// Ranges are not checked here, so a loaded rule may be invalid until isValid or sanitized has been
// applied. Repeated weekdays merge in the set: [2, 2, 3] loads as {2, 3}.
void from_json(const nlohmann::json& in, WeeklyScheduleRule& rule)
{
    rule.id = json::required<Uuid>(in, "id");
    rule.name = json::required<std::string>(in, "name");
    rule.enabled = json::required<bool>(in, "enabled");
    rule.presetID = json::required<Uuid>(in, "presetID");
    rule.weekdays = json::required<std::set<int>>(in, "weekdays");
    rule.startMinute = json::required<int>(in, "startMinute");
    rule.endMinute = json::required<int>(in, "endMinute");
}

} // namespace tavelin
