#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavelin {

// A program started by a test: arguments, extra environment, stdin and stdout as pipes, stderr
// into a file. Killed (SIGKILL) and reaped on destruction if still running.
class ChildProcess
{
public:
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment,
                 const std::string& errorFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    bool writeInput(const std::string& bytes);
    void closeInput();
    // The next line of its output without the line feed; absent on end of output or timeout.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    std::optional<std::string> request(const std::string& line);
    // True when its output ends (nothing else arrives first) within the limit.
    bool outputEnds(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    void signal(int number);
    // Waits for the exit; the exit status, 128 + signal when killed, absent on timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_pending;
    std::optional<int> m_status;
};

// Polls the condition in real time (every 20 ms) until it holds or the limit passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

} // namespace tavelin
