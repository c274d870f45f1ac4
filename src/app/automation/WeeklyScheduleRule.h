#pragma once

#include "app/automation/ScheduleConflict.h"
#include "app/automation/ScheduleOccurrence.h"
#include "platform/Uuid.h"
#include "platform/calendar/Calendar.h"
#include "platform/runtime/Clock.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// A daily time window on chosen weekdays during which a preset is wanted. Minutes of the day run
// 0 ... 1439; endMinute < startMinute means the window runs overnight into the next day, and the
// window always belongs to the day it starts on. Weekdays are 1 = Sunday ... 7 = Saturday.
// Everything here is pure: occurrences are computed from the rule, an instant and a calendar.
struct WeeklyScheduleRule
{
    Uuid id;
    std::string name;
    bool enabled = true;
    Uuid presetID;
    std::set<int> weekdays;
    int startMinute = 0;
    int endMinute = 0;

    // One weekday's share of the window, in minutes [start, end), end up to 1440.
    struct Segment
    {
        int weekday = 1;
        int start = 0;
        int end = 0;
        bool operator==(const Segment&) const = default;
    };

    static const std::set<int>& weekdaySet();  // Monday to Friday
    static const std::set<int>& weekendSet();  // Sunday and Saturday
    static const std::set<int>& allWeekdays(); // 1 ... 7

    bool isValid() const;
    // The first problem as the schedule editor shows it, or absent. Only emptiness of the weekdays
    // is judged here; a day out of range has no message but still makes the rule invalid.
    std::optional<std::string> validationError() const;
    // Name trimmed, weekdays cut to 1 ... 7, minutes clamped; may still be invalid.
    WeeklyScheduleRule sanitized() const;

    std::optional<ScheduleOccurrence> activeOccurrence(WallTime at, const Calendar& calendar) const;
    // The first instant of the calendar day holding `onDayStart` whose wall clock reads at or after
    // minuteOfDay: the hh:mm of that day, or the end of the gap when clocks skip it, or the first of
    // two when they repeat it.
    static WallTime resolveBoundary(WallTime onDayStart, int minuteOfDay, const Calendar& calendar);
    // 15 June 2026 at the given minute (clamped) in the calendar; `fallback` when it cannot be
    // formed. The editor's time pickers edit this instant's hour and minute.
    static WallTime stablePickerDate(int minuteOfDay, const Calendar& calendar, WallTime fallback);
    // Per-weekday layout in ascending weekday order, a spill-over after its day; empty if invalid.
    std::vector<Segment> dailySegments() const;

    // Every overlap of enabled, valid rules (with a preset in availablePresetIDs when given),
    // sorted by weekday, start minute, then id text.
    static std::vector<ScheduleConflict> detectConflicts(const std::vector<WeeklyScheduleRule>& rules,
                                                         const std::optional<std::set<Uuid>>& availablePresetIDs);

    static std::string formatMinute(int minute);
    static std::string weekdayShortLabel(int weekday);
    static std::string weekdaySingleLetter(int weekday);

    bool operator==(const WeeklyScheduleRule&) const = default;
};

void to_json(nlohmann::json& out, const WeeklyScheduleRule& rule);
void from_json(const nlohmann::json& in, WeeklyScheduleRule& rule);

} // namespace tavelin
