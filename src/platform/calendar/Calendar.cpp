#include "platform/calendar/Calendar.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unicode/gregocal.h>
#include <unicode/simpletz.h>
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

// A configured Gregorian calendar in `zone`, or null when ICU refuses it.
std::unique_ptr<icu::Calendar> gregorianIn(std::unique_ptr<icu::TimeZone> zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    if (U_FAILURE(status))
        return nullptr;
    configure(*calendar);
    return calendar;
}

void setComponents(icu::Calendar& calendar, const DateComponents& c)
{
    calendar.clear();
    calendar.set(UCAL_ERA, c.era == 0 ? 0 : 1);
    calendar.set(c.year, c.month - 1, c.day, c.hour, c.minute, c.second);
    calendar.set(UCAL_MILLISECOND, 0);
}

// "Europe/Berlin" from ".../zoneinfo/Europe/Berlin", following links one step at a time: the
// name is in the first path under a zoneinfo folder, and resolving the whole chain at once would
// land on whatever file the zone database shares between aliases. Empty when no step names one.
std::string zoneNameFromPath(std::filesystem::path path)
{
    for (int hop = 0; hop < 8; ++hop) {
        const std::string text = path.lexically_normal().string();
        if (const auto at = text.rfind("zoneinfo/"); at != std::string::npos) {
            std::string name = text.substr(at + 9);
            // The database's alternative trees hold the same zones under the same names.
            for (const char* tree : {"posix/", "right/"})
                if (name.rfind(tree, 0) == 0)
                    name.erase(0, std::char_traits<char>::length(tree));
            return name;
        }
        std::error_code error;
        const auto target = std::filesystem::read_symlink(path, error);
        if (error)
            return {};
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

// ---- POSIX TZ rules ("CET-1CEST,M3.5.0,M10.5.0/3") ----

struct RuleReader
{
    std::string_view rest;

    bool take(char c)
    {
        if (rest.empty() || rest.front() != c)
            return false;
        rest.remove_prefix(1);
        return true;
    }
    std::optional<int> number()
    {
        int value = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 4)
            value = value * 10 + (rest[digits++] - '0');
        if (digits == 0)
            return std::nullopt;
        rest.remove_prefix(digits);
        return value;
    }
    // A zone abbreviation: three or more letters, or anything quoted in angle brackets.
    bool name()
    {
        if (take('<')) {
            const auto end = rest.find('>');
            if (end == std::string_view::npos || end < 3)
                return false;
            rest.remove_prefix(end + 1);
            return true;
        }
        std::size_t length = 0;
        while (length < rest.size() && ((rest[length] >= 'A' && rest[length] <= 'Z') || (rest[length] >= 'a' && rest[length] <= 'z')))
            ++length;
        if (length < 3)
            return false;
        rest.remove_prefix(length);
        return true;
    }
    // [+|-]hh[:mm[:ss]] in milliseconds.
    std::optional<int> time()
    {
        const int sign = take('-') ? -1 : (take('+'), 1);
        const auto hours = number();
        if (!hours || *hours > 167)
            return std::nullopt;
        int ms = *hours * 3600000;
        for (const int unit : {60000, 1000}) {
            if (!take(':'))
                break;
            const auto part = number();
            if (!part || *part > 59)
                return std::nullopt;
            ms += *part * unit;
        }
        return sign * ms;
    }
    // Mm.w.d[/time]: month, week (5 = last) and weekday (0 = Sunday), as ICU wants them.
    struct Transition
    {
        int month = 0;
        int week = 0;
        int weekday = 0;
        int timeMs = 7200000;
    };
    std::optional<Transition> transition()
    {
        Transition t;
        if (!take('M'))
            return std::nullopt; // day-of-year forms are not used by any zone in practice
        const int month = number().value_or(0);
        const int week = take('.') ? number().value_or(0) : 0;
        const int weekday = take('.') ? number().value_or(7) : 7;
        if (month < 1 || month > 12 || week < 1 || week > 5 || weekday > 6)
            return std::nullopt;
        t.month = month - 1;
        t.week = week == 5 ? -1 : week;
        t.weekday = weekday + 1;
        if (take('/')) {
            const auto time = this->time();
            if (!time)
                return std::nullopt;
            t.timeMs = *time;
        }
        return t;
    }
};

std::unique_ptr<icu::TimeZone> zoneFromPosixRule(std::string_view rule)
{
    RuleReader reader {rule};
    if (!reader.name())
        return nullptr;
    const auto westOffset = reader.time();
    if (!westOffset)
        return nullptr;
    // POSIX counts hours west of Greenwich: "CET-1" is one hour ahead of UTC.
    const int rawOffset = -*westOffset;
    const auto id = icu::UnicodeString::fromUTF8(icu::StringPiece(rule.data(), static_cast<int32_t>(rule.size())));
    if (reader.rest.empty())
        return std::make_unique<icu::SimpleTimeZone>(rawOffset, id);
    if (!reader.name())
        return nullptr;
    int savings = 3600000;
    if (!reader.rest.empty() && reader.rest.front() != ',') {
        const auto dstWest = reader.time();
        if (!dstWest)
            return nullptr;
        savings = -*dstWest - rawOffset;
    }
    if (!reader.take(','))
        return nullptr; // a summer zone without its rule: glibc's guess is no better than ICU's
    const auto start = reader.transition();
    const auto end = reader.take(',') ? reader.transition() : std::nullopt;
    if (!start || !end || !reader.rest.empty() || savings <= 0)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto zone = std::make_unique<icu::SimpleTimeZone>(
        rawOffset, id, static_cast<int8_t>(start->month), static_cast<int8_t>(start->week),
        static_cast<int8_t>(start->weekday), start->timeMs, icu::SimpleTimeZone::WALL_TIME,
        static_cast<int8_t>(end->month), static_cast<int8_t>(end->week), static_cast<int8_t>(end->weekday), end->timeMs,
        icu::SimpleTimeZone::WALL_TIME, savings, status);
    if (U_FAILURE(status))
        return nullptr;
    return zone;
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
    auto calendar = gregorianIn(std::move(zone));
    if (!calendar)
        return std::nullopt;
    return Calendar(std::move(calendar));
}

Calendar Calendar::hostTimeZone()
{
    if (auto calendar = fromHostSetting(std::getenv("TZ"), "/etc/localtime"))
        return std::move(*calendar);
    // ICU's own guess keeps a fixed offset where it finds no name, but that beats no zone at all.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar =
        std::make_unique<icu::GregorianCalendar>(icu::TimeZone::detectHostTimeZone(), status);
    if (U_FAILURE(status))
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
    configure(*calendar);
    return Calendar(std::move(calendar));
}

std::optional<Calendar> Calendar::fromHostSetting(const char* tzVariable, const std::filesystem::path& localtimeLink)
{
    if (!tzVariable)
        return inTimeZone(zoneNameFromPath(localtimeLink));
    std::string_view value(tzVariable);
    if (value.empty())
        return inTimeZone("UTC");
    if (value.front() == ':')
        value.remove_prefix(1);
    if (!value.empty() && value.front() == '/')
        return inTimeZone(zoneNameFromPath(std::filesystem::path(value)));
    if (auto named = inTimeZone(value))
        return named;
    auto zone = zoneFromPosixRule(value);
    auto calendar = zone ? gregorianIn(std::move(zone)) : nullptr;
    if (!calendar)
        return std::nullopt;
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
