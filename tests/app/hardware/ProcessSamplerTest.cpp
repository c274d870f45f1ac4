/*
 * Writes a small proc tree into a temporary folder and checks the processor share the sampler
 * derives from it. A sampler keeps the counters of one call as the baseline for the next, so a
 * test writes counters, calls sampleTop, writes higher counters and calls again with a later time.
 * The time is passed in as seconds, so no test has to wait. The last test takes no files: it
 * checks how a display name is chosen from a process identity, its raw name, the bundle names and
 * a running-app lookup.
 */
#include "app/hardware/ProcessSampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A fake /proc whose processes report utime in clock ticks (USER_HZ); start times are in ticks
// since the boot time written to proc/stat.
class ProcessSamplerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tick rate is asked of the system because the tests write counters as multiples of
        // it; one second of processor time is then hz ticks on whatever machine runs them.
        hz = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
        root.write("proc/stat", "cpu 1 1 1 1\nbtime 1700000000\n");
    }

    // Writes the stat line in the kernel's field order: user time is field 14, start time field 22
    // and resident pages field 24, here 10. The other fields are fillers that must stay, since the
    // values are found by position. Calling it again for the same pid replaces the counters, which
    // is how a test lets processor time pass.
    void process(int pid, const std::string& name, std::uint64_t userTicks, std::uint64_t startTicks = 500)
    {
        root.write("proc/" + std::to_string(pid) + "/stat",
                   std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(userTicks) +
                       " 0 0 0 20 0 1 0 " + std::to_string(startTicks) + " 0 10\n");
    }

    ProcessSampler sampler(std::optional<ProcessSampler::BundleNames> bundle = std::nullopt,
                           ProcessSampler::RunningAppLookup lookup = nullptr)
    {
        return ProcessSampler(root.path(), 999, std::move(bundle), std::move(lookup));
    }

    TempFolder root;
    std::uint64_t hz = 100;
};

TEST_F(ProcessSamplerTest, MeasuresShareBetweenTwoCallsBusiestFirst)
{
    auto s = sampler();
    process(10, "busy", 0);
    process(11, "idle", 0);
    process(12, "half", 0);
    EXPECT_TRUE(s.sampleTop(5, 100).empty()) << "the first call only records";

    process(10, "busy", 2 * hz);    // 2 s of processor time over 2 s
    process(11, "idle", hz / 1000); // rounds to nothing
    process(12, "half", hz);        // 1 s over 2 s
    const auto rows = s.sampleTop(5, 102);
    // Only two of the three processes get a row: one whose share comes to nothing is left out,
    // even though the limit of 5 has room for it.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 10);
    EXPECT_DOUBLE_EQ(rows[0].cpuPercent, 100);
    EXPECT_EQ(rows[1].name, "half");
    EXPECT_DOUBLE_EQ(rows[1].cpuPercent, 50);
    EXPECT_EQ(rows[1].residentBytes, 10u * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
    // Start ticks count from boot: at 100 ticks a second, 500 ticks are 5 s, giving 1700000005.
    EXPECT_EQ(rows[1].startSec, 1700000000u + 500 / hz);
}

TEST_F(ProcessSamplerTest, IntervalsOutsideTheWindowAndLimitZeroStillRecord)
{
    auto s = sampler();
    process(10, "busy", 0);
    s.sampleTop(5, 100);
    process(10, "busy", hz);
    // Only 0.05 s has passed. The call gives no rows but still stores its counters and time for
    // the next one.
    EXPECT_TRUE(s.sampleTop(5, 100.05).empty()) << "too close";
    process(10, "busy", 2 * hz);
    EXPECT_TRUE(s.sampleTop(5, 131.05).empty()) << "31 s later";
    process(10, "busy", 3 * hz);
    EXPECT_TRUE(s.sampleTop(0, 132.05).empty());
    process(10, "busy", 4 * hz);
    // One second and hz ticks since the call at 132.05 give 100 percent. Measured from the first
    // call the interval would be 33.05 s, longer than the 31 s already refused, and there would be
    // no row.
    const auto rows = s.sampleTop(5, 133.05);
    ASSERT_EQ(rows.size(), 1u) << "each call replaced the baseline";
    EXPECT_NEAR(rows[0].cpuPercent, 100, 1e-6);

    s.reset();
    process(10, "busy", 5 * hz);
    EXPECT_TRUE(s.sampleTop(5, 134.05).empty()) << "after a reset the next call only records";
}

TEST_F(ProcessSamplerTest, ReusedIdsAndBackwardCountersGiveNoRow)
{
    auto s = sampler();
    process(10, "old", 100);
    process(11, "steady", 100);
    s.sampleTop(5, 100);
    // A process is matched by id and start time together. Without the start time, the 100 extra
    // ticks would be charged to a process that never used them.
    process(10, "new", 200, 900); // same id, later start
    // The counter falls from 100 to 50. Taken as an unsigned difference that would wrap to an
    // enormous share, so the process is skipped.
    process(11, "steady", 50);
    EXPECT_TRUE(s.sampleTop(5, 102).empty());
}

TEST_F(ProcessSamplerTest, EmptyProcessListKeepsTheBaseline)
{
    auto s = sampler();
    process(10, "busy", 0);
    s.sampleTop(5, 100);
    // With its only process folder renamed, the proc tree lists no processes, as if a read had
    // failed for a moment.
    std::filesystem::rename(root / "proc/10", root / "proc/gone");
    EXPECT_TRUE(s.sampleTop(5, 101).empty());
    std::filesystem::rename(root / "proc/gone", root / "proc/10");
    process(10, "busy", hz);
    // The row is measured against the call at 100. Had the empty call at 101 replaced the
    // baseline, process 10 would have no earlier counters and give no row.
    ASSERT_EQ(s.sampleTop(5, 102).size(), 1u);
}

TEST_F(ProcessSamplerTest, NamesFallBackAndTruncatedNamesAreCompleted)
{
    auto s = sampler();
    process(10, "", 0);
    process(11, "gnome-text-edit", 0); // the kernel's 15-byte cut
    // Spaces and brackets inside the name mean that the first closing bracket does not end it; the
    // later fields are found only if the last one is used.
    process(12, "a (b) c", 0);
    // The explicit length of 27 keeps the terminating zero byte that ends an argument in cmdline;
    // without it the string would stop before that byte.
    root.write("proc/11/cmdline", std::string("/usr/bin/gnome-text-editor\0", 27));
    s.sampleTop(5, 100);
    process(10, "", hz);
    process(11, "gnome-text-edit", hz);
    process(12, "a (b) c", hz);
    // All three used the same time, so a set is compared and no order among equals is required.
    std::set<std::string> names;
    for (const auto& row : s.sampleTop(5, 102)) {
        names.insert(row.name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"PID 10", "gnome-text-editor", "a (b) c"}));
}

