#pragma once

#include "app/automation/RunningAppInfo.h"
#include "app/automation/TemporaryOverride.h"
#include "platform/calendar/Calendar.h"
#include "platform/runtime/Clock.h"

#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// The items that apply one preset for a while: for a fixed duration, until the next 18:00, or
// until a running application quits. Built afresh each time a menu opens, so "Until 18:00" and the
// application list are as of that moment. Qt-free; TemporaryPresetMenu fills a QMenu with them.

// The next time the wall clock reads `hour`:00:00 in `calendar`, later than a minute from `now`:
// today's when that is still more than a minute away, else one calendar day after it. A time the
// day skips gives the next existing time after it, a repeated one its first occurrence. Absent
// when the calendar cannot form the date.
std::optional<WallTime> nextClockTime(int hour, WallTime now, const Calendar& calendar);

struct TemporaryDuration
{
    const char* title;
    double seconds;
};
// "For 15 minutes" … "For 2 hours"; each counts from the moment it is chosen.
inline constexpr TemporaryDuration temporaryDurations[] = {
    {"For 15 minutes", 900},
    {"For 30 minutes", 1800},
    {"For 1 hour", 3600},
    {"For 2 hours", 7200},
};

struct TemporaryMenuModel
{
    // "Until 18:00", at the date computed when the items were built; absent when there is none.
    std::optional<WallTime> untilEvening;
    // One item each under "Until app quits", in the list's order (by name), told apart by pid.
    std::vector<RunningAppInfo> apps;
    bool operator==(const TemporaryMenuModel&) const = default;
};
TemporaryMenuModel makeTemporaryMenu(WallTime now, const Calendar& calendar, std::vector<RunningAppInfo> apps);

// The expiry each kind of item hands to the controller.
TemporaryOverride::Expiry durationExpiry(double seconds, WallTime chosenAt);
TemporaryOverride::Expiry untilAppQuitsExpiry(const RunningAppInfo& app);

namespace temporaryMenuText {
inline constexpr int eveningHour = 18;
inline constexpr const char* untilEvening = "Until 18:00";
inline constexpr const char* untilAppQuits = "Until app quits";
} // namespace temporaryMenuText

} // namespace tavelin
