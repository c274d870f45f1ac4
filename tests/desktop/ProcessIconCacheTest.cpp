/*
 * Checks that the icon cache ties each answer to one process instance, meaning pid plus start
 * time, and not to the pid alone. A fake source with settable start times and icons drives the
 * rules for lookup, remembering and eviction, and counts how often it is asked. The last test puts
 * the live source beside the process sampler on the same made-up proc folder, because the cache
 * works only if both derive the same start time.
 */
#include "desktop/ProcessIconCache.h"

#include "app/hardware/ProcessSampler.h"
#include "desktop/LinuxProcessIconSource.h"
#include "fakes/TempFolder.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

QIcon solidIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Processes by pid with their start times now; `restartDuringLookup` gives a pid a new start time
// while its application is being asked for its icon.
class FakeIconSource final : public ProcessIconSource
{
public:
    // A pid that is absent here has no start time, which is how the fake expresses that no such
    // process exists.
    std::map<std::int32_t, StartTime> running;
    std::map<std::int32_t, QIcon> icons;
    std::map<std::int32_t, StartTime> restartDuringLookup;
    QIcon own = solidIcon(Qt::blue);
    int lookups = 0; // applicationIcon calls

    std::int32_t ownPid() const override { return 7; }
    QIcon ownIcon() override { return own; }
    std::optional<StartTime> startTime(std::int32_t pid) override
    {
        const auto found = running.find(pid);
        return found == running.end() ? std::nullopt : std::optional(found->second);
    }
    QIcon applicationIcon(std::int32_t pid) override
    {
        ++lookups;
        // Changes the start time in the middle of the lookup. Pid 12 goes from {1000, 5} to {1001,
        // 0}, so a check made only before the lookup would accept an icon that may belong to its
        // successor.
        if (const auto restart = restartDuringLookup.find(pid); restart != restartDuringLookup.end())
            running[pid] = restart->second;
        const auto found = icons.find(pid);
        return found == icons.end() ? QIcon() : found->second;
    }
};

// The default start time equals the one given to pids 10 and 12 below, so sample(10) is the
// running instance.
ProcessSample sample(std::int32_t pid, std::uint64_t startSec = 1000, std::uint64_t startUsec = 5)
{
    ProcessSample s;
    s.id = pid;
    s.name = "p" + std::to_string(pid);
    s.startSec = startSec;
    s.startUsec = startUsec;
    return s;
}

