/*
 * Runs small system programs through SubprocessRunner. Each call passes an argument list, a time
 * limit and a cap on output bytes, and gives either an exit status with the captured output or a
 * CommandRunner::Error.
 */
#include "platform/linux/CommandRunner.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

TEST(SubprocessRunnerTest, PassesArgumentsWithoutAShell)
{
    SubprocessRunner runner;
    // A shell would expand $HOME, start rm and run id; echo has to print all of it unchanged.
    const auto result = runner.run({"/bin/echo", "$HOME; rm -rf x", "`id`"}, 5s, 1024);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(result->standardOutput, "$HOME; rm -rf x `id`\n");
}

TEST(SubprocessRunnerTest, ReportsExitStatusAndBoundsOutput)
{
    SubprocessRunner runner;
    // Output past the cap is dropped without an error: 12345 is kept as 123 and exit status 3
    // still arrives.
    const auto failed = runner.run({"/bin/sh", "-c", "echo 12345; exit 3"}, 5s, 3);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exitStatus, 3);
    EXPECT_EQ(failed->standardOutput, "123");
}

TEST(SubprocessRunnerTest, FailsForMissingProgramsRelativePathsAndTimeouts)
{
    SubprocessRunner runner;
    EXPECT_EQ(runner.run({"/nonexistent/program"}, 5s, 10).error(), CommandRunner::Error::notFound);
    // A bare name is not searched for in PATH.
    EXPECT_EQ(runner.run({"echo", "x"}, 5s, 10).error(), CommandRunner::Error::notFound);
    EXPECT_EQ(runner.run({}, 5s, 10).error(), CommandRunner::Error::notFound);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run({"/bin/sleep", "10"}, 200ms, 10).error(), CommandRunner::Error::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(SubprocessRunnerTest, TimeLimitHoldsAfterTheProgramClosesItsOutput)
{
    SubprocessRunner runner;
    const auto start = std::chrono::steady_clock::now();
    // The shell closes its output and then becomes sleep, so end of output comes at once while the
    // process lives on. Waiting for its exit must still obey the 200 ms.
    EXPECT_EQ(runner.run({"/bin/sh", "-c", "exec >&-; exec /bin/sleep 10"}, 200ms, 10).error(),
              CommandRunner::Error::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
