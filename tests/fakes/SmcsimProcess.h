#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

#include "fakes/TempFolder.h"

namespace tavelin {

// The built smcsim program as a child process, for tests and benchmarks: started with the given
// arguments, its stderr kept in a file, stopped with SIGTERM on destruction.
class SmcsimProcess
{
public:
    SmcsimProcess() = default;
    ~SmcsimProcess();
    SmcsimProcess(const SmcsimProcess&) = delete;
    SmcsimProcess& operator=(const SmcsimProcess&) = delete;

    static std::string programPath();
    static std::string profilePath(const std::string& name);

    // Starts and waits (real time, at most 5 s) until `socketPath` accepts connections.
    bool start(const std::vector<std::string>& arguments, const std::string& socketPath, const std::string& errorFile);
    // The same for another socket-serving program (corvane-helper).
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const std::string& socketPath,
                      const std::string& errorFile);
    // Serves `profile` (a name from profiles/) on `socketPath`, writable by this user, with extra
    // arguments; stderr goes to /dev/null.
    bool serve(const std::string& profile, const std::string& socketPath, const std::vector<std::string>& extra = {});
    // One control request to the running device ("DROP" with a sensor name, ...); true when accepted.
    bool control(const char* name, std::uint32_t value, const std::string& argument) const;
    // The same to the device serving `socketPath`, whoever started it.
    static bool control(const std::string& socketPath, const char* name, std::uint32_t value, const std::string& argument);
    // Runs to completion; returns the exit status (-1 when it did not exit normally).
    static int run(const std::vector<std::string>& arguments, const std::string& errorFile);
    void stop();

private:
    pid_t m_pid = -1;
    std::string m_socket;
};

// A whole simulated machine for a benchmark or a test: `profile` served on a private socket that
// TAVELIN_SMC_DEVICE names for the rest of the process, so the csmc layer reaches it.
struct ServedSmcsim
{
    explicit ServedSmcsim(const std::string& profile, const std::vector<std::string>& extra = {});

    TempFolder folder;
    SmcsimProcess process;
    bool started = false;
};

} // namespace tavelin
