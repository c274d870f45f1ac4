/*
 * Spawns a child program with pipes on its stdin and stdout and talks to it line by line. The
 * constructor keeps the parent's pipe ends; request() writes a line and takes the next one from
 * readLine(), which shares the buffer m_pending with outputEnds(). wait() stores the exit status
 * in m_status once it has reaped the child, and signal() and the destructor check it so that they
 * do not act on a pid already reaped.
 */
#include "ChildProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tavelin {

namespace {
using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // poll() takes a negative timeout as no limit, so a deadline 300 ms past must give 0, not
    // -300.
    return left < 0 ? 0 : static_cast<int>(left);
}
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::string& errorFile)
{
    int input[2];
    int output[2];
    // Without O_CLOEXEC the child would inherit the write end of its own stdin and never see it
    // end after closeInput(); the dup2 copies below do not carry the flag.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);

    // Keyed by name, so an entry from the caller replaces the inherited one. Splitting at the
    // first '=' turns "A=b=c" into name "A" and value "b=c".
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment)
        merged[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged)
        envText.push_back(name + "=" + value);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The pointers refer into envText, so it must be complete by now: a later push_back could move
    // the strings.
    for (auto& entry : envText)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    // The parent's copy of output[1] has to go as well, or reading m_output would not reach its
    // end when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
}

ChildProcess::~ChildProcess()
{
    closeInput();
    if (m_output >= 0)
        ::close(m_output);
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool ChildProcess::writeInput(const std::string& bytes)
{
    // A pipe may take part of the data: after 4096 of 5000 bytes the next write starts at offset
    // 4096.
    std::size_t sent = 0;
    while (m_input >= 0 && sent < bytes.size()) {
        const ssize_t wrote = ::write(m_input, bytes.data() + sent, bytes.size() - sent);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return m_input >= 0;
}

void ChildProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout)
{
    // One deadline covers the whole call, so output arriving in small pieces does not extend it.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            // With "OK\nER" pending, "OK" is returned and "ER" stays for the next call.
            m_pending.erase(0, newline + 1);
            return line;
        }
        pollfd waiting {m_output, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        std::array<char, 4096> buffer {};
        const ssize_t got = ::read(m_output, buffer.data(), buffer.size());
        if (got <= 0)
            return std::nullopt;
        m_pending.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::optional<std::string> ChildProcess::request(const std::string& line)
{
    if (!writeInput(line + "\n"))
        return std::nullopt;
    return readLine();
}

bool ChildProcess::outputEnds(std::chrono::milliseconds timeout)
{
    if (!m_pending.empty())
        return false;
    pollfd waiting {m_output, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    std::array<char, 64> buffer {};
    // Only end of output reads as 0 bytes; anything read here is not added to m_pending.
    return ::read(m_output, buffer.data(), buffer.size()) == 0;
}

void ChildProcess::signal(int number)
{
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, number);
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    if (m_status || m_pid <= 0)
        return m_status;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // A child killed by SIGKILL (9) gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return m_status;
        }
        // Checked after waitpid(), so a zero timeout still looks once.
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace tavelin
