/*
 * Runs the queue on the real Qt event loop and checks the order of posted tasks and timers,
 * cancelling, and that a throwing task does no harm.
 */
#include "desktop/QtMainQueue.h"

#include <thread>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(QtMainQueueTest, TasksRunLaterInOrderAndTimersByDueTime)
{
    QtMainQueue queue;
    std::vector<std::string> ran;
    // Timers far enough out that a busy machine still runs every posted task before the first one.
    queue.postAfter(std::chrono::milliseconds(400), [&] { ran.push_back("late"); });
    const TimerId cancelled = queue.postAfter(std::chrono::milliseconds(300), [&] { ran.push_back("cancelled"); });
    queue.postAfter(std::chrono::milliseconds(200), [&] { ran.push_back("soon"); });
    queue.post([&] {
        ran.push_back("first");
        // Goes behind what is already queued, so the thread's task runs before it.
        queue.post([&] { ran.push_back("posted from a task"); });
    });
    // Joining here finishes the thread's post before the event loop starts, which fixes its place
    // in the order.
    std::thread([&] { queue.post([&] { ran.push_back("from a thread"); }); }).join();
    queue.cancel(cancelled);
    EXPECT_TRUE(ran.empty()) << "nothing runs inside post()";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 5; }, 5000));
    EXPECT_EQ(ran, (std::vector<std::string> {"first", "from a thread", "posted from a task", "soon", "late"}));
}

TEST(QtMainQueueTest, RepeatingTimerUntilCancelledAndThrowingTaskIsContained)
{
    QtMainQueue queue;
    int ticks = 0;
    TimerId timer = 0;
    timer = queue.scheduleRepeating(std::chrono::milliseconds(5), [&] {
        // The timer cancels itself from its own callback; it would otherwise tick about 20 times
        // in the 100 milliseconds below.
        if (++ticks == 3)
            queue.cancel(timer);
    });
    queue.post([] { throw std::runtime_error("a failing task"); });
    QTest::qWait(100);
    EXPECT_EQ(ticks, 3);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
