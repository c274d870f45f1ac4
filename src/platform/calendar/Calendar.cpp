#include "platform/calendar/Calendar.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tavelin {

namespace {

UDate toUDate(WallTime time)
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch());
    return static_cast<UDate>(ms.count());
}

// ICU answers whole milliseconds; going through integers keeps boundaries exact so that equal
// wall-clock times compare equal.
WallTime fromUDate(UDate date)
{
    constexpr double limit = 9.2e15; // milliseconds that still fit in nanosecond ticks
    if (std::isnan(date))
        return WallTime {};
    if (date >= limit)
        return WallTime::max();
    if (date <= -limit)
        return WallTime::min();
    const auto ms = std::chrono::milliseconds(static_cast<std::int64_t>(date));
    return WallTime(std::chrono::duration_cast<WallTime::duration>(ms));
}

void configure(icu::Calendar& calendar)
{
    calendar.setLenient(true);
    // Skipped times move past the gap, repeated times take their first instant: what a user
    // expects of "02:30" on a day that has none or two.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

void setComponents(icu::Calendar& calendar, const DateComponents& c)
{
    calendar.clear();
    calendar.set(UCAL_ERA, c.era == 0 ? 0 : 1);
    calendar.set(c.year, c.month - 1, c.day, c.hour, c.minute, c.second);
    calendar.set(UCAL_MILLISECOND, 0);
}

} // namespace

Calendar::Calendar(std::unique_ptr<icu::Calendar> calendar)
    : m_calendar(std::move(calendar))
{}

Calendar::Calendar(const Calendar& other)
    : m_calendar(other.fresh())
{}

Calendar& Calendar::operator=(const Calendar& other)
{
    if (this != &other)
        m_calendar = other.fresh();
    return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::optional<Calendar> Calendar::inTimeZone(std::string_view ianaZoneID)
{
    const auto id = icu::UnicodeString::fromUTF8(icu::StringPiece(ianaZoneID.data(), static_cast<int32_t>(ianaZoneID.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString resolved;
    if (!zone || zone->getID(resolved) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    configure(*calendar);
    return Calendar(std::move(calendar));
}

Calendar Calendar::hostTimeZone()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), status);
    if (U_FAILURE(status))
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
    configure(*calendar);
    return Calendar(std::move(calendar));
}

std::unique_ptr<icu::Calendar> Calendar::fresh() const
{
    return std::unique_ptr<icu::Calendar>(m_calendar->clone());
}

std::string Calendar::timeZoneID() const
{
    icu::UnicodeString id;
    m_calendar->getTimeZone().getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

DateComponents Calendar::components(WallTime time) const
{
    auto calendar = fresh();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(time), status);
    DateComponents c;
    c.era = calendar->get(UCAL_ERA, status);
    c.year = calendar->get(UCAL_YEAR, status);
    c.month = calendar->get(UCAL_MONTH, status) + 1;
    c.day = calendar->get(UCAL_DATE, status);
    c.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    c.minute = calendar->get(UCAL_MINUTE, status);
    c.second = calendar->get(UCAL_SECOND, status);
    return U_SUCCESS(status) ? c : DateComponents {};
}

WallTime Calendar::startOfDay(WallTime time) const
{
    DateComponents midnight = components(time);
    midnight.hour = 0;
    midnight.minute = 0;
    midnight.second = 0;
    // Lenient: where a zone skips midnight, the day starts at the first instant after the gap.
    return lenientDate(midnight).value_or(time);
}

int Calendar::weekday(WallTime time) const
{
    auto calendar = fresh();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(time), status);
    const int day = calendar->get(UCAL_DAY_OF_WEEK, status);
    return U_SUCCESS(status) ? day : 1;
}

std::optional<WallTime> Calendar::addingDays(WallTime time, int days) const
{
    auto calendar = fresh();
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(time), status);
    calendar->add(UCAL_DATE, days, status);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(result);
}

std::optional<WallTime> Calendar::lenientDate(const DateComponents& components) const
{
    auto calendar = fresh();
    setComponents(*calendar, components);
    UErrorCode status = U_ZERO_ERROR;
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(result);
}

std::optional<WallTime> Calendar::exactDate(const DateComponents& wanted) const
{
    const auto formed = lenientDate(wanted);
    if (!formed)
        return std::nullopt;
    // Lenient forming rolls over out-of-range fields and moves skipped times; reading the fields
    // back tells both apart from an exact match.
    DateComponents back = components(*formed);
    DateComponents expected = wanted;
    expected.era = expected.era == 0 ? 0 : 1;
    if (back != expected)
        return std::nullopt;
    return formed;
}

} // namespace tavelin
