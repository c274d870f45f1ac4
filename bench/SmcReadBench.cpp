// One cached SMC key read through the socket transport to a running smcsim: the cost every sensor
// and fan read pays on each poll once its key information is cached.
#include <cmath>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "csmc/smc.h"
#include "fakes/SmcsimProcess.h"
#include "fakes/TempFolder.h"

namespace {

using namespace tavelin;

// smcsim serving the two-fan profile on a private socket, for as long as the program runs.
struct Device
{
    TempFolder folder;
    SmcsimProcess process;
    Device()
    {
        const std::string socket = (folder / "smc.sock").string();
        process.serve("two-fan-apple-silicon-laptop", socket, {"--load", "0"});
        ::setenv(SMC_DEVICE_ENV, socket.c_str(), 1);
    }
};

void BM_CachedKeyReadOverSocket(benchmark::State& state)
{
    static Device device;
    if (std::isnan(smc_read_number("F0Ac"))) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(smc_read_number("F0Ac"));
}
BENCHMARK(BM_CachedKeyReadOverSocket);

} // namespace