TEST(ProcessIconCacheTest, LooksUpOnlyTheSampledInstanceAndRemembersIt)
{
    FakeIconSource source;
    // Pid 13 runs with start time {0, 0} and its sample says the same, yet it must get no icon:
    // zero means unknown, and two unknowns prove no match.
    source.running = {{10, {1000, 5}}, {11, {2000, 0}}, {12, {1000, 5}}, {13, {0, 0}}};
    source.icons = {{10, solidIcon(Qt::red)}, {11, solidIcon(Qt::green)}, {12, solidIcon(Qt::yellow)},
                    {13, solidIcon(Qt::cyan)}};
    source.restartDuringLookup = {{12, {1001, 0}}};
    ProcessIconCache cache(source);

    const struct
    {
        const char* name;
        ProcessSample process;
        bool hasIcon;
    } cases[] = {
        {"the running application's icon", sample(10), true},
        {"a reused pid: another start time now", sample(11, 1000, 5), false},
        {"the pid passed on while its icon was looked up", sample(12), false},
        {"no start time known", sample(13, 0, 0), false},
        {"no such process", sample(14), false},
        {"this application", sample(7, 0, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!cache.icon(c.process).isNull(), c.hasIcon);
        // The key carries the sampled start time. Pid 11 is therefore remembered as {1000, 5},
        // although the process now running there has {2000, 0}.
        EXPECT_TRUE(cache.contains({c.process.id, c.process.startSec, c.process.startUsec}))
            << "an answer, icon or none, is remembered";
    }
    // Pid 7 has no entry in `icons`, so blue can only have come from ownIcon().
    EXPECT_EQ(cache.icon(sample(7, 0, 0)).pixmap(8).toImage().pixelColor(2, 2), QColor(Qt::blue));

    const int asked = source.lookups;
    source.running[11] = {1000, 5}; // would match now, but the instance is remembered without icon
    for (const auto& c : cases)
        EXPECT_EQ(!cache.icon(c.process).isNull(), c.hasIcon) << c.name;
    EXPECT_EQ(source.lookups, asked) << "remembered answers ask nothing";

    // Such pids get an empty answer that is not stored, so they take no place from a real process;
    // the size below stays at the six cases.
    for (const std::int32_t pid : {0, -3}) {
        EXPECT_TRUE(cache.icon(sample(pid)).isNull());
        EXPECT_FALSE(cache.contains({pid, 1000, 5})) << "no entry for pid " << pid;
    }
    EXPECT_EQ(cache.size(), std::size(cases));
}

TEST(ProcessIconCacheTest, TheThirtyThirdInstanceEvictsTheFirst)
{
    FakeIconSource source;
    // Makes 33 processes, pids 100 to 132. The first 32 fill the cache and pid 132 is the one too
    // many.
    for (std::int32_t pid = 100; pid < 133; ++pid) {
        source.running[pid] = {1000, 5};
        source.icons[pid] = solidIcon(Qt::red);
    }
    ProcessIconCache cache(source);
    for (std::int32_t pid = 100; pid < 132; ++pid)
        EXPECT_FALSE(cache.icon(sample(pid)).isNull());
    EXPECT_EQ(cache.size(), 32u);
    EXPECT_TRUE(cache.contains({100, 1000, 5}));

    EXPECT_FALSE(cache.icon(sample(132)).isNull());
    EXPECT_EQ(cache.size(), 32u);
    EXPECT_FALSE(cache.contains({100, 1000, 5})) << "the first in is the first out";
    EXPECT_TRUE(cache.contains({101, 1000, 5}));
    EXPECT_EQ(source.lookups, 33);
    // Asking for pid 100 again makes lookup 34 and needs a place of its own, which it takes from
    // pid 101, by now the oldest.
    EXPECT_FALSE(cache.icon(sample(100)).isNull());
    EXPECT_EQ(source.lookups, 34) << "an evicted instance is asked for again";
    EXPECT_FALSE(cache.contains({101, 1000, 5})) << "and pushes out the next oldest";
}

// The live source keys processes exactly as the sampler does, or no sampled process would ever
// find its icon; an absolute icon path is a file, a missing one no icon.
TEST(ProcessIconCacheTest, TheLiveSourceAgreesWithTheSamplerOnStartTimes)
{
    // Start times in proc are counted in clock ticks, so the test builds them from this machine's
    // tick rate and holds for any value.
    const auto hz = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    TempFolder root;
    root.write("proc/stat", "cpu 1 1 1 1\nbtime 1700000000\n");
    const auto process = [&](std::uint64_t userTicks) {
        // The start time is 7 * hz + hz / 4 ticks, or 7.25 seconds after boot; at 100 ticks per
        // second that is 725. The quarter second is what yields the 250000 microseconds checked
        // below.
        root.write("proc/42/stat", "42 (editor) S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(userTicks) +
                                       " 0 0 0 20 0 1 0 " + std::to_string(7 * hz + hz / 4) + " 0 10\n");
    };
    process(0);
    ProcessSampler sampler(root.path(), 999, std::nullopt, nullptr);
    (void)sampler.sampleTop(5, 100);
    // One second's worth of user ticks is added between the two samples, so the process has used
    // processor time when the second is taken.
    process(hz);
    const auto rows = sampler.sampleTop(5, 102);
    ASSERT_EQ(rows.size(), 1u);

    const auto png = root / "editor.png";
    ASSERT_TRUE(solidIcon(Qt::red).pixmap(8).save(QString::fromStdString(png.string())));
    // The source's callback captures this by reference, so assigning a new path later changes what
    // it returns for pid 42.
    std::string iconName = png.string();
    LinuxProcessIconSource source(root.path(), 999, [&](std::int32_t pid) -> std::optional<std::string> {
        return pid == 42 ? std::optional(iconName) : std::nullopt;
    });
    EXPECT_EQ(source.startTime(42), (ProcessIconSource::StartTime {rows[0].startSec, rows[0].startUsec}));
    EXPECT_EQ(rows[0].startUsec, 250000u);
    EXPECT_EQ(source.startTime(43), std::nullopt);

    ProcessIconCache cache(source);
    EXPECT_FALSE(cache.icon(rows[0]).isNull());
    iconName = (root / "missing.png").string();
    // Asks the source directly, because the cache has already remembered an icon for this instance
    // and would not ask again.
    EXPECT_TRUE(source.applicationIcon(42).isNull());
    EXPECT_TRUE(source.applicationIcon(43).isNull());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
