#include "desktop/AlignedTicker.h"

#include "fakes/ManualMainQueue.h"

#include <QTest>
#include <QWidget>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

double referenceSeconds(WallTime time)
{
    return Seconds(time - wallTimeFromReferenceSeconds(0)).count();
}

TEST(AlignedTickerTest, WaitsForTheNextWholeMultipleAtLeastFivePercentAway)
{
    const struct
    {
        double now; // seconds since 2001-01-01 UTC
        double interval;
        double delay;
    } cases[] = {
        {1000.5, 2, 1.5},
        {1001.95, 2, 2.05}, // 0.05 s left is under 5 % of 2 s: the boundary after next
        {1001.9, 2, 0.1},   // exactly 5 %: kept
        {1000, 2, 2},       // on a boundary: the next one
        {-0.5, 2, 0.5},     // before the reference date the remainder is made non-negative
        {7.2, 10, 2.8},
        {1000.5, 0.7, 0.5}, // 0.7 s does not divide the Unix epoch's offset: counted from 2001 it waits 0.5 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.now) + " every " + std::to_string(c.interval));
        EXPECT_NEAR(AlignedTicker::delayToNextTick(wallTimeFromReferenceSeconds(c.now), c.interval).count(), c.delay,
                    1e-6);
    }
    EXPECT_EQ(AlignedTicker::clampedInterval(0.1), 0.5);
    EXPECT_EQ(AlignedTicker::clampedInterval(60), 10);
    EXPECT_EQ(AlignedTicker::clampedInterval(NAN), 2);
    EXPECT_EQ(AlignedTicker::clampedInterval(INFINITY), 2);
    EXPECT_EQ(AlignedTicker::clampedInterval(3), 3);
}

// A window on virtual time: its ticker's timers and visibility reports run only when the test says.
struct TickingWindow
{
    ManualMainQueue queue;
    QWidget window;
    std::vector<double> ticks; // wall seconds since the reference date
    AlignedTicker* ticker;

    TickingWindow()
        : ticker(new AlignedTicker(&window, queue, queue.clock(),
                                   [this] { ticks.push_back(referenceSeconds(queue.clock().wallNow())); }))
    {
        queue.clock().setWallNow(wallTimeFromReferenceSeconds(5000.3));
        window.resize(200, 100);
    }
    void show()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        queue.runUntilIdle();
    }
    void hide()
    {
        window.hide();
        QTest::qWait(0);
        queue.runUntilIdle();
    }
};

TEST(AlignedTickerTest, TicksOnWallClockBoundariesOnlyWhileItsWindowIsOnScreen)
{
    TickingWindow w;
    w.queue.advanceBy(10s);
    EXPECT_TRUE(w.ticks.empty()) << "a window never shown runs no timer";

    w.show();
    ASSERT_EQ(w.ticks.size(), 1u) << "at once when shown";
    w.queue.advanceBy(5s);
    ASSERT_EQ(w.ticks.size(), 3u); // at once, then 5002 and 5004
    for (std::size_t i = 1; i < w.ticks.size(); ++i)
        EXPECT_NEAR(std::remainder(w.ticks[i], 2.0), 0, 1e-6) << "tick " << i << " at " << w.ticks[i];

    w.hide();
    EXPECT_FALSE(w.ticker->isRunning());
    const auto whileShown = w.ticks.size();
    w.queue.advanceBy(30s);
    EXPECT_EQ(w.ticks.size(), whileShown) << "a hidden window runs no view timer";

    w.show();
    EXPECT_EQ(w.ticks.size(), whileShown + 1) << "fires at once when shown again";
    auto before = w.ticks.size();
    w.ticker->setInterval(60); // clamped to 10 s: starts over on the 10-second grid
    EXPECT_EQ(w.ticker->interval(), 10);
    EXPECT_EQ(w.ticks.size(), before + 1) << "a new beat ticks at once";
    before = w.ticks.size();
    w.queue.advanceBy(25s);
    ASSERT_GE(w.ticks.size(), before + 2);
    for (std::size_t i = before; i < w.ticks.size(); ++i)
        EXPECT_NEAR(std::remainder(w.ticks[i], 10.0), 0, 1e-6) << w.ticks[i];
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
