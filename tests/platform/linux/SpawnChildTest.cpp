/*
 * Starts real programs through spawnChild and checks what the parent gets back: the text on the
 * captured pipe, the pid and the exit status. The tests read the pipe to its end before they wait
 * for the child, so the child can finish writing first. A direct child has to be reaped by its
 * test, because the last test expects this process to have no children left.
 */
#include "platform/linux/SpawnChild.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Collects what the child writes until read returns 0, once the write ends of the pipe are closed,
// or fails. It takes over the descriptor and closes it, so a caller must not use child->pipe
// afterwards.
std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// This process made to hold another effective and saved group than its real one, as the setgid
// application does; put back when the test ends.
class HeldGroup
{
public:
    static constexpr gid_t group = 42421;
    HeldGroup() { m_held = ::setresgid(0, group, group) == 0; }
    ~HeldGroup()
    {
        if (m_held) {
            EXPECT_EQ(::setresgid(0, 0, 0), 0);
        }
    }
    bool held() const { return m_held; }

private:
    bool m_held = false;
};

// Whether started directly or detached, the program holds the real group only.
TEST(SpawnChildTest, TheChildHoldsOnlyTheRealGroup)
{
    // The real group must be 0 as well, since both the expected Gid line and the restoring
    // setresgid name group 0.
    if (::geteuid() != 0 || ::getgid() != 0)
        GTEST_SKIP() << "needs root to hold a group apart from the real one";
    const HeldGroup held;
    ASSERT_TRUE(held.held());
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "direct");
        const auto child = spawnChild(
            {{"/bin/grep", "^Gid:", "/proc/self/status"}, {}, ChildStream::pipe, ChildStream::nullDevice, detached});
        ASSERT_TRUE(child.has_value());
        // The four columns are the real, effective, saved and filesystem group. A leaked 42421
        // would show in one of the last three.
        EXPECT_EQ(readAll(child->pipe), "Gid:\t0\t0\t0\t0\n");
        // A detached start reports pid -1, so there is nothing for this process to wait on.
        EXPECT_EQ(child->pid == -1, detached);
        if (!detached) {
            int status = -1;
            ASSERT_EQ(::waitpid(child->pid, &status, 0), child->pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
}

TEST(SpawnChildTest, StreamsAndEnvironmentAreExactlyTheOnesAsked)
{
    // With standard output on the null device and standard error on the pipe, the first two echoes
    // vanish and just "err" arrives. The second spawn swaps the two streams.
    const auto child =
        spawnChild({{"/bin/sh", "-c", "echo \"$ONLY|$HOME\"; read line || echo stdin-empty; echo err >&2"},
                    {"ONLY=this"},
                    ChildStream::nullDevice,
                    ChildStream::pipe});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(readAll(child->pipe), "err\n");
    const auto output = spawnChild({{"/bin/sh", "-c", "echo \"$ONLY|$HOME\"; read line || echo stdin-empty"},
                                    {"ONLY=this"},
                                    ChildStream::pipe,
                                    ChildStream::nullDevice});
    ASSERT_TRUE(output.has_value());
    // Nothing after the bar shows that HOME was not inherited, and "stdin-empty" that read met end
    // of input at once.
    EXPECT_EQ(readAll(output->pipe), "this|\nstdin-empty\n");
    for (const pid_t pid : {child->pid, output->pid})
        EXPECT_EQ(::waitpid(pid, nullptr, 0), pid);
}

TEST(SpawnChildTest, ProgramsThatCannotStartAreReportedAndLeaveNoChild)
{
    // No command, a bare name that is not searched for in PATH, a missing file, and a file that
    // exists but is not executable.
    const std::vector<std::vector<std::string>> commands{
        {},
        {"sh", "-c", "true"},
        {"/nonexistent/program"},
        {"/etc/passwd"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.empty() ? "empty" : command.front());
        for (const bool detached : {false, true})
            EXPECT_FALSE(spawnChild({command, {}, ChildStream::pipe, ChildStream::nullDevice, detached}).has_value());
    }
    EXPECT_FALSE(spawnChild({{"/bin/true"}, {}, ChildStream::pipe, ChildStream::pipe}).has_value());
    // With -1 and WNOHANG, waitpid gives 0 for a running child and a pid for an ended one. It
    // gives -1 when there is no child, so failed starts must be reaped inside spawnChild.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
