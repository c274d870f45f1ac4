#include "platform/linux/UserProcessTracker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A /proc of the test's own user: each process has a stat line (name and start ticks), an exe link
// and a command line.
class ProcTree
{
public:
    ProcTree() { m_root.write("proc/stat", "cpu 1 2 3 4\nbtime 1700000000\n"); }

    void add(std::int32_t pid, const std::string& program, std::uint64_t startTicks = 100)
    {
        const auto folder = "proc/" + std::to_string(pid);
        m_root.write(folder + "/stat", std::to_string(pid) + " (" + program.substr(0, 15) +
                                           ") S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 " + std::to_string(startTicks) +
                                           " 0 5\n");
        m_root.write(folder + "/cmdline", std::string("/usr/bin/") + program + '\0');
        setExe(pid, program);
    }
    // What an exec changes: the program, not the pid or start time.
    void setExe(std::int32_t pid, const std::string& program)
    {
        const auto link = m_root / ("proc/" + std::to_string(pid) + "/exe");
        std::filesystem::remove(link);
        std::filesystem::create_symlink("/usr/bin/" + program, link);
    }
    void remove(std::int32_t pid) { std::filesystem::remove_all(m_root / ("proc/" + std::to_string(pid))); }
    const std::filesystem::path& path() const { return m_root.path(); }

private:
    TempFolder m_root;
};

std::vector<std::string> programs(const UserProcessTracker& tracker)
{
    std::vector<std::string> names;
    for (const auto& process : tracker.processes())
        names.push_back(std::to_string(process.pid) + ":" + process.programName());
    return names;
}

using Update = UserProcessTracker::Update;
using Names = std::vector<std::string>;

TEST(UserProcessTrackerTest, TellsLaunchesAndEndsFromThePidListAndReadsOnlyNewProcesses)
{
    ProcTree proc;
    proc.add(10, "editor");
    proc.add(20, "player");
    UserProcessTracker tracker(proc.path(), ::getuid());
    ASSERT_TRUE(tracker.update(Update::verify));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "20:player"}));
    EXPECT_TRUE(tracker.takeChanges().launched);
    EXPECT_FALSE(tracker.takeChanges().any()); // taken

    // A known process is not read again: a changed program stays unseen by the pid list.
    proc.setExe(10, "renamed");
    proc.add(15, "browser");
    proc.remove(20);
    ASSERT_TRUE(tracker.update(Update::list));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "15:browser"}));
    auto changes = tracker.takeChanges();
    EXPECT_TRUE(changes.launched);
    EXPECT_TRUE(changes.terminated);

    ASSERT_TRUE(tracker.update(Update::list));
    EXPECT_FALSE(tracker.takeChanges().any());
}

TEST(UserProcessTrackerTest, APollReadsANewProcessOnceMoreToCatchItsExec)
{
    ProcTree proc;
    proc.add(10, "editor");
    UserProcessTracker tracker(proc.path(), ::getuid());
    ASSERT_TRUE(tracker.update(Update::poll));
    tracker.takeChanges();

    proc.add(30, "sh"); // a launcher between fork and exec
    ASSERT_TRUE(tracker.update(Update::poll));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "30:sh"}));
    EXPECT_TRUE(tracker.takeChanges().launched);

    proc.setExe(30, "game");
    proc.setExe(10, "other"); // read twice already: not read again
    ASSERT_TRUE(tracker.update(Update::poll));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "30:game"}));
    const auto changes = tracker.takeChanges();
    EXPECT_TRUE(changes.renamed);
    EXPECT_FALSE(changes.launched);

    proc.setExe(30, "again");
    ASSERT_TRUE(tracker.update(Update::poll));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "30:game"}));
    EXPECT_FALSE(tracker.takeChanges().any());
}

TEST(UserProcessTrackerTest, VerifyingReadsAgainOnlyAPidWhoseStartTimeChanged)
{
    ProcTree proc;
    proc.add(10, "editor", 100);
    proc.add(20, "player", 200);
    UserProcessTracker tracker(proc.path(), ::getuid());
    ASSERT_TRUE(tracker.update(Update::verify));
    tracker.takeChanges();

    // Pid 20 ended and was reused by another program while nobody listed; pid 10 only changed
    // its link, which a start-time check does not see.
    proc.remove(20);
    proc.add(20, "compiler", 900);
    proc.setExe(10, "renamed");
    ASSERT_TRUE(tracker.update(Update::list));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "20:player"})); // the pid list cannot tell
    ASSERT_TRUE(tracker.update(Update::verify));
    EXPECT_EQ(programs(tracker), (Names{"10:editor", "20:compiler"}));
    const auto changes = tracker.takeChanges();
    EXPECT_TRUE(changes.launched);
    EXPECT_TRUE(changes.terminated);
    ASSERT_EQ(tracker.processes().size(), 2u);
    EXPECT_EQ(tracker.processes()[1].startTicks, 900u);
}

TEST(UserProcessTrackerTest, OtherUsersProcessesAndAnUnlistableProcAreLeftOut)
{
    ProcTree proc;
    proc.add(10, "editor");
    UserProcessTracker other(proc.path(), ::getuid() + 1);
    ASSERT_TRUE(other.update(Update::verify));
    EXPECT_TRUE(other.processes().empty());
    EXPECT_FALSE(other.takeChanges().any());

    UserProcessTracker tracker(proc.path(), ::getuid());
    ASSERT_TRUE(tracker.update(Update::verify));
    tracker.takeChanges();
    std::filesystem::remove_all(proc.path() / "proc");
    EXPECT_FALSE(tracker.update(Update::poll));
    EXPECT_EQ(programs(tracker), (Names{"10:editor"})); // a failed listing is no news
    EXPECT_FALSE(tracker.takeChanges().any());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
