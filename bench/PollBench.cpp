// One full hardware poll against a running smcsim with the two-fan profile: every SMC and HID
// read of the discovered sensors and both fans, the power and thermal keys, and the system
// sampler over this machine's real /proc and /sys. Processor time is the whole process's (the
// poll runs on the poller's queue thread), which is what a tick costs the application.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "csmc/smc.h"
#include "fakes/ManualMainQueue.h"

namespace {

using namespace tavelin;

class Smcsim
{
public:
    Smcsim()
    {
        char folder[] = "/tmp/pollbench.XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        m_folder = folder;
        m_socket = m_folder + "/smc.sock";
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string program = std::string(TAVELIN_BINARY_DIR) + "/bin/smcsim";
            const std::string profile = std::string(TAVELIN_SOURCE_DIR) + "/profiles/two-fan-apple-silicon-laptop.json";
            ::execl(program.c_str(), program.c_str(), "--profile", profile.c_str(), "--socket", m_socket.c_str(),
                    "--load", "0.2", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setenv(SMC_DEVICE_ENV, m_socket.c_str(), 1);
        for (int attempt = 0; attempt < 500 && smc_open() != 0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Smcsim()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_folder.empty()) {
            ::unlink(m_socket.c_str());
            ::rmdir(m_folder.c_str());
        }
    }

private:
    std::string m_folder;
    std::string m_socket;
    pid_t m_pid = -1;
};

void runPolls(benchmark::State& state, bool sampleProcesses)
{
    static Smcsim smcsim;
    ManualMainQueue queue;
    HardwarePoller::Environment environment;
    environment.ownPid = static_cast<std::int32_t>(::getpid());
    HardwarePoller poller(std::make_unique<LiveHardware>(), queue, queue.clock(), std::move(environment));
    const auto first = poller.initialRead(false);
    if (first.fans.size() != 2 || first.sensors.empty()) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    poller.setProcessSampling(sampleProcesses);
    std::size_t sensors = 0;
    for (auto _ : state) {
        bool done = false;
        poller.poll([&](HardwareReading reading) {
            sensors = reading.sensors.size();
            done = true;
        });
        queue.runUntil([&] { return done; });
    }
    state.counters["sensors"] = static_cast<double>(sensors);
}

void BM_FullPoll(benchmark::State& state)
{
    runPolls(state, false);
}
void BM_FullPollWithTopProcesses(benchmark::State& state)
{
    runPolls(state, true);
}

BENCHMARK(BM_FullPoll)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPollWithTopProcesses)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace
