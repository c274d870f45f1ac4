/*
 * Checks the read-only queries over recorded history: series, interval statistics, chart segments,
 * recent values and diagnostic counts. The constructor starts a controller, and readingAfter()
 * then adds samples at known virtual times. Most tests call clearHistory() first, because the
 * reading taken at start would otherwise be part of the series.
 */
#include <chrono>
#include <limits>

#include <gtest/gtest.h>

#include "app/shell/HistoryStore.h"
#include "fakes/ControllerFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// Readings at chosen virtual times, each with "cpu.avg" at the given value.
class FanControllerQueriesTest : public testing::Test
{
protected:
    FanControllerQueriesTest() { controller = &fixture.start(); }

    // Setting the interval to the length of the tick makes each call yield one reading. The value
    // must be in place before the tick that polls it.
    void readingAfter(double seconds, double value)
    {
        fixture.poller.reading.sensors[0].value = value;
        fixture.controller->setUpdateInterval(seconds);
        fixture.tick(seconds);
    }

    ControllerFixture fixture;
    // Borrowed from the fixture, which holds the controller; the constructor sets it before a test
    // body runs.
    FanController* controller = nullptr;
};

TEST_F(FanControllerQueriesTest, UnknownSeriesIsEmptyWithRoomForHalfAnHour)
{
    const auto series = controller->history("nothing");
    EXPECT_TRUE(series.samples.empty());
    // 900 samples at the 2 s interval make 1800 s. The infinities below are starting values for a
    // running minimum and maximum, so any real sample replaces them.
    EXPECT_EQ(series.capacity, 900u);
    EXPECT_EQ(series.low, std::numeric_limits<double>::infinity());
    EXPECT_EQ(controller->peakValue("nothing"), -std::numeric_limits<double>::infinity());
}

TEST_F(FanControllerQueriesTest, IntervalStatsWeighEachSampleByTheGapAfterIt)
{
    controller->clearHistory();
    readingAfter(1, 10);
    readingAfter(5, 20);
    readingAfter(10, 30); // samples at 0, 5 and 15 s
    const auto stats = controller->intervalStats("cpu.avg", 600);
    EXPECT_EQ(stats.min, 10);
    EXPECT_EQ(stats.max, 30);
    EXPECT_EQ(stats.latest, 30);
    // The value 10 held for 5 s and 20 for 10 s: 250 / 15 = 16.67. The last sample has no gap
    // after it and adds no weight.
    EXPECT_NEAR(*stats.average, (10 * 5 + 20 * 10) / 15.0, 1e-9);
    EXPECT_EQ(controller->peakValue("cpu.avg"), 50) << "the session peak includes the first reading";
}

TEST_F(FanControllerQueriesTest, ChartSegmentsSplitAtGapsAndCapThePoints)
{
    controller->clearHistory();
    readingAfter(2, 40);
    readingAfter(2, 41);
    fixture.main.clock().advanceWallClock(31s); // the next sample comes 33 s later: a new segment
    readingAfter(2, 42);
    const auto since = fixture.main.clock().wallNow() - 1h;
    auto segments = controller->chartSegments("cpu.avg", since, 600);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].size(), 2u);
    EXPECT_EQ(segments[1].size(), 1u);

    // 400 samples 2 s apart become 300 points, first and last kept.
    controller->clearHistory();
    for (int i = 0; i < 400; ++i)
        readingAfter(2, i % 2 ? 60 : 40);
    segments = controller->chartSegments("cpu.avg", since, 1800);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].size(), 300u);
    // 400 samples fit within the capacity of 900, so front() is still the first reading since the
    // clear.
    const auto all = controller->history("cpu.avg").samples;
    EXPECT_EQ(segments[0].front(), all.front());
    EXPECT_EQ(segments[0].back(), all.back());
    std::size_t stored = 0;
    // One second past 1800 switches the source. The 400 samples span 798 s, a little over 13
    // minutes, so they touch at most 15 one-minute buckets.
    for (const auto& segment : controller->chartSegments("cpu.avg", since, 1801))
        stored += segment.size();
    EXPECT_LE(stored, 15u) << "long ranges come from the store's one-minute buckets";
}

TEST_F(FanControllerQueriesTest, RecentValuesAreTheSeriesTailOldestFirst)
{
    controller->clearHistory();
    for (const double value : {40.0, 41.0, 42.0})
        readingAfter(2, value);
    const struct
    {
        const char* key;
        std::size_t limit;
        std::vector<double> values;
    } cases[] = {
        {"cpu.avg", 2, {41, 42}},
        {"cpu.avg", 10, {40, 41, 42}}, // a limit beyond the series gives all of it
        {"cpu.avg", 0, {}},
        {"nothing", 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.limit));
        EXPECT_EQ(controller->recentValues(c.key, c.limit), c.values);
    }
}

TEST_F(FanControllerQueriesTest, DiagnosticsKeepWholeNumbersApartFromFractions)
{
    controller->clearHistory();
    auto counts = controller->readOnlyDiagnosticCounts();
    EXPECT_EQ(counts.size(), 11u);
    // The comparison covers the type held as well as the number, so a double 0.0 would fail here.
    // Without samples the age is a whole 0.
    EXPECT_EQ(counts["seriesCount"], FanController::DiagnosticValue(std::int64_t{0}));
    EXPECT_EQ(counts["maxSeriesSamples"], FanController::DiagnosticValue(std::int64_t{0}));
    EXPECT_EQ(counts["oldestSampleAge"], FanController::DiagnosticValue(std::int64_t{0}));
    EXPECT_EQ(counts["historyHardLimit"], FanController::DiagnosticValue(std::int64_t{3600}));
    EXPECT_EQ(counts["sensorInterval"], FanController::DiagnosticValue(2.0));

    readingAfter(2, 50);
    counts = controller->readOnlyDiagnosticCounts();
    // Once a sample exists the age is held as a double, so the type is checked and not the value.
    EXPECT_TRUE(std::holds_alternative<double>(counts["oldestSampleAge"]));
    EXPECT_EQ(counts["liveDisplayVisible"], FanController::DiagnosticValue(false));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
