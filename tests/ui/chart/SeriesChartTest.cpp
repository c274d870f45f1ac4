/*
 * Runs a real SeriesChart in a window against a controller with a simulated clock and poller, to
 * check when the chart takes a new snapshot and what it then plots. Tests feed readings through
 * ChartFixture, set a configuration, show the window and compare the snapshot's date with the
 * controller's last update. Time moves only when the queue is advanced, and settle() must follow
 * before the result is read.
 */
#include "ui/chart/SeriesChart.h"

#include "app/control/FanController.h"
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/dashboard/HistoryCardModel.h"

#include <QTest>
#include <QVBoxLayout>

#include <cmath>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

SeriesChartConfig fanChart()
{
    SeriesChartConfig config;
    config.series = {{"fan.0", "Example Fan", ChartTransform::identity()}};
    config.range = 300;
    config.yLabel = "rpm";
    config.scaling = ChartScaling::fromZero(1000);
    return config;
}

// Readings every 10 s, the chart's beat every 2 s.
struct ChartFixture
{
    // The order of these members matters: they are destroyed in reverse, so the window, which owns
    // the chart, goes before the bridge and the controller that the chart uses.
    TestFixtureController fixture {true};
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    QWidget window;
    SeriesChart* chart = new SeriesChart(bridge, &window);

    ChartFixture()
    {
        fixture.controller->setLiveDisplay(1, true);
        fixture.controller->setUpdateInterval(10);
        fixture.controller->setChartRefreshInterval(2);
        new QVBoxLayout(&window);
        window.layout()->addWidget(chart);
        window.resize(520, 200);
    }

    // Readings whose CPU and GPU temperatures wander, with a 5-minute stretch without readings
    // after `gapAfter` of them.
    void history(int readings, int gapAfter = -1)
    {
        for (int i = 0; i < readings; ++i) {
            // With the default of -1 this is never true and the history has no gap.
            if (i == gapAfter) {
                // While the poller holds its answer, 300 seconds pass without a reading; releasing
                // it lets the readings go on after the gap.
                fixture.poller.holding = true;
                fixture.queue.advanceBy(std::chrono::seconds(300));
                fixture.settle();
                fixture.poller.holding = false;
                fixture.poller.release();
                fixture.settle();
            }
            // Values depend only on the index i, so a test can work out the expected number for a
            // given reading.
            fixture.poller.reading.sensors[0].value = 52 + 6 * std::sin(i / 4.0);
            fixture.poller.reading.sensors[1].value = 44 + 4 * std::sin(i / 6.0 + 1);
            fixture.poller.reading.fans[0].currentRPM = 2400 + 300 * std::sin(i / 5.0);
            fixture.poller.reading.stats.systemPower = 14 + 9 * std::sin(i / 3.0);
            fixture.nextReading();
        }
    }

    void show()
    {
        window.show();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        fixture.settle();
    }
};

