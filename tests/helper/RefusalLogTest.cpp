#include "helper/RefusalLog.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// Any local user can connect at will, so the log takes a burst and then one line a second; the
// next line written says how many it left out.
TEST(RefusalLogTest, OneLinePerRefusalWithinItsRate)
{
    std::vector<std::string> lines;
    auto now = std::chrono::steady_clock::time_point {};
    RefusalLog log([&](std::string_view line) { lines.emplace_back(line); }, [&] { return now; }, 2, 1s);
    for (int i = 0; i < 5; ++i)
        log.refused(100 + i, 65534, "The process is being traced.");
    EXPECT_EQ(lines, (std::vector<std::string> {"Refused client pid 100 uid 65534: The process is being traced.",
                                                "Refused client pid 101 uid 65534: The process is being traced."}));
    now += 500ms;
    log.refused(105, 1000, "no usable client requirement");
    EXPECT_EQ(lines.size(), 2U);
    now += 500ms;
    log.refused(106, 1000, "no usable client requirement");
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines.back(), "Refused client pid 106 uid 1000: no usable client requirement (4 earlier refusals not logged)");
    now += 1s;
    log.refused(107, 0, "x");
    EXPECT_EQ(lines.back(), "Refused client pid 107 uid 0: x");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
