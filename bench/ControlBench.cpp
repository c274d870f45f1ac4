// The control engine's own costs.
// BM_ControlPass: one processed reading without the poll (apply the reading, rules, desired speeds
// and commands, alert evaluation, the CSV row hand-off and history recording) for two fans on one
// cooling profile and about 50 sensors, on virtual time with a helper that answers at once.
// BM_ModeChangeToSmc: a mode change until the helper's "OK" is back (controller -> helper client
// -> corvane-helper -> smcsim), against BM_PingPlusDirectSetWrites: one "PING" round trip to the
// same helper plus the SMC reads and writes a "SET" makes, done here directly through CSMC.
// BM_BareSetAgainstBaseline: the helper's own part of a mode change, without the application.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "app/control/FanController.h"
#include "app/control/HardwarePolling.h"
#include "app/control/HelperClient.h"
#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "app/model/CoolingProfile.h"
#include "csmc/smc.h"
#include "fakes/ControllerFixture.h"
#include "fakes/LineSocketClient.h"
#include "fakes/SmcsimProcess.h"
#include "platform/identity/CodeIdentity.h"
#include "fakes/TestPaths.h"

namespace {

using namespace tavelin;
using namespace std::chrono_literals;

HardwareReading fiftySensorReading()
{
    HardwareReading reading = ControllerFixture::twoFanReading();
    reading.sensors = {
        {"cpu.avg", "CPU Average", SensorGroup::cpu, 55},  {"cpu.max", "CPU Hottest", SensorGroup::cpu, 61},
        {"gpu.avg", "GPU Average", SensorGroup::gpu, 48},  {"gpu.max", "GPU Hottest", SensorGroup::gpu, 50},
        {"chip.max", "Chip Hottest", SensorGroup::cpu, 61},
    };
    for (int i = 0; i < 45; ++i)
        reading.sensors.push_back({"smc:Tp" + std::to_string(i), "Die " + std::to_string(i), SensorGroup::cpu,
                                   45.0 + i * 0.3});
    for (const auto& sensor : reading.sensors)
        reading.presentSensorIDs.insert(sensor.id);
    reading.aggregateInputs["cpu.max"] = {"smc:Tp0", "smc:Tp1", "smc:Tp2"};
    reading.stats.cpuLoad = 0.3;
    reading.stats.systemPower = 12;
    return reading;
}

void BM_ControlPass(benchmark::State& state)
{
    ControllerFixture fixture;
    fixture.poller.reading = fiftySensorReading();
    auto& controller = fixture.start();
    controller.setAlertRules({AlertRule::defaultFanFault()});
    const CoolingProfile& profile = CoolingProfile::balanced();
    controller.setModes({{0, FanMode::Profile{profile}}, {1, FanMode::Profile{profile}}});
    controller.setUpdateInterval(0.5);
    fixture.poller.reading.fans[0].isForced = true;
    fixture.poller.reading.fans[1].isForced = true;
    fixture.tick(0.5);
    double temperature = 50;
    for (auto _ : state) {
        // A slightly different reading each pass, as the hardware gives.
        temperature = temperature > 70 ? 50 : temperature + 0.01;
        fixture.poller.reading.sensors[0].value = temperature;
        fixture.tick(0.5);
    }
    state.counters["sensors"] = static_cast<double>(fixture.poller.reading.sensors.size());
}
BENCHMARK(BM_ControlPass)->Unit(benchmark::kMicrosecond);

// smcsim and corvane-helper on private sockets, the helper trusting this program.
struct Daemons
{
    Daemons()
    {
        if (!smc.started)
            return;
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return;
        const auto identity = readCodeIdentityFile(std::string(self) + ".identity");
        if (!identity)
            return;
        helperSocket = (smc.folder / "helper.sock").string();
        ::setenv("TAVELIN_HELPER_SOCKET", helperSocket.c_str(), 1);
        const std::string requirement = "identifier \"" + identity->identifier + "\" and cdhash H\"" +
                                        identity->cdhash + "\"";
        ready = helper.startProgram(testPaths::binaryDir() + "/bin/corvane-helper", {requirement},
                                    helperSocket, (smc.folder / "helper.err").string());
        smc_set_transport(nullptr, nullptr);
    }

