/*
 * Starts one program through spawnChild, gathers what it prints and turns the outcome into an
 * Output or an Error. SubprocessRunner::run() drains the pipe until end of file and then waits for
 * the exit, with one deadline covering both phases. waitUntil() polls without blocking while time
 * is left; waitFor() blocks, so it is used only after the child has been sent SIGKILL. Once
 * spawned, the child is waited for on each path out of run().
 */
#include "platform/linux/CommandRunner.h"

#include "platform/linux/SpawnChild.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin {

std::string commandRunnerErrorText(CommandRunner::Error error)
{
    switch (error) {
    case CommandRunner::Error::notFound:
        return "the program could not be started";
    case CommandRunner::Error::timedOut:
        return "the program did not finish in time";
    case CommandRunner::Error::failed:
        return "the program's output could not be read";
    }
    return "the program failed";
}

namespace {

// Folds a wait status into one number, as shells do: an exit code stays as it is, and death by
// SIGKILL (9) gives 128 + 9 = 137. The -1 lies outside both ranges, so run() can read any negative
// value as a failed wait.
int exitCode(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return exitCode(status);
}

// A program can close its output and keep running, so the end of output does not mean the end of
// the program: it gets until the deadline to exit. Absent when the deadline passed first.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) {
            return exitCode(status);
        }
        if (reaped < 0 && errno != EINTR) {
            return -1;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return std::nullopt;
        }
        // The pause doubles from 1 ms up to 20 ms (1, 2, 4, 8, 16, 20), so a quick exit is noticed
        // at once and a slow one costs little. Capping it by the time left keeps the sleep from
        // being asked to run past the deadline.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

} // namespace

Expected<CommandRunner::Output, CommandRunner::Error> SubprocessRunner::run(const std::vector<std::string>& argv,
                                                                            std::chrono::milliseconds timeout,
                                                                            std::size_t maxOutputBytes)
{
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
        return makeUnexpected(Error::notFound);
    }
    const auto child =
        spawnChild({argv, {"LC_ALL=C", "PATH=/usr/bin:/bin"}, ChildStream::pipe, ChildStream::nullDevice});
    if (!child) {
        return makeUnexpected(Error::notFound);
    }
    const pid_t pid = child->pid;
    const int outputFd = child->pipe;

    Output output;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    bool readFailed = false;
    char buffer[16384];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{outputFd, POLLIN, 0};
        // The cap keeps the value within poll's int; when a slice ends with nothing to read, the
        // loop works out the time left afresh.
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            readFailed = true;
            break;
        }
        if (ready == 0) {
            continue;
        }
        const ssize_t got = ::read(outputFd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            readFailed = true;
            break;
        }
        if (got == 0) {
            break;
        }
        // Reading goes on after the limit is reached, because a child writing to a full pipe would
        // block and not exit. The inner min keeps the unsigned subtraction from wrapping: with a
        // limit of 10 and 8 bytes stored, room is 2 and the rest of the chunk is dropped.
        const auto room = maxOutputBytes - std::min(maxOutputBytes, output.standardOutput.size());
        output.standardOutput.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    ::close(outputFd);
    std::optional<int> exited;
    if (!timedOut && !readFailed) {
        exited = waitUntil(pid, deadline);
        timedOut = !exited;
    }
    // No value here means the child has not been reaped, so its pid still belongs to it and the
    // signal cannot reach another process. SIGKILL cannot be caught, which lets the blocking
    // waitFor() below come to an end.
    if (!exited) {
        ::kill(pid, SIGKILL);
    }
    const int status = exited ? *exited : waitFor(pid);
    if (timedOut) {
        return makeUnexpected(Error::timedOut);
    }
    if (readFailed || status < 0) {
        return makeUnexpected(Error::failed);
    }
    output.exitStatus = status;
    return output;
}

} // namespace tavelin
