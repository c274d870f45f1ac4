/*
 * Checks how a time label is chosen from the width of the window, the locale's clock and the time
 * zone, using one fixed instant so that the results do not depend on when or where the tests run.
 */
#include <limits>

#include <gtest/gtest.h>

#include "ui/chart/ChartPainting.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(ChartTimeFormatterTest, WeekdayAndHourBeyondTwelveHours)
{
    // 2026-12-17 (a Thursday) 15:05:30 UTC.
    constexpr double at = 1797508800 + 3 * 3600 + 5 * 60 + 30;
    struct Case
    {
        const char* name;
        QLocale locale;
        QTimeZone zone;
        // Window width in seconds: 43200 still gives hour and minute, 86400 switches to weekday
        // and hour.
        double range;
        QString label;
    };
    const Case cases[] = {
        {"12 hours: hour and minute", QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc(), 43200,
         "3:05 PM"},
        {"a day: weekday and hour", QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc(), 86400,
         "Thu 3 PM"},
        {"24-hour locale", QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc(), 86400, "Do. 15"},
        {"24-hour locale, short window", QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc(), 300, "15:05"},
        {"the zone moves the hour and the day", QLocale(QLocale::English, QLocale::UnitedStates),
         QTimeZone(QByteArray("Pacific/Kiritimati")), 86400, "Fri 5 AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartTimeFormatter formatter(c.locale, c.zone);
        EXPECT_EQ(formatter.label(at, c.range).toStdString(), c.label.toStdString());
    }
    const ChartTimeFormatter kiritimati(QLocale(QLocale::English, QLocale::UnitedStates),
                                        QTimeZone(QByteArray("Pacific/Kiritimati")));
    // 14 hours ahead of UTC, so Thursday 15:05 is Friday 05:05 there, which is the "Fri 5 AM" of
    // the last case.
    EXPECT_EQ(kiritimati.utcOffsetSeconds(at), 14 * 3600);
    // A time that is not a number gets an empty label.
    EXPECT_EQ(kiritimati.label(std::numeric_limits<double>::quiet_NaN(), 300), QString());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