TEST(ProcessDisplayNameTest, ResolvesOwnBundleRunningAppsAndOwnPrograms)
{
    // The process started at second 1000 plus 500000 microseconds, that is 1000.5. A launch at
    // 1004.4 is 3.9 s away and accepted; one at 1005.5 is exactly 5 s away and refused.
    const ProcessIdentity identity{42, 1000, 500000};
    // Builds a lookup that gives the same app for whatever id is asked. The captures are copies,
    // so the lookup stays usable after this call returns.
    const auto app = [](std::optional<std::string> name, std::optional<double> launch, std::optional<std::string> exe) {
        return [=](std::int32_t) -> std::optional<ProcessSampler::RunningApp> {
            ProcessSampler::RunningApp a{name, std::nullopt, exe};
            if (launch) {
                a.launchDate = wallTimeFromEpochSeconds(*launch);
            }
            return a;
        };
    };
    const ProcessSampler::BundleNames bundle{std::string("Tavelin Beta"), std::string("Tavelin")};
    // An empty display name counts as absent, so the bundle name is used next.
    const ProcessSampler::BundleNames noDisplay{std::string(""), std::string("Tavelin")};
    struct Case
    {
        const char* label;
        std::string raw;
        std::int32_t current;
        std::optional<ProcessSampler::BundleNames> bundle;
        ProcessSampler::RunningAppLookup lookup;
        std::string expected;
    };
    const Case cases[] = {
        {"own, display name", "corvane", 42, bundle, nullptr, "Tavelin Beta"},
        {"own, bundle name", "corvane", 42, noDisplay, nullptr, "Tavelin"},
        {"own, not in a bundle", "corvane", 42, std::nullopt, nullptr, "Tavelin"},
        {"app launched together", "firefox-bin", 1, std::nullopt, app("Firefox", 1004.4, std::nullopt), "Firefox"},
        {"app launched 5 s apart", "firefox-bin", 1, std::nullopt, app("Firefox", 1005.5, std::nullopt), "firefox-bin"},
        {"app without launch date, same exe", "gedit", 1, std::nullopt, app("Text Editor", std::nullopt, "gedit"),
         "Text Editor"},
        {"app without launch date, other exe", "gedit", 1, std::nullopt, app("Text Editor", std::nullopt, "x"),
         "gedit"},
        {"app with empty name", "gedit", 1, std::nullopt, app("", 1000.5, std::nullopt), "gedit"},
        {"helper", "corvane-helper", 1, std::nullopt, nullptr, "Tavelin Helper"},
        {"helper, bundle style", "CorvaneHelper", 1, std::nullopt, nullptr, "Tavelin Helper"},
        {"anything else", "bash", 1, std::nullopt, nullptr, "bash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ProcessSampler::resolveDisplayName(identity, c.raw, c.current, c.bundle, c.lookup), c.expected);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
