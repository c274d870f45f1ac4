// One full hardware poll against a running smcsim with the two-fan profile, beside the raw reads
// that poll needs: the same SMC keys through csmc, the same HID call and the same /proc and /sys
// files read into a buffer, with no processing. BM_FullPoll / BM_RawReadsOfAPoll is what the
// poll's own logic costs; both run on a queue thread of their own. Processor time is the whole
// process's, which is what a tick costs the application. The clock does not move, so the steady
// state measured here is a poll between two battery and graphics reads (each every 10 s).
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "csmc/smc.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/SmcsimProcess.h"

namespace {

using namespace tavelin;

ServedSmcsim& device()
{
    static ServedSmcsim served("two-fan-apple-silicon-laptop", {"--load", "0.2"});
    return served;
}

// Every SMC key and HID call of the polls made while `on`.
struct ReadLog
{
    bool on = false;
    std::vector<std::string> keys;
    int hidCalls = 0;
};

class RecordingReader final : public HardwareReader
{
public:
    explicit RecordingReader(std::shared_ptr<ReadLog> log)
        : m_log(std::move(log))
    {
    }
    std::optional<double> number(const std::string& key) const override
    {
        if (m_log->on)
            m_log->keys.push_back(key);
        return m_live.number(key);
    }
    std::vector<std::string> allKeys() const override { return m_live.allKeys(); }
    std::map<std::string, double> hidTemperatures() const override
    {
        if (m_log->on)
            ++m_log->hidCalls;
        return m_live.hidTemperatures();
    }
    void setHIDWanted(const std::optional<std::set<std::string>>& names) const override { m_live.setHIDWanted(names); }

private:
    LiveHardware m_live;
    std::shared_ptr<ReadLog> m_log;
};

HardwarePoller::Environment environment()
{
    HardwarePoller::Environment environment;
    environment.ownPid = static_cast<std::int32_t>(::getpid());
    return environment;
}

bool pollOnce(HardwarePoller& poller, ManualMainQueue& queue, std::size_t* sensors = nullptr)
{
    bool done = false;
    poller.poll([&](HardwareReading reading) {
        if (sensors != nullptr)
            *sensors = reading.sensors.size();
        done = true;
    });
    return queue.runUntil([&] { return done; });
}

void runPolls(benchmark::State& state, bool sampleProcesses)
{
    device();
    ManualMainQueue queue;
    HardwarePoller poller(std::make_unique<LiveHardware>(), queue, queue.clock(), environment());
    const auto first = poller.initialRead(false);
    if (first.fans.size() != 2 || first.sensors.empty()) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    poller.setProcessSampling(sampleProcesses);
    pollOnce(poller, queue);
    std::size_t sensors = 0;
    for (auto _ : state)
        pollOnce(poller, queue, &sensors);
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

// The files a steady-state poll reads (the system sampler's per-poll sources).
const char* const polledFiles[] = {
    "/proc/stat", "/proc/loadavg", "/proc/meminfo", "/proc/pressure/memory", "/sys/firmware/acpi/platform_profile",
};

// Every SMC key and HID call of one steady-state poll, recorded once.
const ReadLog& readsOfAPoll()
{
    static const ReadLog recorded = [] {
        device();
        auto log = std::make_shared<ReadLog>();
        ManualMainQueue queue;
        HardwarePoller poller(std::make_unique<RecordingReader>(log), queue, queue.clock(), environment());
        poller.initialRead(false);
        pollOnce(poller, queue);
        log->on = true;
        pollOnce(poller, queue);
        log->on = false;
        return *log;
    }();
    return recorded;
}

void rawReads(const ReadLog& log)
{
    static char names[256 * SMC_HID_NAME_SLOT];
    static double values[256];
    static char buffer[64 * 1024];
    for (const auto& key : log.keys)
        benchmark::DoNotOptimize(smc_read_number(key.c_str()));
    for (int i = 0; i < log.hidCalls; ++i)
        benchmark::DoNotOptimize(hid_temperatures(names, values, 256));
    for (const char* path : polledFiles) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }
    benchmark::ClobberMemory();
}

// The baseline of the poll: the raw reads on a queue thread of their own, handed over and waited
// for as a poll is.
void BM_RawReadsOfAPoll(benchmark::State& state)
{
    const auto& log = readsOfAPoll();
    if (log.keys.empty()) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    SerialQueue queue("com.pellam.corvane.poll");
    for (auto _ : state)
        queue.sync([&] { rawReads(log); });
    state.counters["keys"] = static_cast<double>(log.keys.size());
}

// The same reads on the benchmark's own thread, for scale: the device's round trips cost less
// from here than from any second thread (where the poll must run), so this is a floor no poll on
// its queue reaches.
void BM_RawReadsOfAPollOnTheCallingThread(benchmark::State& state)
{
    const auto& log = readsOfAPoll();
    if (log.keys.empty()) {
        state.SkipWithError("smcsim did not answer");
        return;
    }
    for (auto _ : state)
        rawReads(log);
    state.counters["keys"] = static_cast<double>(log.keys.size());
}

BENCHMARK(BM_FullPoll)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadsOfAPoll)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadsOfAPollOnTheCallingThread)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullPollWithTopProcesses)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace
