/*
 * Checks the text shown for memory sizes and durations, with cases placed on both sides of each
 * unit change and at the extremes of the input types.
 */
#include "app/dashboard/DisplayFormat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(DisplayFormatTest, ProcessMemoryInBinaryUnits)
{
    // The unit is chosen from the bytes before rounding, so one byte below 1 GB stays in MB. The
    // largest value is about 2^64 bytes; divided by 2^30 that is 2^34, or 17179869184.
    const struct
    {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 MB"},
        {1, "< 1 MB"},
        {1048575, "< 1 MB"},
        {1048576, "1 MB"},
        {1073741823, "1024 MB"}, // just under 1024 MB: only the format rounds it up
        {1073741824, "1.0 GB"},
        {1610612736, "1.5 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "17179869184.0 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatProcessMemory(c.bytes), c.text);
    }
}

TEST(DisplayFormatTest, DurationInMinutesAndHours)
{
    // Hours start at 3600 seconds and never turn into days: 90000 gives 25 h. Negative durations
    // stay in minutes, and values that are not finite or are far too large give a dash.
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 min"},
        {59, "0 min"},
        {60, "1 min"},
        {3599, "59 min"},
        {3600, "1 h 0 min"},
        {3660, "1 h 1 min"},
        {90000, "25 h 0 min"},
        {-90, "-1 min"}, // truncation toward zero
        {-7200, "-120 min"},
        {std::nan(""), "—"},
        {std::numeric_limits<double>::infinity(), "—"},
        {-std::numeric_limits<double>::infinity(), "—"},
        {1e300, "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatDuration(c.seconds), c.text);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
