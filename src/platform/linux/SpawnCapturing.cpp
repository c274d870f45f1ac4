/*
 * Starts a program with one of its output streams on a pipe and hands the caller the pid and the
 * read end. Both pipe ends are close-on-exec, so the program keeps only the copy that dup2 puts on
 * the captured descriptor. The parent closes its own write end after the spawn, since a reader
 * would otherwise never see the end of the output.
 */
#include "platform/linux/SpawnCapturing.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace tavelin {

namespace {

// The pointers lead into `texts`, which must outlive them unchanged.
std::vector<char*> pointersTo(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    // The null entry marks the end of the array for posix_spawn.
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::optional<CapturedChild> spawnCapturing(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& environment, int captured,
                                            bool silenceOther)
{
    if (argv.empty() || (captured != STDOUT_FILENO && captured != STDERR_FILENO))
        return std::nullopt;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], captured);
    if (silenceOther) {
        const int other = captured == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO;
        posix_spawn_file_actions_addopen(&actions, other, "/dev/null", O_WRONLY, 0);
    }
    // Threads of ours may hold termination signals blocked until their handlers exist; a child
    // that inherited that mask could not be stopped by them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the mask set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    const auto args = pointersTo(argv);
    const auto envp = pointersTo(environment);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv.front().c_str(), &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns the error number itself, so any non-zero value means no child to reap.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    return CapturedChild {pid, pipeFds[0]};
}

} // namespace tavelin
