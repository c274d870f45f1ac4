#include "platform/linux/SpawnChild.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin {

namespace {

std::vector<char*> pointersTo(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Between fork and exec only async-signal-safe calls: the parent has other threads, whose locks
// the child inherits held.

// Puts `source` on `target`, open across the exec. dup2 onto itself would leave close-on-exec set.
bool place(int source, int target)
{
    if (source == target)
        return ::fcntl(target, F_SETFD, 0) == 0;
    return ::dup2(source, target) == target;
}

// The descriptor for one of the child's standard streams, or -1 for the one it inherits.
int openFor(ChildStream stream, int pipeEnd, int flags)
{
    switch (stream) {
    case ChildStream::inherited:
        return -1;
    case ChildStream::nullDevice:
        return ::open("/dev/null", flags | O_CLOEXEC);
    case ChildStream::pipe:
        return pipeEnd;
    }
    return -1;
}

// Moves a descriptor of ours off 0, 1 and 2, so placing the standard streams cannot close it.
int aboveStandard(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

[[noreturn]] void failChild(int report, int error)
{
    if (report >= 0) {
        while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
        }
    }
    ::_exit(127);
}

// The child: standard streams, no signal held, no group, the program.
[[noreturn]] void runChild(const ChildSpawn& spawn, char* const* argv, char* const* envp, int pipeWrite, int report)
{
    const bool piped = pipeWrite >= 0;
    report = aboveStandard(report);
    pipeWrite = aboveStandard(pipeWrite);
    if (report < 0 || (piped && pipeWrite < 0))
        failChild(report, errno);
    const int input = aboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int output = aboveStandard(openFor(spawn.output, pipeWrite, O_WRONLY));
    const int errors = aboveStandard(openFor(spawn.errors, pipeWrite, O_WRONLY));
    if (input < 0 || (spawn.output != ChildStream::inherited && output < 0) ||
        (spawn.errors != ChildStream::inherited && errors < 0))
        failChild(report, errno);
    if (!place(input, STDIN_FILENO) || (output >= 0 && !place(output, STDOUT_FILENO)) ||
        (errors >= 0 && !place(errors, STDERR_FILENO)))
        failChild(report, errno);
    // Threads of ours may hold termination signals blocked until their handlers exist; a child
    // that inherited that mask could not be stopped by them.
    sigset_t none;
    sigemptyset(&none);
    if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
        failChild(report, errno);
    failChild(report, execWithoutGroup(argv[0], argv, envp));
}

} // namespace

int execWithoutGroup(const char* path, char* const argv[], char* const environment[])
{
    // The raw system call: it changes this thread only, which is the one that execs (in a child
    // after fork, the only one). getgid() is the group the user started the application with.
    const gid_t real = ::getgid();
    if (::syscall(SYS_setresgid, real, real, real) != 0)
        return errno;
    gid_t now[3] = {};
    if (::syscall(SYS_getresgid, &now[0], &now[1], &now[2]) != 0)
        return errno;
    if (now[0] != real || now[1] != real || now[2] != real)
        return EPERM;
    ::execve(path, argv, environment);
    return errno;
}

std::optional<SpawnedChild> spawnChild(const ChildSpawn& spawn)
{
    if (spawn.argv.empty() || spawn.argv.front().empty() || spawn.argv.front().front() != '/')
        return std::nullopt;
    if (spawn.output == ChildStream::pipe && spawn.errors == ChildStream::pipe)
        return std::nullopt;
    const bool piped = spawn.output == ChildStream::pipe || spawn.errors == ChildStream::pipe;
    int pipeFds[2] = {-1, -1};
    if (piped && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    // The child writes its errno here when it cannot run the program; the exec closes it.
    int reportFds[2];
    if (::pipe2(reportFds, O_CLOEXEC) != 0) {
        closeQuietly(pipeFds[0]);
        closeQuietly(pipeFds[1]);
        return std::nullopt;
    }
    const auto argv = pointersTo(spawn.argv);
    const auto envp = pointersTo(spawn.environment);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(reportFds[0]);
        closeQuietly(pipeFds[0]);
        if (spawn.detached) {
            const pid_t grandchild = ::fork();
            if (grandchild < 0)
                failChild(reportFds[1], errno);
            if (grandchild > 0)
                ::_exit(0);
        }
        runChild(spawn, argv.data(), envp.data(), pipeFds[1], reportFds[1]);
    }
    ::close(reportFds[1]);
    closeQuietly(pipeFds[1]);
    if (pid < 0) {
        ::close(reportFds[0]);
        closeQuietly(pipeFds[0]);
        return std::nullopt;
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportFds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(reportFds[0]);
    const bool started = got == 0;
    if (spawn.detached || !started) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!started) {
        closeQuietly(pipeFds[0]);
        return std::nullopt;
    }
    return SpawnedChild{spawn.detached ? -1 : pid, pipeFds[0]};
}

} // namespace tavelin
