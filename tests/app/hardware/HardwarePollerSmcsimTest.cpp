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
#include "fakes/TempFolder.h"

extern char** environ;

namespace tavelin {
namespace {

using namespace std::chrono_literals;

int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// smcsim as a child process on a temporary socket, this user allowed to write and to fault it.
class Smcsim
{
public:
    bool start(const std::string& socket, const std::vector<std::string>& extra)
    {
        m_socket = socket;
        std::vector<std::string> args{std::string(TAVELIN_BINARY_DIR) + "/bin/smcsim",
                                      "--profile",
                                      std::string(TAVELIN_SOURCE_DIR) + "/profiles/two-fan-apple-silicon-laptop.json",
                                      "--socket",
                                      socket,
                                      "--writer-uid",
                                      std::to_string(::getuid())};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            return false;
        }
        for (int i = 0; i < 500; ++i) {
            if (const int fd = connectTo(socket); fd >= 0) {
                ::close(fd);
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // One control request ("DROP" with a sensor name, …); true when the device accepted it.
    bool control(const char* name, std::uint32_t value, const std::string& argument)
    {
        const int fd = connectTo(m_socket);
        if (fd < 0) {
            return false;
        }
        smc_param request{};
        request.key = smc_key_code(name);
        request.command = SMC_CMD_CONTROL;
        request.data32 = value;
        std::memcpy(request.data, argument.data(), std::min<std::size_t>(argument.size(), SMC_MAX_DATA));
        smc_param reply{};
        const bool sent = ::write(fd, &request, sizeof request) == static_cast<ssize_t>(sizeof request);
        const bool received = sent && ::read(fd, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
        ::close(fd);
        return received && reply.result == 0;
    }

    ~Smcsim()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_socket;
};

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
        if (::access((std::string(TAVELIN_BINARY_DIR) + "/bin/smcsim").c_str(), X_OK) != 0) {
            GTEST_SKIP() << "smcsim is not built";
        }
        socket = (folder / "smc.sock").string();
        ASSERT_TRUE(device.start(socket, {"--load", "0.2", "--fault", "pressure=1"}));
        ::setenv(SMC_DEVICE_ENV, socket.c_str(), 1);
        // Forget any device an earlier test in this process talked to.
        smc_set_transport(nullptr, nullptr);
        system.write("proc/stat", "cpu 100 0 100 800 0 0 0 0 0 0\ncpu0 100 0 100 800 0 0 0 0\n");
        system.write("proc/meminfo", "MemTotal: 8000000 kB\nAnonPages: 1000000 kB\n");
        system.write("sys/class/drm/card0/device/gpu_busy_percent", "20\n");
    }

    void TearDown() override
    {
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
        std::vector<HardwareReading> readings;
        const auto timer = queue.scheduleRepeating(
            2s, [&] { poller->poll([&](HardwareReading reading) { readings.push_back(std::move(reading)); }); });
        for (int i = 0; i < count; ++i) {
            queue.advanceBy(2s);
            EXPECT_TRUE(queue.runUntil([&] { return static_cast<int>(readings.size()) > i; }));
        }
        queue.cancel(timer);
        return readings;
    }

    TempFolder folder;
    TempFolder system;
    Smcsim device;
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
        EXPECT_EQ(reading.stats.memoryTotal, 8000000.0 * 1024);
    }
    EXPECT_FALSE(readings[0].stats.cpuLoad) << "the system snapshot comes from the fixture tree";
}

TEST_F(HardwarePollerSmcsimTest, ASensorThatDropsOutDegradesItsAggregates)
{
    makePoller();
    poller->initialRead(false);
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
    EXPECT_TRUE(poller->isBusy());
    poller->poll([&](HardwareReading) { ++second; });
    ASSERT_TRUE(queue.runUntil([&] { return first == 1; }));
    queue.runUntilIdle();
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(poller->isBusy());
}

} // namespace
} // namespace tavelin
