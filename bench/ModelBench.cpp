// The profile part of the control tick: for every fan of a reading, evaluate its cooling profile,
// govern the demand and turn it into a speed. Runs on the main thread each tick. The profile is
// prepared for the machine's sensors once per discovery, as the controller does (BM_Prepare*).
#include <string>

#include <benchmark/benchmark.h>

#include "app/model/CoolingProfile.h"
#include "app/model/DemandGovernor.h"
#include "app/model/ProfileEvaluator.h"

namespace tavelin {
namespace {

struct Reading
{
    std::vector<Sensor> sensors; // in discovery order, as the poller gives them
    std::set<std::string> discovered;
    std::map<std::string, std::vector<std::string>> aggregateInputs;
    std::set<std::string> degraded;
};

// A reading shaped like a laptop's: a few dozen raw keys behind the aggregates a profile uses.
Reading laptopReading()
{
    Reading reading;
    const auto add = [&](const std::string& id, double value) {
        reading.sensors.push_back(Sensor{id, id, SensorGroup::cpu, value});
        reading.discovered.insert(id);
    };
    std::vector<std::string> cpu;
    std::vector<std::string> gpu;
    for (int i = 0; i < 12; ++i) {
        cpu.push_back("smc:Tp" + std::to_string(10 + i));
        add(cpu.back(), 55 + i);
    }
    for (int i = 0; i < 4; ++i) {
        gpu.push_back("smc:Tg" + std::to_string(10 + i));
        add(gpu.back(), 50 + i);
    }
    for (int i = 0; i < 24; ++i)
        add("smc:Tx" + std::to_string(10 + i), 35 + i * 0.5);
    add("smc:Ts0P", 31.5);
    add("smc:Ts1P", 30.2);
    add("smc:TaLP", 36);
    add("smc:TaRP", 37.5);
    add("cpu.max", 66);
    add("cpu.avg", 60.5);
    add("gpu.max", 53);
    add("gpu.avg", 51.5);
    add("chip.max", 66);
    reading.aggregateInputs["cpu.max"] = cpu;
    reading.aggregateInputs["gpu.max"] = gpu;
    reading.aggregateInputs["chip.max"] = {"cpu.max", "gpu.max"};
    reading.aggregateInputs["chassis.airflow"] = {"smc:TaLP", "smc:TaRP"};
    add("chassis.airflow", 37.5);
    return reading;
}

void profileTick(benchmark::State& state, const CoolingProfile& profile)
{
    const Reading reading = laptopReading();
    const std::vector<Fan> fans{{0, "Left", 1200, 6000, 2400, 2400, true}, {1, "Right", 1200, 5800, 2300, 2300, true}};
    std::vector<DemandGovernor> governors(fans.size());
    ProfileEvaluator evaluator(profile, reading.discovered, reading.aggregateInputs);
    MonoTime now{};
    for (auto _ : state) {
        now += std::chrono::seconds(2);
        for (std::size_t i = 0; i < fans.size(); ++i) {
            const auto evaluation = evaluator.evaluate(reading.sensors, reading.degraded, false, TemperatureUnit::celsius);
            const auto output = governors[i].step(evaluation.rawDemand, profile.response, profile.autoAtIdle,
                                                  evaluation.sensorMissing, now);
            benchmark::DoNotOptimize(CoolingProfile::rpm(output.demand, fans[i]));
            benchmark::DoNotOptimize(evaluation.winningInput.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fans.size()));
    state.counters["perFan"] = benchmark::Counter(
        static_cast<double>(fans.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TickBalancedTwoFans(benchmark::State& state)
{
    profileTick(state, CoolingProfile::balanced());
}
BENCHMARK(BM_TickBalancedTwoFans);

void BM_TickCoolChassisTwoFans(benchmark::State& state)
{
    profileTick(state, CoolingProfile::coolChassis());
}
BENCHMARK(BM_TickCoolChassisTwoFans);

void BM_TickQuietTwoFans(benchmark::State& state)
{
    profileTick(state, CoolingProfile::quiet());
}
BENCHMARK(BM_TickQuietTwoFans);

void BM_TickPerformanceTwoFans(benchmark::State& state)
{
    profileTick(state, CoolingProfile::performance());
}
BENCHMARK(BM_TickPerformanceTwoFans);

// What a new discovery costs once: the profile judged and its sensors resolved to slots.
void BM_PrepareQuiet(benchmark::State& state)
{
    const Reading reading = laptopReading();
    for (auto _ : state) {
        ProfileEvaluator evaluator(CoolingProfile::quiet(), reading.discovered, reading.aggregateInputs);
        benchmark::DoNotOptimize(evaluator.slotSensorIDs().data());
    }
}
BENCHMARK(BM_PrepareQuiet);

} // namespace
} // namespace tavelin
