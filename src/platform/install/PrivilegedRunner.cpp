#include "platform/install/PrivilegedRunner.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tavelin {

namespace {

constexpr std::string_view fallbackMessage = "Installation failed.";
// Enough for any message a script step prints; the rest is dropped unread.
constexpr std::size_t maxErrorBytes = 64 * 1024;

std::string lastLine(const std::string& text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return {};
    const std::size_t newline = text.find_last_of('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

} // namespace

Expected<void, std::string> runShellScript(const std::string& script, bool throughPkexec, const std::string& extraPath)
{
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0)
        return makeUnexpected(std::string(fallbackMessage));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        if (!extraPath.empty() && variable.starts_with("PATH="))
            continue;
        environment.emplace_back(variable);
    }
    if (!extraPath.empty()) {
        const char* path = std::getenv("PATH");
        environment.push_back("PATH=" + extraPath + ":" + (path ? path : "/usr/sbin:/usr/bin:/sbin:/bin"));
    }
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string pkexec = "/usr/bin/pkexec";
    std::string shell = "/bin/sh";
    std::string dashC = "-c";
    std::string body = script;
    std::vector<char*> argv;
    if (throughPkexec)
        argv.push_back(pkexec.data());
    argv.push_back(shell.data());
    argv.push_back(dashC.data());
    argv.push_back(body.data());
    argv.push_back(nullptr);

    // A thread of ours may hold termination signals blocked; the child starts with none held.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    if (spawned != 0) {
        ::close(errorPipe[0]);
        return makeUnexpected(std::string(fallbackMessage));
    }

    std::string errors;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(errorPipe[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (errors.size() < maxErrorBytes)
            errors.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(errorPipe[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return makeUnexpected(std::string(fallbackMessage));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    std::string message = lastLine(errors);
    if (message.empty())
        message = fallbackMessage;
    return makeUnexpected(std::move(message));
}

Expected<void, std::string> PkexecRunner::run(const std::string& script)
{
    return runShellScript(script, ::geteuid() != 0);
}

} // namespace tavelin
