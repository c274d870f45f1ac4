/*
 * Runs a script with /bin/sh and turns its outcome into success or one line of text.
 * PkexecRunner::run decides on pkexec from the effective user and leaves the rest to
 * runShellScript, which reads the child's error pipe to its end and only then waits for it. In the
 * other order, a child blocked on a full pipe would never exit.
 */
#include "platform/install/PrivilegedRunner.h"

#include "platform/identity/SecureStart.h"
#include "platform/linux/SpawnChild.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavelin {

namespace {

constexpr std::string_view fallbackMessage = "Installation failed.";
// Enough for any message a script step prints; the rest is dropped unread.
constexpr std::size_t maxErrorBytes = 64 * 1024;

// Trailing blanks are skipped first, so "a\nb\n\n" gives "b"; text of blanks alone gives an empty
// string.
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
    std::vector<std::string> environment;
    std::optional<std::string> path;
    for (auto& variable : environmentForChildren()) {
        // The inherited PATH is held back so that the child gets a single one: "/t" before "/bin"
        // becomes "PATH=/t:/bin".
        if (!extraPath.empty() && variable.starts_with("PATH="))
            path = variable.substr(5);
        else
            environment.push_back(std::move(variable));
    }
    if (!extraPath.empty())
        environment.push_back("PATH=" + extraPath + ":" + path.value_or("/usr/sbin:/usr/bin:/sbin:/bin"));
    std::vector<std::string> argv;
    if (throughPkexec)
        argv.emplace_back("/usr/bin/pkexec");
    argv.insert(argv.end(), {"/bin/sh", "-c", script});
    // Standard output stays the caller's: only the error text is read back.
    const auto spawned = spawnChild({argv, environment, ChildStream::inherited, ChildStream::pipe});
    if (!spawned)
        return makeUnexpected(std::string(fallbackMessage));
    const pid_t child = spawned->pid;
    const int errorFd = spawned->pipe;

    std::string errors;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(errorFd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        // Reading goes on past the limit to keep the pipe drained. The size is tested before
        // appending, so the text can exceed it by up to 4095 bytes.
        if (errors.size() < maxErrorBytes)
            errors.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(errorFd);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return makeUnexpected(std::string(fallbackMessage));
    }
    // A child ended by a signal counts as failed too.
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
