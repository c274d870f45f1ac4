/*
 * Gives the desktop tests real helper processes and a way to wait on them. AnnouncingProcess
 * starts a program, passes it a pipe and keeps the first line it writes there; XvfbServer and
 * PrivateBus build on this to learn their display or bus address. The pump functions turn the Qt
 * event loop and the manual queue by hand, because work in one may depend on the other.
 */
#include "DesktopTestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include "fakes/XDisplay.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tavelin {

// Checks done after each round and before the deadline, so even a zero limit gets one full round.
bool pumpUntil(ManualMainQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        queue.runUntilIdle();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void pumpFor(ManualMainQueue& queue, std::chrono::milliseconds duration)
{
    pumpUntil(
        queue, [] { return false; }, duration);
}

// Blocks until the child has written a whole line, closed the pipe or used up the limit. Both pipe
// ends are close-on-exec, so the child inherits only the copy made for it.
AnnouncingProcess::AnnouncingProcess(std::vector<std::string> arguments, std::chrono::milliseconds limit)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The child sees the write end as descriptor 3; a copy above it keeps dup2 from being a no-op.
    const int writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[1]);
    // For example, "--print-address={fd}" becomes "--print-address=3".
    for (auto& argument : arguments)
        if (const auto at = argument.find("{fd}"); at != std::string::npos)
            argument = argument.substr(0, at) + "3" + argument.substr(at + 4);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the new descriptor, so descriptor 3 survives the exec.
    posix_spawn_file_actions_adddup2(&actions, writeEnd, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // These pointers lead into the argument strings, which must not change or move until the spawn
    // is done.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, the child holds the last write end, so its exit ends the read
    // below instead of leaving it to wait for the limit.
    close(writeEnd);
    if (spawned != 0) {
        close(fds[0]);
        return;
    }
    m_pid = pid;

    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The line may arrive in pieces, so text is collected until a newline appears. Each poll gets
    // only the time still left.
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{fds[0], POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    // Text without a newline is not taken as an announcement, since it may be cut short.
    if (const auto end = text.find('\n'); end != std::string::npos)
        m_announcement = text.substr(0, end);
}

// Allows about two seconds (200 tries of 10 ms) after SIGTERM before SIGKILL. Both paths end in
// waitpid, so no zombie remains.
AnnouncingProcess::~AnnouncingProcess()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

XvfbServer::XvfbServer()
    : m_process({"Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset", "-screen", "0", "320x240x24"})
    , m_answers(m_process.started() && waitForXDisplay(display()))
{
}

// mkdtemp fills in the pattern in place. If it fails, m_folder stays empty and no daemon is
// started, and the destructor then has no folder to remove.
PrivateBus::PrivateBus()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelin-bus-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    m_folder = pattern;
    const auto config = m_folder + "/bus.conf";
    std::ofstream(config) << "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir="
                          << m_folder
                          << "</listen>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // Without forking, the daemon keeps the process ID that was spawned, which is the one the
    // destructor signals.
    m_process = std::make_unique<AnnouncingProcess>(std::vector<std::string>{
        "dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address={fd}"});
}

QDBusConnection PrivateBus::connect(const QString& role)
{
    // Connection names are process-wide: make each one unique to this bus.
    const auto name = role + QStringLiteral("@") + QString::fromStdString(m_folder);
    m_connections << name;
    return QDBusConnection::connectToBus(QString::fromStdString(address()), name);
}

void PrivateBus::disconnect(const QDBusConnection& connection)
{
    // Forgetting the name here keeps the destructor from disconnecting it a second time.
    m_connections.removeAll(connection.name());
    QDBusConnection::disconnectFromBus(connection.name());
}

// Connections close while the daemon still runs, and the folder goes last because the daemon's
// socket and configuration live in it.
PrivateBus::~PrivateBus()
{
    for (const auto& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    m_process.reset();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

} // namespace tavelin
