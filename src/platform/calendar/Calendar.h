#pragma once

#include "platform/runtime/Clock.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace tavelin {

// Wall-clock fields of one instant in a calendar's time zone. `era` is 1 for AD.
struct DateComponents
{
    int era = 1;
    int year = 0;
    int month = 1; // 1 ... 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const DateComponents&) const = default;
};

// The Gregorian calendar in one explicit time zone, the only way schedules learn where days begin
// and what the clock on the wall reads. Built by the caller (the composition root, or a test with a
// fixed zone such as "Europe/Berlin"); nothing here reads the host's zone on its own.
// Weekdays are numbered 1 = Sunday ... 7 = Saturday. Every operation is const and works on a
// private copy of the ICU calendar, so one value may be shared by readers on several threads.
class Calendar
{
public:
    // Absent when ICU does not know the zone identifier.
    static std::optional<Calendar> inTimeZone(std::string_view ianaZoneID);
    // The zone the machine is set to (the TZ variable, else the "/etc/localtime" link); for the
    // composition root only.
    static Calendar hostTimeZone();
    // The same from given values: `tzVariable` is TZ's value (null when unset), `localtimeLink`
    // the system's zone link. A zone path (":/usr/share/zoneinfo/Europe/Berlin", ":/etc/localtime")
    // gives the zone it names, a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3") a zone of that rule,
    // an empty TZ UTC. Absent when nothing names a usable zone.
    static std::optional<Calendar> fromHostSetting(const char* tzVariable, const std::filesystem::path& localtimeLink);

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    std::string timeZoneID() const;

    // The first instant of the calendar day holding `time` (not always 00:00 where a zone skips
    // midnight).
    WallTime startOfDay(WallTime time) const;
    int weekday(WallTime time) const;
    DateComponents components(WallTime time) const;
    // Calendar-day arithmetic keeping the wall-clock time where it exists; absent when ICU fails.
    std::optional<WallTime> addingDays(WallTime time, int days) const;
    // The instant whose wall clock reads exactly these components. A time the zone skips has no
    // instant (absent); a time it repeats gives the earlier one.
    std::optional<WallTime> exactDate(const DateComponents& components) const;
    // Forms an instant from components the lenient way: a skipped time moves forward past the gap.
    std::optional<WallTime> lenientDate(const DateComponents& components) const;

private:
    explicit Calendar(std::unique_ptr<icu::Calendar> calendar);
    std::unique_ptr<icu::Calendar> fresh() const;

    std::unique_ptr<icu::Calendar> m_calendar;
};

} // namespace tavelin
