/*
 * Exercises three queues: a manual one whose timers run on virtual time, a serial one that runs
 * tasks on another thread, and an event loop that serves posts and timers until told to quit. The
 * manual queue also stands in as the main queue for the serial test, where worker tasks post their
 * results back to it and runUntil carries them out.
 */
#include "fakes/ManualMainQueue.h"
#include "platform/runtime/EventLoopMainQueue.h"
#include "platform/runtime/SerialQueue.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

TEST(ManualMainQueueTest, TimersFireInDueOrderOnVirtualTime)
{
    ManualMainQueue queue;
    std::vector<std::string> fired;
    const auto start = queue.clock().monotonicNow();
    queue.postAfter(3s, [&] { fired.push_back("once@3"); });
    // The label is the virtual time since the start in whole seconds. Within the 5 seconds
    // advanced the timer fires at 2 and 4, with the single shot at 3 between them; the next tick
    // would be due at 6.
    const TimerId tick = queue.scheduleRepeating(2s, [&] {
        fired.push_back("tick@" + std::to_string((queue.clock().monotonicNow() - start) / 1s));
    });
    const TimerId cancelled = queue.postAfter(1s, [&] { fired.push_back("cancelled"); });
    queue.cancel(cancelled);

    queue.advanceBy(5s);
    EXPECT_EQ(fired, (std::vector<std::string> {"tick@2", "once@3", "tick@4"}));
    queue.cancel(tick);
    queue.advanceBy(10s);
    EXPECT_EQ(fired.size(), 3u);
    // The clock moves on by 5 and then 10 seconds even though no timer is left to fire.
    EXPECT_EQ(queue.clock().monotonicNow() - start, 15s);
}

TEST(ManualMainQueueTest, WallClockMovesAloneDuringSuspend)
{
    ManualMainQueue queue;
    const auto mono = queue.clock().monotonicNow();
    const auto wall = queue.clock().wallNow();
    queue.clock().advanceWallClock(1h);
    EXPECT_EQ(queue.clock().monotonicNow(), mono);
    EXPECT_EQ(queue.clock().wallNow() - wall, 1h);
}

TEST(SerialQueueTest, RunsInOrderOffTheCallerAndHopsBack)
{
    ManualMainQueue main;
    SerialQueue queue("com.pellam.corvane.test");
    std::vector<int> order;
    std::atomic<bool> ranOnCaller {false};
    for (int i = 0; i < 5; ++i) {
        // The index is copied because the task may run after the loop has moved on. The flag is
        // atomic because it is set on the worker thread.
        queue.async([&, i] {
            ranOnCaller = ranOnCaller || !queue.isCurrent();
            main.post([&order, i] { order.push_back(i); });
        });
    }
    queue.async([] { throw std::runtime_error("a failing task does not stop the queue"); });
    bool after = false;
    queue.async([&] { main.post([&] { after = true; }); });
    // The flag is posted after the five numbers, so once it is set they have been handled too. The
    // task that throws lies between them and must not keep it from arriving.
    ASSERT_TRUE(main.runUntil([&] { return after; }));
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2, 3, 4}));
    EXPECT_FALSE(ranOnCaller);
}

TEST(EventLoopMainQueueTest, ServesPostsFromOtherThreadsUntilQuit)
{
    EventLoopMainQueue queue;
    int ticks = 0;
    queue.scheduleRepeating(1ms, [&] {
        if (++ticks >= 3)
            queue.quit();
    });
    std::thread other([&] { queue.post([&] { ++ticks; }); });
    queue.run();
    other.join();
    // The posted increment may come before or after the timer reaches its limit, so the total is
    // not exact.
    EXPECT_GE(ticks, 3);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
