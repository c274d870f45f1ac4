/*
 * Runs the poller against a simulated SMC device in a child process, so a reading crosses a real
 * socket before it is checked. SetUp starts the device, names its socket in the environment and
 * writes a small /proc and /sys tree; a test then builds the poller and drives it through tick()
 * or poll(). Time and completions belong to the manual queue, so no reading reaches a test until
 * the queue runs. The device must be up before makePoller() unless the test is about a late start.
 */
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "csmc/smc.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/SmcsimProcess.h"
#include "fakes/TempFolder.h"
#include "fakes/TestPaths.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

const Sensor* find(const HardwareReading& reading, const std::string& id)
{
    for (const auto& sensor : reading.sensors) {
        if (sensor.id == id) {
            return &sensor;
        }
    }
    return nullptr;
}

class HardwarePollerSmcsimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so it has to
        // cope with a null poller.
        if (::access((testPaths::binaryDir() + "/bin/smcsim").c_str(), X_OK) != 0) {
            GTEST_SKIP() << "smcsim is not built";
        }
        socket = (folder / "smc.sock").string();
        ASSERT_TRUE(device.serve("two-fan-apple-silicon-laptop", socket, {"--load", "0.2", "--fault", "pressure=1"}));
        ::setenv(SMC_DEVICE_ENV, socket.c_str(), 1);
        // Forget any device an earlier test in this process talked to.
        smc_set_transport(nullptr, nullptr);
        // These counters stay the same for the whole test, 200 busy ticks out of 1000, so later
        // samples show no progress.
        system.write("proc/stat", "cpu 100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0\n");
        system.write("proc/meminfo", "MemTotal: 8000000 kB\nAnonPages: 1000000 kB\n");
        system.write("sys/class/drm/card0/device/gpu_busy_percent", "20\n");
    }

    void TearDown() override
    {
        // The poller goes first, while the transport and the environment variable it was built
        // under are still in place.
        poller.reset();
        smc_set_transport(nullptr, nullptr);
        ::unsetenv(SMC_DEVICE_ENV);
    }

    void makePoller()
    {
        HardwarePoller::Environment environment;
        environment.systemRoot = system.path();
        poller = std::make_unique<HardwarePoller>(std::make_unique<LiveHardware>(), queue, queue.clock(),
                                                  std::move(environment));
    }

    // Polls on a 2 s timer of the main queue until `count` readings arrived.
    std::vector<HardwareReading> tick(int count)
    {
        // Each step waits for its own reading before time moves on. Without that wait a second
        // timer firing could meet a poll in flight and be skipped, leaving the count short. A
        // timeout is only a non-fatal failure, so callers that use at(0) would then throw.
        std::vector<HardwareReading> readings;
        const auto timer = queue.scheduleRepeating(
            2s, [&] { poller->poll([&](HardwareReading reading) { readings.push_back(std::move(reading)); }); });
        for (int i = 0; i < count; ++i) {
            queue.advanceBy(2s);
            EXPECT_TRUE(queue.runUntil([&] { return static_cast<int>(readings.size()) > i; }));
        }
        // The timer's callback refers to the local vector, so it has to be cancelled before the
        // function returns.
        queue.cancel(timer);
        return readings;
    }

    // Members are destroyed in reverse order, so the poller goes before the queue and folders it
    // was given.
    TempFolder folder;
    TempFolder system;
    SmcsimProcess device;
    std::string socket;
    ManualMainQueue queue;
    std::unique_ptr<HardwarePoller> poller;
};

