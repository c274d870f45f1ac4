/*
 * Appends timed samples and checks what a history keeps: how many, for how long, and which
 * extremes it remembers. Sample times are offsets from one fixed instant, so the outcome does not
 * depend on the real clock. The later tests query the kept samples by count, by start time and as
 * a time-weighted share.
 */
#include "app/hardware/History.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

const WallTime t0 = WallTime(std::chrono::seconds(1'800'000'000));

TEST(HistoryTest, CapacityOnlyGrowsAndIsBoundedAt3600)
{
    History h;
    EXPECT_EQ(h.capacity, 900u);
    h.append(1, t0, 3600);
    h.append(2, t0 + 1s, 180);
    EXPECT_EQ(h.capacity, 3600u);
    h.append(3, t0 + 2s, 10000);
    EXPECT_EQ(h.capacity, 3600u);
}

TEST(HistoryTest, TrimsByCountAndByAgeButRemembersExtremes)
{
    History h;
    h.append(1000, t0);
    for (int i = 1; i < 900; ++i) {
        h.append(i, t0 + std::chrono::seconds(i));
    }
    ASSERT_EQ(h.samples.size(), 900u);
    h.append(5, t0 + 900s);
    ASSERT_EQ(h.samples.size(), 900u) << "the 901st append drops exactly the oldest";
    EXPECT_EQ(h.samples.front().value, 1);
    EXPECT_EQ(h.high, 1000) << "the trimmed maximum is still the high";

    History aged;
    // When 9 arrives the others are 1811 s and 1801 s old, so both go, yet the low stays 7.
    aged.append(7, t0);
    aged.append(8, t0 + 10s);
    aged.append(9, t0 + 1811s);
    EXPECT_EQ(aged.samples.size(), 1u) << "samples older than 1800 s go, however few";
    History edge;
    edge.append(7, t0);
    edge.append(8, t0 + 1800s);
    EXPECT_EQ(edge.samples.size(), 2u) << "exactly 1800 s older stays";
    EXPECT_EQ(aged.low, 7);
}

TEST(HistoryTest, SinceAndRecentValues)
{
    History h;
    h.append(1, t0);
    h.append(2, t0 + 1s);
    h.append(3, t0 + 2s);
    EXPECT_EQ(h.recentValues(5), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(h.recentValues(2), (std::vector<double>{2, 3}));
    EXPECT_TRUE(h.recentValues(0).empty());
    // The start time is inclusive: the samples at 1 s and 2 s both count.
    EXPECT_EQ(h.since(t0 + 1s).size(), 2u);
    EXPECT_FALSE(h.timeFraction(t0 + 3s, [](double) { return true; }));
}

TEST(HistoryTest, WeightedMeanCapsGapsAndFallsBackToThePlainMean)
{
    const auto isZero = [](double v) { return v == 0 ? 1.0 : 0.0; };
    // Neither the plain mean, 2/3, nor the bare gaps, 10 s of 40 s or 0.25, gives this result.
    EXPECT_DOUBLE_EQ(*History::weightedMean({{t0, 0}, {t0 + 10s, 1}, {t0 + 40s, 0}}, isZero), 0.625);
    // No time passes between these samples, so the plain mean (1 + 0) / 2 applies.
    EXPECT_DOUBLE_EQ(*History::weightedMean({{t0, 0}, {t0, 1}}, isZero), 0.5);
    EXPECT_DOUBLE_EQ(*History::weightedMean({{t0, 0}}, isZero), 1.0);
    EXPECT_FALSE(History::weightedMean({}, isZero));

    History h;
    h.append(0, t0);
    h.append(1, t0 + 10s);
    h.append(0, t0 + 40s);
    EXPECT_DOUBLE_EQ(*h.timeFraction(t0, [](double v) { return v == 0; }), 0.625);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
