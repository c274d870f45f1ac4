// One cached SMC key read through the socket transport to a running smcsim: the cost every sensor
// and fan read pays on each poll once its key information is cached.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "csmc/smc.h"

namespace {

class Smcsim
{
public:
    Smcsim()
    {
        char folder[] = "/tmp/smcreadbench.XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return;
        m_folder = folder;
        m_socket = m_folder + "/smc.sock";
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string program = std::string(TAVELIN_BINARY_DIR) + "/bin/smcsim";
            const std::string profile = std::string(TAVELIN_SOURCE_DIR) + "/profiles/two-fan-apple-silicon-laptop.json";
            ::execl(program.c_str(), program.c_str(), "--profile", profile.c_str(), "--socket", m_socket.c_str(),
                    "--load", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setenv(SMC_DEVICE_ENV, m_socket.c_str(), 1);
        for (int attempt = 0; attempt < 500 && smc_open() != 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~Smcsim()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (!m_folder.empty())
            ::rmdir(m_folder.c_str());
    }

private:
    std::string m_folder;
    std::string m_socket;
    pid_t m_pid = -1;
};

void BM_CachedKeyReadOverSocket(benchmark::State& state)
{
    static Smcsim smcsim;
    if (std::isnan(smc_read_number("F0Ac"))) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(smc_read_number("F0Ac"));
}
BENCHMARK(BM_CachedKeyReadOverSocket);

} // namespace
