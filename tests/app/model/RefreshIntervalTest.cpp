#include "app/model/RefreshInterval.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(RefreshIntervalTest, PicksTheNearestOptionAndKeepsTheSmallerOnATie)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double given;
        double expected;
    } cases[] = {
        {std::nan(""), 2}, {infinity, 2}, {-infinity, 2}, {-3, 0.5}, {0.75, 0.5}, {1.5, 1},
        {2.5, 2},          {4, 3},        {7.5, 5},       {7.6, 10}, {100, 10},   {3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(RefreshInterval::sensorOption(c.given), c.expected);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
