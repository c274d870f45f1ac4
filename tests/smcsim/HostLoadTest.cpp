#include "smcsim/HostLoad.h"

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"

namespace tavelin {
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

TEST(HostLoadTest, LoadIsTheBusyShareSinceThePreviousSample)
{
    TempFolder root;
    root.write("proc/stat", "cpu  100 0 100 800 0 0 0 0\n");
    HostLoad load(root.path().string());
    EXPECT_EQ(load.sample(), 0.0);
    root.write("proc/stat", "cpu  175 0 100 825 0 0 0 0\n");
    EXPECT_DOUBLE_EQ(load.sample(), 0.75);
    root.write("proc/stat", "garbage\n");
    EXPECT_EQ(load.sample(), 0.0);
    EXPECT_EQ(HostLoad("/nonexistent").sample(), 0.0);
}

} // namespace
} // namespace tavelin
