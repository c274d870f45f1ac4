/*
 * Checks a small history chart in two halves: the pure function that turns values into points, and
 * the widget that copies recent readings while it is on screen. The fixture supplies readings by
 * hand, so the tests decide when history grows. The widget's copy is compared before showing,
 * while visible, while hidden and after showing again.
 */
#include "ui/common/HistorySparkline.h"

#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(HistorySparklineTest, PointsCentreFlatDataInTheMinimumSpan)
{
    // The span is the larger of the data's own and the minimum, centred on the data, with y
    // growing downwards. For 20 and 21 with a minimum of 20 it runs from 10.5 to 30.5, so 20 lies
    // 0.475 of the way up, at y 21. Values that are not finite are dropped before x is spread over
    // the width.
    const struct
    {
        const char* what;
        std::vector<double> values;
        double minSpan;
        std::vector<SparklinePoint> points; // in a 100 × 40 box
    } cases[] = {
        {"one value draws nothing", {5}, 4, {}},
        {"flat: a line at mid-height", {5, 5}, 4, {{0, 20}, {100, 20}}},
        {"the data's own span wins", {0, 10}, 4, {{0, 40}, {100, 0}}},
        {"a small change stays near the middle", {20, 21}, 20, {{0, 0.525 * 40}, {100, 0.475 * 40}}},
        {"no span at all draws nothing", {3, 3}, 0, {}},
        {"a value that is not a number is skipped", {std::nan(""), 0, 10}, 4, {{0, 40}, {100, 0}}},
        {"so is an infinite one", {0, std::numeric_limits<double>::infinity(), 10}, 4, {{0, 40}, {100, 0}}},
        {"one finite value left draws nothing", {std::nan(""), 5}, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto points = sparklinePoints(c.values, c.minSpan, 100, 40);
        // A wrong count ends the test here, before the loop indexes both lists.
        ASSERT_EQ(points.size(), c.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.points[i].x, 1e-9);
            EXPECT_NEAR(points[i].y, c.points[i].y, 1e-9);
        }
    }
}

TEST(HistorySparklineTest, CopiesTheTailOnTheBeatOnlyAfterANewReading)
{
    TestFixtureController fixture(true);
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    fixture.controller->setLiveDisplay(1, true);
    // Readings every 10 s and a beat every 0.5 s: a reading is always followed by beats.
    fixture.controller->setUpdateInterval(10);
    fixture.controller->setChartRefreshInterval(0.5);
    // Three readings against a tail of two: the oldest, 2000, must not appear in the chart.
    for (const double rpm : {2000.0, 2100.0, 2200.0}) {
        fixture.poller.reading.fans[0].currentRPM = rpm;
        fixture.nextReading();
    }
    QWidget window;
    auto* sparkline = new HistorySparkline(bridge, "fan.0", 2, 400, 20, &window);
    EXPECT_TRUE(sparkline->values().empty()) << "nothing before its window is on screen";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fixture.settle();
    EXPECT_EQ(sparkline->values(), (std::vector<double> {2100, 2200})) << "at once when shown, the last two";

    fixture.poller.reading.fans[0].currentRPM = 2300;
    fixture.nextReading();
    EXPECT_EQ(sparkline->values(), (std::vector<double> {2200, 2300}));

    window.hide();
    // Lets Qt deliver the hide before the next reading comes, so that the widget has stopped
    // listening.
    QTest::qWait(0);
    fixture.settle();
    fixture.poller.reading.fans[0].currentRPM = 2400;
    // The controller still records 2400 while the chart is hidden, which is why it appears as soon
    // as the window is shown again.
    fixture.nextReading();
    EXPECT_EQ(sparkline->values(), (std::vector<double> {2200, 2300})) << "hidden: no refresh";
    EXPECT_FALSE(sparkline->ticker()->isRunning());

    auto* unknown = new HistorySparkline(bridge, "fan.9", 120, 400, 20, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fixture.settle();
    EXPECT_EQ(sparkline->values(), (std::vector<double> {2300, 2400})) << "shown again: refreshed at once";
    EXPECT_TRUE(unknown->values().empty()) << "an unknown series is empty, not an error";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