TEST(SeriesChartTest, RecomputesOnTheBeatAfterAReadingAndAtOnceForANewWindowOrWhenShown)
{
    ChartFixture f;
    f.history(3);
    f.chart->setConfig(fanChart());
    EXPECT_TRUE(f.chart->plotModel().empty) << "nothing before its window is on screen";
    f.show();
    EXPECT_EQ(f.chart->snapshot().date, f.fixture.controller->liveLastUpdate()) << "at once when shown";
    ASSERT_FALSE(f.chart->snapshot().points.empty());
    // The third reading has i = 2, so the fan is at 2400 + 300 * sin(0.4), about 2517 rpm.
    EXPECT_EQ(f.chart->snapshot().points.back().value, 2400 + 300 * std::sin(2 / 5.0));

    // A reading lands between beats: the chart waits for the next whole 2 s.
    f.fixture.poller.holding = true;
    f.fixture.nextReading();
    const double now = secondsSinceReferenceDate(f.fixture.queue.clock().wallNow());
    // Beats fall on even seconds of the reference clock. The clock is moved to 100 ms before a
    // beat: 0.5 s past the last one, that is 1.5 s to go and an advance of 1400 ms. If less than
    // 0.2 s is left, the beat after it is used, so that the advance cannot come out negative.
    const double toBeat = 2 - std::fmod(now, 2);
    f.fixture.queue.advanceBy(std::chrono::milliseconds(std::llround((toBeat < 0.2 ? toBeat + 2 : toBeat) * 1000 - 100)));
    f.fixture.poller.release();
    f.fixture.settle();
    const WallTime reading = f.fixture.controller->liveLastUpdate();
    EXPECT_NE(f.chart->snapshot().date, reading) << "not on the reading itself";
    // 200 ms from 100 ms before the beat ends 100 ms after it.
    f.fixture.queue.advanceBy(std::chrono::milliseconds(200));
    f.fixture.settle();
    EXPECT_EQ(f.chart->snapshot().date, reading) << "on the beat after it";

    // Beats without a reading keep the snapshot and the drawn plot.
    const ChartSnapshot before = f.chart->snapshot();
    // Painted once before counting, so that a rise in the count can only come from the beats that
    // follow.
    f.chart->grab();
    const int renders = f.chart->plotRenders();
    // Held so that no reading can arrive in these 4 seconds, which span two beats.
    f.fixture.poller.holding = true;
    f.fixture.queue.advanceBy(std::chrono::seconds(4));
    f.fixture.settle();
    f.chart->grab();
    EXPECT_EQ(f.chart->snapshot(), before);
    EXPECT_EQ(f.chart->plotRenders(), renders);
    f.fixture.poller.holding = false;
    f.fixture.poller.release();
    f.fixture.settle();

    SeriesChartConfig other = fanChart();
    other.series = {{"cpu.avg", "CPU", ChartTransform::temperature(TemperatureUnit::fahrenheit)}};
    f.chart->setConfig(other);
    ASSERT_FALSE(f.chart->snapshot().points.empty()) << "new series: recomputed at once";
    EXPECT_EQ(f.chart->snapshot().points.front().series, "CPU");
    // The reading added between the beats kept the values of i = 2, so the CPU is at about 54.88
    // °C, or 130.78 °F.
    EXPECT_NEAR(f.chart->snapshot().points.back().value, (52 + 6 * std::sin(2 / 4.0)) * 9 / 5 + 32, 1e-9);

    f.window.hide();
    // Lets pending events run before new readings arrive.
    QTest::qWait(0);
    f.history(2);
    EXPECT_NE(f.chart->snapshot().date, f.fixture.controller->liveLastUpdate()) << "hidden: no refresh";
    EXPECT_FALSE(f.chart->ticker()->isRunning());
    f.show();
    EXPECT_EQ(f.chart->snapshot().date, f.fixture.controller->liveLastUpdate()) << "shown again: at once";
}

TEST(SeriesChartTest, APicturedHistory)
{
    ChartFixture f;
    // 40 readings 10 s apart and the 300 s gap take about 700 s, so both sides of the gap fit in
    // the 900 s window.
    f.history(40, 15);
    HistoryInput input = historyInput(*f.fixture.controller);
    f.chart->setConfig(historyChartConfig(HistoryMetric::temperatures, 900, input));
    // Fixed locale and zone, so the labels in the pictures do not vary with the machine.
    f.chart->setTimeFormatter(ChartTimeFormatter(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()));
    f.show();
    const ChartPlotModel& plot = f.chart->plotModel();
    ASSERT_FALSE(plot.empty);
    std::vector<std::string> segments;
    for (const ChartLine& line : plot.lines)
        segments.push_back(line.segment);
    EXPECT_EQ(segments, (std::vector<std::string> {"cpu.avg#0", "cpu.avg#1", "gpu.avg#0", "gpu.avg#1"}));
    EXPECT_EQ(plot.lines[0].tint, plot.lines[1].tint);
    EXPECT_EQ(plot.legend.size(), 2u);
    writePictures(&f.window, "series-chart-gap");

    f.chart->setConfig(historyChartConfig(HistoryMetric::fans, 900, HistoryInput {}));
    EXPECT_TRUE(f.chart->plotModel().empty);
    writePictures(&f.window, "series-chart-empty");

    f.chart->setConfig(historyChartConfig(HistoryMetric::power, 900, input));
    EXPECT_FALSE(f.chart->plotModel().empty);
    writePictures(&f.window, "series-chart-power");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
