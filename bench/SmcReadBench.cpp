// One cached SMC key read through the socket transport to a running smcsim (the cost every sensor
// and fan read pays on each poll once its key information is cached), beside a bare round trip of
// the same 80 bytes over a Unix stream socket to a process that only echoes them: their ratio is
// what the device simulation and its server add. Compare the wall times (the Time column).
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "csmc/smc.h"
#include "fakes/SmcsimProcess.h"

namespace {

using namespace tavelin;

bool transfer(int fd, std::uint8_t* bytes, std::size_t length, bool sending)
{
    while (length > 0) {
        const ssize_t done = sending ? ::send(fd, bytes, length, MSG_NOSIGNAL) : ::recv(fd, bytes, length, 0);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        length -= static_cast<std::size_t>(done);
    }
    return true;
}

// A child process that sends back every 80-byte block it receives, and nothing else.
struct EchoProcess
{
    EchoProcess()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            std::uint8_t block[SMC_PARAM_SIZE];
            while (transfer(fds[1], block, sizeof block, false) && transfer(fds[1], block, sizeof block, true)) {
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        socket = pid > 0 ? fds[0] : -1;
    }
    ~EchoProcess()
    {
        if (socket >= 0)
            ::close(socket);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int socket = -1;
};

void BM_CachedKeyReadOverSocket(benchmark::State& state)
{
    // As scripts/run serves it: the host's own load drives the thermal model.
    static ServedSmcsim device("two-fan-apple-silicon-laptop");
    if (std::isnan(smc_read_number("F0Ac"))) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(smc_read_number("F0Ac"));
}

void BM_BareSocketRoundTrip(benchmark::State& state)
{
    static EchoProcess echo;
    if (echo.socket < 0) {
        state.SkipWithError("no echo process");
        return;
    }
    std::uint8_t block[SMC_PARAM_SIZE] = {'F', '0', 'A', 'c'};
    for (auto _ : state) {
        if (!transfer(echo.socket, block, sizeof block, true) || !transfer(echo.socket, block, sizeof block, false)) {
            state.SkipWithError("echo process gone");
            return;
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_CachedKeyReadOverSocket);
BENCHMARK(BM_BareSocketRoundTrip);

} // namespace