TEST_F(HardwarePollerSmcsimTest, ReadsFansSensorsAggregatesAndTheSystemOnEveryTick)
{
    makePoller();
    const auto initial = poller->initialRead(false);
    EXPECT_TRUE(initial.degradedAggregates.empty());
    const auto readings = tick(3);
    ASSERT_EQ(readings.size(), 3u);
    for (const auto& reading : readings) {
        ASSERT_EQ(reading.fans.size(), 2u);
        EXPECT_EQ(reading.fans[0].name, "Left Fan");
        EXPECT_EQ(reading.fans[0].minRPM, 1200);
        EXPECT_EQ(reading.fans[0].maxRPM, 5700);
        EXPECT_EQ(reading.fans[1].name, "Right Fan");
        EXPECT_EQ(reading.fans[1].maxRPM, 6200);
        EXPECT_FALSE(reading.fans[1].isForced);
        EXPECT_GE(reading.fans[0].currentRPM, 1200);
        EXPECT_TRUE(reading.support.isModeKeys());

        for (const char* id : {"cpu.avg", "cpu.max", "gpu.avg", "gpu.max", "chip.max", "hid:PMU tdie1",
                               "hid:PMU tdie10", "smc:TB0T", "chassis.airflow", "smc:TH0x"}) {
            SCOPED_TRACE(id);
            ASSERT_NE(find(reading, id), nullptr);
            EXPECT_GT(find(reading, id)->value, 1);
            EXPECT_LT(find(reading, id)->value, 130);
        }
        // Both aggregates come from one reading, so the hottest value cannot lie below the
        // average.
        EXPECT_GE(find(reading, "cpu.max")->value, find(reading, "cpu.avg")->value);
        EXPECT_EQ(find(reading, "hid:PMU tdie1")->name, "CPU Die 1");
        EXPECT_TRUE(reading.degradedAggregates.empty());
        EXPECT_FALSE(reading.gpuPowerGated);
        EXPECT_EQ(reading.aggregateInputs.at("chip.max"), (std::vector<std::string>{"cpu.max", "gpu.max"}));

        EXPECT_EQ(reading.stats.systemPower, 8.5);
        EXPECT_EQ(reading.stats.adapterInput, 6.25);
        EXPECT_EQ(reading.stats.chargerPower, 6.25);
        EXPECT_EQ(reading.stats.batteryPowerSMC, 4.0);
        EXPECT_EQ(reading.stats.thermalState, ThermalState::fair);
        EXPECT_EQ(reading.stats.gpuLoad, 0.2);
        // The fixture gives MemTotal in kB: 8000000 times 1024 is 8192000000 bytes.
        EXPECT_EQ(reading.stats.memoryTotal, 8000000.0 * 1024);
    }
    EXPECT_FALSE(readings[0].stats.cpuLoad) << "the system snapshot comes from the fixture tree";
}

TEST_F(HardwarePollerSmcsimTest, ASensorThatDropsOutDegradesItsAggregates)
{
    makePoller();
    poller->initialRead(false);
    // One HID sensor and one SMC key are dropped, which degrades cpu.max and gpu.max. chip.max
    // takes those two as its inputs, so it is degraded as well.
    ASSERT_TRUE(device.control("DROP", 1, "PMU tdie2"));
    ASSERT_TRUE(device.control("DROP", 1, "Tg0D"));
    auto reading = tick(1).at(0);
    EXPECT_EQ(find(reading, "hid:PMU tdie2"), nullptr);
    ASSERT_NE(find(reading, "cpu.max"), nullptr) << "the aggregate reads on with its other inputs";
    EXPECT_EQ(reading.degradedAggregates, (std::set<std::string>{"chip.max", "cpu.max", "gpu.max"}));
    EXPECT_EQ(reading.presentSensorIDs.count("cpu.max"), 1u);

    ASSERT_TRUE(device.control("DROP", 0, "PMU tdie2"));
    ASSERT_TRUE(device.control("DROP", 0, "Tg0D"));
    reading = tick(1).at(0);
    EXPECT_TRUE(reading.degradedAggregates.empty());
    EXPECT_NE(find(reading, "hid:PMU tdie2"), nullptr);
}

TEST_F(HardwarePollerSmcsimTest, ADeviceStartedAfterThePollerIsLearnedWhenItAnswers)
{
    // The device stops before the poller exists, so even the first read finds nobody at the
    // socket. The environment still names the same path, which is why the restart below reuses it.
    device.stop();
    makePoller();
    const auto initial = poller->initialRead(false);
    EXPECT_TRUE(initial.fans.empty());
    EXPECT_TRUE(initial.sensors.empty());
    EXPECT_TRUE(tick(1).at(0).fans.empty());

    ASSERT_TRUE(device.serve("two-fan-apple-silicon-laptop", socket, {"--load", "0.2"}));
    const auto reading = tick(1).at(0);
    ASSERT_EQ(reading.fans.size(), 2u);
    EXPECT_EQ(reading.fans[1].maxRPM, 6200);
    EXPECT_TRUE(reading.support.isModeKeys());
    EXPECT_NE(find(reading, "cpu.max"), nullptr);
}

TEST_F(HardwarePollerSmcsimTest, AnOverlappingPollIsSkipped)
{
    makePoller();
    poller->initialRead(false);
    int first = 0;
    int second = 0;
    poller->poll([&](HardwareReading reading) {
        ++first;
        EXPECT_EQ(reading.fans.size(), 2u);
    });
    // The completion needs the queue to run, so the poller is still busy here however fast the
    // device answered.
    EXPECT_TRUE(poller->isBusy());
    poller->poll([&](HardwareReading) { ++second; });
    ASSERT_TRUE(queue.runUntil([&] { return first == 1; }));
    // Draining the queue gives a wrongly accepted second poll the chance to deliver before the
    // counter is checked.
    queue.runUntilIdle();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(poller->isBusy());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
