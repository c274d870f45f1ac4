// One full hardware poll against a running smcsim with the two-fan profile: every SMC and HID
// read of the discovered sensors and both fans, the power and thermal keys, and the system
// sampler over this machine's real /proc and /sys. Processor time is the whole process's (the
// poll runs on the poller's queue thread), which is what a tick costs the application.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "csmc/smc.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/SmcsimProcess.h"

namespace {

using namespace tavelin;

void runPolls(benchmark::State& state, bool sampleProcesses)
{
    static ServedSmcsim device("two-fan-apple-silicon-laptop", {"--load", "0.2"});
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
