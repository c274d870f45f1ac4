// One cached SMC key read through the socket transport to a running smcsim: the cost every sensor
// and fan read pays on each poll once its key information is cached.
#include <cmath>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "csmc/smc.h"
#include "fakes/SmcsimProcess.h"

namespace {

using namespace tavelin;

void BM_CachedKeyReadOverSocket(benchmark::State& state)
{
    static ServedSmcsim device("two-fan-apple-silicon-laptop", {"--load", "0"});
    if (std::isnan(smc_read_number("F0Ac"))) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(smc_read_number("F0Ac"));
}
BENCHMARK(BM_CachedKeyReadOverSocket);

} // namespace
