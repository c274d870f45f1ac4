/*
 * Launches a program as a child process and counts it as ready once its Unix socket accepts a
 * connection. The serve call builds the arguments and passes through start to startProgram, which
 * records the pid and socket path; the member control sends to that path, and stop ends the child.
 * The run call stands apart, since it blocks until its own child exits and touches no member.
 */
#include "fakes/SmcsimProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "csmc/smc.h"
#include "fakes/TestPaths.h"

namespace tavelin {

namespace {

// The parent gets fork's result, -1 on failure; the child never returns, because a failed execv
// ends in _exit(127).
pid_t spawn(const std::string& programPath, const std::vector<std::string>& arguments, const std::string& errorFile)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0)
        ::dup2(err, 2);
    std::vector<char*> argv;
    std::string program = programPath;
    argv.push_back(program.data());
    // execv wants pointers to writable chars, so argv points into these copies, which must stay
    // unchanged until the call.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool accepts(const std::string& path)
{
    const int fd = connectTo(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

std::string SmcsimProcess::programPath()
{
    return testPaths::binaryDir() + "/bin/smcsim";
}

std::string SmcsimProcess::profilePath(const std::string& name)
{
    return testPaths::sourceDir() + "/profiles/" + name + ".json";
}

SmcsimProcess::~SmcsimProcess()
{
    stop();
}

bool SmcsimProcess::start(const std::vector<std::string>& arguments,
                          const std::string& socketPath,
                          const std::string& errorFile)
{
    return startProgram(programPath(), arguments, socketPath, errorFile);
}

bool SmcsimProcess::startProgram(const std::string& program,
                                 const std::vector<std::string>& arguments,
                                 const std::string& socketPath,
                                 const std::string& errorFile)
{
    m_socket = socketPath;
    m_pid = spawn(program, arguments, errorFile);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(socketPath))
            return true;
        int status = 0;
        // WNOHANG makes this a poll: 0 while the child runs, its pid once it has exited. An early
        // exit ends the wait at once, and clearing m_pid then keeps stop from signalling a reaped
        // pid that the system may reuse.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After a timeout m_pid stays set, so stop can still end the slow child.
    return false;
}

bool SmcsimProcess::serve(const std::string& profile,
                          const std::string& socketPath,
                          const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments{"--profile", profilePath(profile), "--socket",
                                       socketPath,  "--writer-uid",       std::to_string(::getuid())};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return start(arguments, socketPath, "/dev/null");
}

bool SmcsimProcess::control(const char* name, std::uint32_t value, const std::string& argument) const
{
    return control(m_socket, name, value, argument);
}

bool SmcsimProcess::control(const std::string& socketPath, const char* name, std::uint32_t value, const std::string& argument)
{
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return false;
    smc_param request{};
    request.key = smc_key_code(name);
    request.command = SMC_CMD_CONTROL;
    request.data32 = value;
    // Longer arguments are cut at SMC_MAX_DATA bytes; shorter ones leave zeros behind them.
    std::memcpy(request.data, argument.data(), std::min<std::size_t>(argument.size(), SMC_MAX_DATA));
    smc_param reply{};
    const bool sent = ::write(fd, &request, sizeof request) == static_cast<ssize_t>(sizeof request);
    const bool received = sent && ::read(fd, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
    ::close(fd);
    return received && reply.result == 0;
}

int SmcsimProcess::run(const std::vector<std::string>& arguments, const std::string& errorFile)
{
    const pid_t pid = spawn(programPath(), arguments, errorFile);
    int status = 0;
    // Death by a signal gives -1, while a program that could not be executed gives 127.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void SmcsimProcess::stop()
{
    // Lets stop be called twice; kill with 0 or -1 would signal a whole group of processes.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

ServedSmcsim::ServedSmcsim(const std::string& profile, const std::vector<std::string>& extra)
{
    // The folder member is declared before process, so on destruction the child stops before its
    // socket's folder is removed.
    const std::string socket = (folder / "smc.sock").string();
    // A failed start shows only in started; the environment variable is set either way.
    started = process.serve(profile, socket, extra);
    ::setenv(SMC_DEVICE_ENV, socket.c_str(), 1);
}

} // namespace tavelin