    ServedSmcsim smc{"two-fan-apple-silicon-laptop", {"--load", "0"}};
    SmcsimProcess helper;
    std::string helperSocket;
    bool ready = false;
};

double percentile(const std::vector<double>& sorted, double p)
{
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

void reportPercentiles(benchmark::State& state, std::vector<double>& microseconds, const std::string& prefix = "")
{
    std::sort(microseconds.begin(), microseconds.end());
    state.counters[prefix + "p50_us"] = percentile(microseconds, 0.5);
    state.counters[prefix + "p99_us"] = percentile(microseconds, 0.99);
}

// Both sets' percentiles, and their ratios to the baseline's.
void reportAgainstBaseline(benchmark::State& state, std::vector<double>& measured, const std::string& name,
                           std::vector<double>& baseline)
{
    reportPercentiles(state, measured, name + "_");
    reportPercentiles(state, baseline, "base_");
    state.counters["ratio_p50"] = percentile(measured, 0.5) / percentile(baseline, 0.5);
    state.counters["ratio_p99"] = percentile(measured, 0.99) / percentile(baseline, 0.99);
}

// The baseline. Opening it unlocks manual control of the fan directly, as the helper's first "SET"
// does. One step: a "PING" round trip to the helper, then what the helper's "SET" does once manual
// control is unlocked, directly through CSMC: the fan count (twice), the fan's range, its mode key
// (found, then read as manual) and the target write.
class DirectSetBaseline
{
public:
    explicit DirectSetBaseline(const Daemons& daemons)
        : m_ping(daemons.helperSocket)
    {
        smc_write_number("Ftst", 1);
        smc_write_number("F1Md", 1);
    }

    // False when the PING went unanswered.
    bool step(double rpm)
    {
        if (m_ping.request("PING") != "OK")
            return false;
        (void)smc_read_number("FNum");
        (void)smc_read_number("FNum");
        (void)smc_read_number("F1Mn");
        (void)smc_read_number("F1Mx");
        (void)smc_read_number("F1Md");
        (void)smc_read_number("F1Md");
        smc_write_number("F1Tg", rpm);
        return true;
    }

private:
    LineSocketClient m_ping;
};

double microsecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Forwards to the live client and notes when each reply has reached the main queue.
class TimedTransport final : public HelperTransport
{
public:
    explicit TimedTransport(HelperTransport& inner)
        : m_inner(inner)
    {
    }
    bool isInstalled() const override { return m_inner.isInstalled(); }
    void send(std::string command, Completion completion) override
    {
        m_inner.send(std::move(command), [this, completion = std::move(completion)](std::optional<std::string> reply) {
            if (completion)
                completion(reply);
            lastReply = reply;
            ++replies;
        });
    }
    std::optional<std::string> sendSync(const std::string& command,
                                        std::optional<std::chrono::milliseconds> timeout) override
    {
        return m_inner.sendSync(command, timeout);
    }
    void disconnect() override { m_inner.disconnect(); }
    Expected<void, std::string> install() override { return m_inner.install(); }
    Expected<void, std::string> uninstall() override { return m_inner.uninstall(); }

    int replies = 0;
    std::optional<std::string> lastReply;

private:
    HelperTransport& m_inner;
};

// True when smcsim and the helper run; else the benchmark is skipped, saying so.
bool running(benchmark::State& state, const Daemons& daemons)
{
    if (!daemons.ready)
        state.SkipWithError("smcsim or corvane-helper did not start (build them first)");
    return daemons.ready;
}

// The application's controller on the running helper, through the client the application uses.
struct ControllerOnHelper
{
    ManualMainQueue main;
    MemoryPreferencesStore defaults;
    HelperClient client;
    TimedTransport timed;
    HardwarePollerAdapter poller;
    std::optional<FanController> controller;

    explicit ControllerOnHelper(const Daemons& daemons)
        : client(main, clientOptions(daemons))
        , timed(client)
        , poller(std::make_unique<HardwarePoller>(std::make_unique<LiveHardware>(), main, main.clock(),
                                                  HardwarePoller::Environment{}))
    {
        FanController::Options options;
        options.runsHardware = true;
        FanController::Dependencies dependencies {.defaults = defaults,
                                                  .helper = timed,
                                                  .mainQueue = main,
                                                  .clock = main.clock(),
                                                  .calendar = *Calendar::inTimeZone("UTC")};
        dependencies.poller = &poller;
        controller.emplace(std::move(dependencies), options);
    }

    // True once the helper trusts this program and its first SET has unlocked manual control (the
    // waits happen there, so measurements start after it).
    bool start()
    {
        if (!main.runUntil([&] { return std::holds_alternative<HelperStateConnected>(controller->helperState()); }))
            return false;
        controller->setModes({{0, FanMode::Constant{3000}}});
        main.runUntil([&] { return timed.replies >= 2; });
        return true;
    }

    // True when the helper trusts this program; else the benchmark is skipped, saying so.
    bool trusted(benchmark::State& state)
    {
        if (!start()) {
            state.SkipWithError("the helper did not trust this program");
            return false;
        }
        return true;
    }

    struct ModeChange
    {
        // Until setModes returned, and until the helper's reply reached the main queue.
        double setModesMicroseconds = 0;
        double microseconds = 0;
    };
    // One mode change to a fixed speed; none when the helper refused it.
    std::optional<ModeChange> changeMode(double rpm)
    {
        const int before = timed.replies;
        const auto start = std::chrono::steady_clock::now();
        controller->setModes({{0, FanMode::Constant{rpm}}});
        const double returned = microsecondsSince(start);
        main.runUntil([&] { return timed.replies > before; });
        const double replied = microsecondsSince(start);
        if (timed.lastReply != "OK")
            return std::nullopt;
        return ModeChange {returned, replied};
    }

private:
    static HelperClient::Options clientOptions(const Daemons& daemons)
    {
        HelperClient::Options options;
        options.enabled = true;
        options.socketPath = daemons.helperSocket;
        options.installedPath = daemons.helperSocket;
        return options;
    }
};

void BM_ModeChangeToSmc(benchmark::State& state)
{
    Daemons daemons;
    if (!running(state, daemons))
        return;
    ControllerOnHelper connected(daemons);
    if (!connected.trusted(state))
        return;

    std::vector<double> microseconds;
    double setModesUs = 0;
    double rpm = 3000;
    for (auto _ : state) {
        rpm = rpm >= 4000 ? 3000 : rpm + 100;
        const auto change = connected.changeMode(rpm);
        if (!change) {
            state.SkipWithError("the helper refused the speed");
            return;
        }
        setModesUs += change->setModesMicroseconds;
        microseconds.push_back(change->microseconds);
    }
    reportPercentiles(state, microseconds);
    state.counters["set_modes_us"] = setModesUs / static_cast<double>(microseconds.size());
}
BENCHMARK(BM_ModeChangeToSmc)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PingPlusDirectSetWrites(benchmark::State& state)
{
    Daemons daemons;
    if (!running(state, daemons))
        return;
    DirectSetBaseline base(daemons);
    std::vector<double> microseconds;
    double rpm = 3000;
    for (auto _ : state) {
        rpm = rpm >= 4000 ? 3000 : rpm + 100;
        const auto start = std::chrono::steady_clock::now();
        if (!base.step(rpm)) {
            state.SkipWithError("PING went unanswered");
            return;
        }
        microseconds.push_back(microsecondsSince(start));
    }
    reportPercentiles(state, microseconds);
}
BENCHMARK(BM_PingPlusDirectSetWrites)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The two above, interleaved in one run: a mode change, then the baseline, and again, so both see
// the same load on a shared machine. Reports both sets of percentiles and their ratios.
void BM_ModeChangeAgainstBaseline(benchmark::State& state)
{
    Daemons daemons;
    if (!running(state, daemons))
        return;
    ControllerOnHelper connected(daemons);
    if (!connected.trusted(state))
        return;
    DirectSetBaseline base(daemons);

    std::vector<double> modeChange;
    std::vector<double> baseline;
    double rpm = 3000;
    for (auto _ : state) {
        rpm = rpm >= 4000 ? 3000 : rpm + 100;
        const auto change = connected.changeMode(rpm);
        if (!change) {
            state.SkipWithError("the helper refused the speed");
            return;
        }
        modeChange.push_back(change->microseconds);

        const auto start = std::chrono::steady_clock::now();
        if (!base.step(rpm)) {
            state.SkipWithError("PING went unanswered");
            return;
        }
        baseline.push_back(microsecondsSince(start));
    }
    reportAgainstBaseline(state, modeChange, "change", baseline);
}
BENCHMARK(BM_ModeChangeAgainstBaseline)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The helper's share alone: a "SET" from a bare blocking connection (no application, no thread
// hand-off), interleaved with the same baseline. Its ratio is the floor of the mode change's.
void BM_BareSetAgainstBaseline(benchmark::State& state)
{
    Daemons daemons;
    if (!running(state, daemons))
        return;
    LineSocketClient setter(daemons.helperSocket);
    DirectSetBaseline base(daemons);

    std::vector<double> bareSet;
    std::vector<double> baseline;
    double rpm = 3000;
    for (auto _ : state) {
        rpm = rpm >= 4000 ? 3000 : rpm + 100;
        auto start = std::chrono::steady_clock::now();
        if (setter.request("SET 1 " + std::to_string(static_cast<int>(rpm))) != "OK") {
            state.SkipWithError("the helper refused the speed");
            return;
        }
        bareSet.push_back(microsecondsSince(start));

        start = std::chrono::steady_clock::now();
        if (!base.step(rpm)) {
            state.SkipWithError("PING went unanswered");
            return;
        }
        baseline.push_back(microsecondsSince(start));
    }
    reportAgainstBaseline(state, bareSet, "set", baseline);
}
BENCHMARK(BM_BareSetAgainstBaseline)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace
