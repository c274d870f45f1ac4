// The two persistence steps that run on every control tick: handing one CSV row to the logger
// (and what its queue then does with it), and recording one reading into the history store; and
// the history store's flush, once a minute, of a whole day.
#include "app/shell/CSVLogger.h"
#include "app/shell/HistoryStore.h"
#include "fakes/ManualMainQueue.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <malloc.h>
#include <unistd.h>

namespace tavelin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A laptop-sized reading: two fans, twenty charted or listed sensors, twenty raw SMC keys.
HardwareReading typicalReading()
{
    HardwareReading reading;
    reading.fans = {Fan {0, "Left", 1200, 6000, 2400, 2400, true}, Fan {1, "Right", 1200, 6000, 2410, 2400, true}};
    const SensorGroup groups[] = {SensorGroup::cpu, SensorGroup::gpu, SensorGroup::storage, SensorGroup::battery,
                                  SensorGroup::system};
    for (int i = 0; i < 20; ++i)
        reading.sensors.push_back({"smc:Tp" + std::to_string(10 + i), "Sensor", groups[i % 5], 40.0 + i * 0.37});
    for (int i = 0; i < 20; ++i)
        reading.sensors.push_back({"smc:Tz" + std::to_string(10 + i), "Raw", SensorGroup::other, 35.5});
    reading.sensors.push_back({"cpu.max", "CPU", SensorGroup::cpu, 61.2});
    reading.sensors.push_back({"cpu.avg", "CPU", SensorGroup::cpu, 55.1});
    reading.stats.cpuLoad = 0.42;
    reading.stats.gpuLoad = 0.11;
    reading.stats.systemPower = 18.25;
    reading.stats.memoryUsed = 9.5e9;
    reading.stats.swapUsed = 1e8;
    reading.stats.swapTotal = 2e9;
    reading.stats.batteryPower = -12.5;
    reading.stats.batteryPercent = 77;
    return reading;
}

struct ScratchFolder
{
    fs::path path;
    ScratchFolder()
    {
        char pattern[] = "/tmp/persistencebench.XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void waitForQueue(CSVLogger& logger)
{
    auto group = std::make_shared<DispatchGroup>();
    logger.flushAsync(group);
    group->wait(10s);
}

// What the tick pays: one flag read under the lock and a copy of the reading onto the queue.
void BM_CSVLoggerLogCall(benchmark::State& state)
{
    ScratchFolder folder;
    SystemClock clock;
    CSVLogger logger(clock.wallNow(), clock, *Calendar::inTimeZone("UTC"));
    logger.updateConfig({true, folder.path.string(), CSVLoggingConfig::Rotation::single, 500});
    const auto reading = typicalReading();
    const std::map<FanId, FanMode> modes {{0, FanMode::Constant {2400}}};
    WallTime at = clock.wallNow();
    std::int64_t count = 0;
    for (auto _ : state) {
        logger.log(reading, modes, {}, at);
        at += 2s;
        if (++count % 1000 == 0) {
            state.PauseTiming();
            waitForQueue(logger); // keeps the backlog, and so memory, bounded
            state.ResumeTiming();
        }
    }
    waitForQueue(logger);
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_CSVLoggerLogCall);

// Everything one row costs from the tick to the disk: formatting and buffering on the queue, and
// its share of a batch write (open, lock, header check, append, close every 10 rows).
void BM_CSVLoggerRowToDisk(benchmark::State& state)
{
    ScratchFolder folder;
    SystemClock clock;
    CSVLogger logger(clock.wallNow(), clock, *Calendar::inTimeZone("UTC"));
    logger.updateConfig({true, folder.path.string(), CSVLoggingConfig::Rotation::single, 500});
    const auto reading = typicalReading();
    const std::map<FanId, FanMode> modes {{0, FanMode::Constant {2400}}};
    WallTime at = clock.wallNow();
    constexpr int rowsPerRound = 100;
    for (auto _ : state) {
        for (int i = 0; i < rowsPerRound; ++i) {
            logger.log(reading, modes, {}, at);
            at += 2s;
        }
        waitForQueue(logger);
        state.PauseTiming();
        // Stay far below the size cap so every round really appends.
        fs::remove(folder.path / "tavelin-log.csv");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rowsPerRound);
}
BENCHMARK(BM_CSVLoggerRowToDisk)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CSVLoggerFormat(benchmark::State& state)
{
    const auto reading = typicalReading();
    const std::map<FanId, FanMode> modes {{0, FanMode::Constant {2400}}};
    const WallTime at = std::chrono::system_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(CSVLogger::format(reading, modes, {}, at));
}
BENCHMARK(BM_CSVLoggerFormat);

// One reading into the minute buckets and peaks, on the main queue. With a file, every 60 s of
// reading time also asks the write queue for a write, which then reads the store beside it.
void BM_HistoryStoreRecord(benchmark::State& state)
{
    ScratchFolder folder;
    ManualMainQueue main;
    std::optional<fs::path> file;
    if (state.range(0))
        file = folder.path / "history-v1.json";
    HistoryStore store(file, true, main);
    const auto reading = typicalReading();
    WallTime at = main.clock().wallNow();
    // A full day first, so trimming and snapshots work on full series.
    for (int i = 0; i < 43200; ++i) {
        store.record(reading, at);
        at += 2s;
    }
    for (auto _ : state) {
        store.record(reading, at);
        at += 2s;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryStoreRecord)->Arg(0)->Arg(1)->ArgNames({"withFile"});

// A day of `seriesCount` series (1440 buckets each) and as many peaks.
HistoryStore::DiskPayload fullDay(int seriesCount, double lastMinute)
{
    HistoryStore::DiskPayload payload;
    for (int s = 0; s < seriesCount; ++s) {
        const std::string key = s < 2 ? "fan." + std::to_string(s) : "smc:T" + std::to_string(s);
        auto& buckets = payload.series[key];
        for (int m = 0; m < 1440; ++m) {
            const double value = 40 + 0.37 * s + 0.013 * m;
            buckets.push_back({lastMinute - 60.0 * (1439 - m), value - 1.5, value * 30, 30, value + 2.25});
        }
        payload.persistentPeaks[key] = 90.125 + s;
    }
    return payload;
}

void BM_HistoryEncode(benchmark::State& state)
{
    const auto payload = fullDay(static_cast<int>(state.range(0)), 1.8e9);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto text = HistoryStore::encode(payload);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["fileMiB"] = static_cast<double>(bytes) / 1048576.0;
}
BENCHMARK(BM_HistoryEncode)->Arg(40)->Arg(300)->ArgNames({"series"})->Unit(benchmark::kMillisecond);

std::int64_t statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field));
    return 0;
}

// A flush of a store holding a full day, as the minute timer makes it: the request on the main
// queue, then encoding and the atomic write on the store's queue (process CPU time counts both).
// After the first, each write copies the text of complete buckets from the file the last one left,
// as every flush but the first after launch does; BM_HistoryEncode is the cost of converting all.
// peakOverStoreMiB: how far the resident peak rose above what the loaded store held.
void BM_HistoryFlush(benchmark::State& state)
{
    ScratchFolder folder;
    const auto file = folder.path / "history-v1.json";
    ManualMainQueue main;
    const double now = std::floor(secondsSinceEpoch(main.clock().wallNow()) / 60) * 60;
    {
        std::ofstream out(file, std::ios::binary);
        out << HistoryStore::encode(fullDay(static_cast<int>(state.range(0)), now));
    }
    HistoryStore store(file, true, main);
    // Loading went through a parse tree: its memory goes back to the system, and the peak that
    // counts starts now.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto before = statusKiB("VmRSS:");
    for (auto _ : state) {
        auto group = std::make_shared<DispatchGroup>();
        store.flushAsync(group);
        if (!group->wait(60s))
            state.SkipWithError("the flush did not finish");
    }
    state.counters["peakOverStoreMiB"] = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}
BENCHMARK(BM_HistoryFlush)
    ->Arg(40)
    ->Arg(300)
    ->ArgNames({"series"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace
} // namespace tavelin
