#include "smcsim/HostLoad.h"

#include <gtest/gtest.h>

#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(HostLoadTest, ParsesTheAggregateLineOnly)
{
    const auto ticks = HostLoad::parse("cpu  100 5 50 800 40 3 2 0 7 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->total, 1000u);
    EXPECT_EQ(ticks->busy, 160u); // user nice system irq softirq steal; idle and iowait are not busy
    for (const char* text :
         {"", "cpu0 1 2 3 4", "cpu  1 2 x 4", "cpu  1 2", "cpu  -1 2 3 4", "cpu  18446744073709551615 1 0 0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(HostLoad::parse(text));
    }
}

TEST(HostLoadTest, LoadIsTheBusyShareSinceThePreviousRead)
{
    using namespace std::chrono_literals;
    ManualMainQueue queue;
    TempFolder root;
    root.write("proc/stat", "cpu  100 0 100 800 0 0 0 0\n");
    HostLoad load(queue.clock(), root.path().string());
    EXPECT_EQ(load.sample(), 0.0);
    root.write("proc/stat", "cpu  175 0 100 825 0 0 0 0\n");
    queue.advanceBy(1s);
    EXPECT_DOUBLE_EQ(load.sample(), 0.75);
    root.write("proc/stat", "garbage\n");
    queue.advanceBy(1s);
    EXPECT_EQ(load.sample(), 0.0);
    EXPECT_EQ(HostLoad(queue.clock(), "/nonexistent").sample(), 0.0);
}

TEST(HostLoadTest, ReadsTheFileAtMostOnceASecond)
{
    using namespace std::chrono_literals;
    ManualMainQueue queue;
    TempFolder root;
    root.write("proc/stat", "cpu  100 0 100 800 0 0 0 0\n");
    HostLoad load(queue.clock(), root.path().string());
    load.sample();
    root.write("proc/stat", "cpu  200 0 100 900 0 0 0 0\n");
    queue.advanceBy(1s);
    EXPECT_DOUBLE_EQ(load.sample(), 0.5);
    root.write("proc/stat", "cpu  300 0 100 900 0 0 0 0\n");
    queue.advanceBy(999ms);
    EXPECT_DOUBLE_EQ(load.sample(), 0.5) << "within the second: the last figure, no read";
    queue.advanceBy(1ms);
    EXPECT_DOUBLE_EQ(load.sample(), 1.0);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
