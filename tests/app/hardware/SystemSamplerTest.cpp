#include "app/hardware/SystemSampler.h"

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "app/hardware/HardwareHealthReport.h"
#include "app/hardware/HardwareReading.h"
#include "app/hardware/MachineInfo.h"
#include "app/hardware/PowerEvents.h"
#include "fakes/FakePowerSupplyEvents.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"
#include "fakes/TestPaths.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path fixtures = std::filesystem::path(testPaths::sourceDir()) / "tests/fixtures/linux";

// An SMC device answering from a map; unknown keys are unreadable.
struct FakeKeys
{
    std::map<std::string, double> values;
    SystemSampler::KeyReader reader()
    {
        return [this](const std::string& key) -> std::optional<double> {
            const auto it = values.find(key);
            return it == values.end() ? std::nullopt : std::optional<double>(it->second);
        };
    }
};

class SystemSamplerTest : public ::testing::Test
{
protected:
    ManualMainQueue queue;
    FakeKeys keys;
};

TEST_F(SystemSamplerTest, LaptopOnBattery)
{
    SystemSampler sampler(queue.clock(), fixtures / "laptop-battery", keys.reader());
    const auto s = sampler.sample();
    EXPECT_EQ(s.loadAverages, (std::vector<double>{1.25, 0.80, 0.50}));
    EXPECT_EQ(s.uptimeSeconds, Seconds(queue.clock().monotonicNow().time_since_epoch()).count())
        << "time awake from the monotonic clock; /proc/uptime counts time asleep too";
    EXPECT_NE(s.uptimeSeconds, 93784.52);
    EXPECT_EQ(s.gpuLoad, 0.4) << "the busiest card counts";
    EXPECT_EQ(s.memoryTotal, 16000000.0 * 1024);
    EXPECT_EQ(s.memoryApp, 5000000.0 * 1024);
    EXPECT_EQ(s.memoryWired, (8000.0 + 120000 + 20000 + 60000) * 1024);
    EXPECT_EQ(s.memoryCompressed, 50000.0 * 1024);
    EXPECT_EQ(s.memoryCached, (3000000.0 + 100000 + 300000) * 1024);
    EXPECT_EQ(s.memoryUsed, s.memoryApp + s.memoryWired + s.memoryCompressed);
    EXPECT_EQ(s.swapTotal, 4000000.0 * 1024);
    EXPECT_EQ(s.swapUsed, 1000000.0 * 1024);
    EXPECT_TRUE(s.isLowPowerMode);

    EXPECT_EQ(s.powerSource, SystemSnapshot::PowerSource::battery);
    EXPECT_FALSE(s.onACPower);
    EXPECT_FALSE(s.isCharging);
    EXPECT_EQ(s.batteryPercent, 57);
    EXPECT_EQ(s.batteryVoltage, 12.5);
    EXPECT_DOUBLE_EQ(*s.batteryAmperage, -0.96) << "discharging current is negative";
    EXPECT_DOUBLE_EQ(*s.batteryPower, -12.0);
    EXPECT_DOUBLE_EQ(*s.batteryTemperature, 30.1);
    EXPECT_EQ(s.batteryMaxCapacity, 3900);
    EXPECT_EQ(s.batteryDesignCapacity, 4382);
    EXPECT_EQ(s.batteryHealth, 89);
    EXPECT_EQ(s.batteryCycles, 123);
    EXPECT_EQ(s.batteryCondition, "Good");
    EXPECT_EQ(s.timeRemaining, 5400);
    EXPECT_FALSE(s.adapterWatts);
    EXPECT_FALSE(s.systemPower) << "no SMC power keys on this device";
    EXPECT_EQ(s.thermalState, ThermalState::nominal);
}

TEST_F(SystemSamplerTest, LaptopOnACWithoutGraphicsStatistics)
{
    SystemSampler sampler(queue.clock(), fixtures / "laptop-ac", keys.reader());
    const auto s = sampler.sample();
    EXPECT_FALSE(s.gpuLoad);
    EXPECT_EQ(s.swapTotal, 0);
    EXPECT_FALSE(s.isLowPowerMode);
    EXPECT_EQ(s.powerSource, SystemSnapshot::PowerSource::ac) << "a USB-C source is online";
    EXPECT_TRUE(s.onACPower);
    EXPECT_TRUE(s.isCharging);
    EXPECT_EQ(s.batteryPercent, 80) << "from energy_now / energy_full";
    EXPECT_DOUBLE_EQ(*s.batteryAmperage, 2.0) << "power_now / voltage_now while charging";
    EXPECT_DOUBLE_EQ(*s.batteryPower, 24.0);
    EXPECT_EQ(s.batteryMaxCapacity, 4385) << "µWh through the design voltage";
    EXPECT_EQ(s.batteryDesignCapacity, 5000);
    EXPECT_EQ(s.batteryHealth, 87);
    EXPECT_FALSE(s.batteryCycles);
    EXPECT_FALSE(s.batteryCondition) << "an empty health text is no condition";
    EXPECT_EQ(s.timeRemaining, 1800) << "time to full while charging";
    EXPECT_EQ(s.adapterWatts, 65);
}

TEST_F(SystemSamplerTest, DesktopWithOnlyAPeripheralBattery)
{
    SystemSampler sampler(queue.clock(), fixtures / "desktop", keys.reader());
    const auto s = sampler.sample();
    EXPECT_EQ(s.gpuLoad, 0.33) << "150 % is not a reading";
    EXPECT_TRUE(s.onACPower);
    EXPECT_EQ(s.powerSource, SystemSnapshot::PowerSource::ac);
    EXPECT_FALSE(s.batteryPercent) << "a mouse battery is not the machine's";
    EXPECT_FALSE(s.batteryPower);
    EXPECT_FALSE(s.batteryHealth);
    EXPECT_FALSE(s.timeRemaining);
    EXPECT_EQ(s.swapTotal, 0);
    EXPECT_EQ(s.memoryUsed, 4000000.0 * 1024);
}

TEST_F(SystemSamplerTest, EmptyAndGarbageTreesGiveAbsencesNotZeros)
{
    TempFolder root;
    SystemSampler empty(queue.clock(), root.path(), nullptr);
    SystemSnapshot blank;
    blank.uptimeSeconds = Seconds(queue.clock().monotonicNow().time_since_epoch()).count();
    EXPECT_EQ(empty.sample(), blank)
        << "nothing readable: the blank snapshot (but for the uptime), power source unknown";

    root.write("proc/stat", "cpu \xff\xfe garbage\n");
    root.write("proc/meminfo", "MemTotal: -4 kB\nAnonPages: x kB\n");
    root.write("proc/loadavg", "1 2\n");
    root.write("proc/uptime", "soon\n");
    root.write("sys/class/power_supply/BAT0/type", "Battery\n");
    root.write("sys/class/power_supply/BAT0/capacity", "250\n");
    root.write("sys/class/power_supply/BAT0/charge_full", "9223372036854775807\n");
    root.write("sys/class/power_supply/BAT0/charge_full_design", "0\n");
    root.write("sys/class/power_supply/BAT0/voltage_now", "NaN\n");
    root.write("sys/class/power_supply/BAT0/time_to_empty_now", "-1\n");
    root.write("sys/class/drm/card0/device/gpu_busy_percent", "-3\n");
    SystemSampler garbage(queue.clock(), root.path(), nullptr);
    garbage.sample();
    const auto s = garbage.sample();
    EXPECT_FALSE(s.cpuLoad);
    EXPECT_TRUE(s.coreLoads.empty());
    EXPECT_TRUE(s.loadAverages.empty());
    EXPECT_FALSE(s.gpuLoad);
    EXPECT_FALSE(s.memoryUsed);
    EXPECT_FALSE(s.batteryPercent);
    EXPECT_FALSE(s.batteryVoltage);
    EXPECT_FALSE(s.batteryHealth) << "a design capacity of 0 gives no health";
    EXPECT_FALSE(s.timeRemaining);
    EXPECT_EQ(s.powerSource, SystemSnapshot::PowerSource::battery);
}

TEST_F(SystemSamplerTest, ProcessorLoadNeedsTwoSamplesAndSurvivesWrapsAndHotplug)
{
    TempFolder root;
    const auto stat = [&](const std::string& text) { root.write("proc/stat", text); };
    SystemSampler sampler(queue.clock(), root.path(), nullptr);

    stat("cpu 100 0 100 800 0 0 0 0 0 0\ncpu0 50 0 50 400 0 0 0 0\ncpu1 50 0 50 400 0 0 0 0\n");
    auto s = sampler.sample();
    EXPECT_FALSE(s.cpuLoad);
    EXPECT_FALSE(s.cpuUser);
    EXPECT_TRUE(s.coreLoads.empty());

    // +300 user (with nice), +100 system (with irq), +600 idle (with iowait); core 0 fully busy.
    stat("cpu 350 50 150 1300 100 50 0 0 0 0\ncpu0 150 0 50 400 0 0 0 0\ncpu1 50 0 50 500 0 0 0 0\n");
    s = sampler.sample();
    ASSERT_TRUE(s.cpuLoad);
    EXPECT_DOUBLE_EQ(*s.cpuLoad, 0.4);
    EXPECT_DOUBLE_EQ(*s.cpuUser, 0.3);
    EXPECT_DOUBLE_EQ(*s.cpuSystem, 0.1);
    EXPECT_EQ(s.coreLoads, (std::vector<double>{1.0, 0.0}));

    // A counter wrapped: total grew, user shrank.
    stat("cpu 10 0 900 9000 0 0 0 0 0 0\ncpu0 10 0 50 9000 0 0 0 0\ncpu1 100 0 50 550 0 0 0 0\n");
    s = sampler.sample();
    EXPECT_FALSE(s.cpuLoad);
    EXPECT_EQ(s.coreLoads, (std::vector<double>{0.0, 0.5})) << "a wrapped core reads 0";

    // A CPU went offline: the per-core list starts over.
    stat("cpu 15 0 905 9010 0 0 0 0 0 0\ncpu0 20 0 60 9010 0 0 0 0\n");
    s = sampler.sample();
    EXPECT_TRUE(s.coreLoads.empty());
    ASSERT_TRUE(s.cpuLoad);
    EXPECT_DOUBLE_EQ(*s.cpuLoad, 0.5);
}

TEST_F(SystemSamplerTest, BatteryFailureStatesAskForService)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Good", "Good"},
        {"Unknown", std::nullopt},
        {"Dead", "Service Recommended"},
        {"Unspecified failure", "Service Recommended"},
        {"Overheat", "Service Recommended"},
        {"Over voltage", "Service Recommended"},
        {"Cold", "Service Recommended"},
        {"Over current", "Service Recommended"},
        {"Watchdog timer expire", "Service Recommended"},
        {"Safety timer expire", "Service Recommended"},
        {"Warm", "Warm"},
    };
    for (const auto& [health, condition] : cases) {
        SCOPED_TRACE(health);
        TempFolder root;
        root.write("sys/class/power_supply/BAT0/type", "Battery\n");
        root.write("sys/class/power_supply/BAT0/capacity", "50\n");
        root.write("sys/class/power_supply/BAT0/health", std::string(health) + "\n");
        const auto s = SystemSampler(queue.clock(), root.path(), nullptr).sample();
        EXPECT_EQ(s.batteryCondition, condition);
        const auto report = HardwareHealthReport::evaluate(
            {}, {}, {}, s, HelperStateConnected{}, TemperatureUnit::celsius, std::nullopt, std::nullopt, WallTime{});
        const auto battery = std::find_if(report.items.begin(), report.items.end(),
                                          [](const auto& item) { return item.id == "battery"; });
        ASSERT_NE(battery, report.items.end());
        EXPECT_EQ(battery->severity == HardwareHealthReport::Severity::warning, condition == "Service Recommended");
    }
}

TEST_F(SystemSamplerTest, NoBatteryMeansNoBatteryPowerWhateverTheDeviceSays)
{
    keys.values = {{"PPBR", 4}};
    SystemSampler sampler(queue.clock(), fixtures / "desktop", keys.reader());
    HardwareReading reading;
    reading.stats = sampler.sample();
    EXPECT_FALSE(reading.stats.batteryPower);
    EXPECT_FALSE(reading.stats.batteryAmperage);
    EXPECT_EQ(reading.stats.batteryPowerSMC, 4.0) << "the device's own figure is still reported as read";
    SeriesMap<History> history;
    reading.appendHistory(history, WallTime{}, 2);
    EXPECT_EQ(history.count("sys.batt"), 0u);
}

TEST_F(SystemSamplerTest, MemoryStallsMapOntoPressureLevels)
{
    using Level = SystemSnapshot::MemoryPressure;
    const std::pair<std::optional<ProcFs::MemoryStall>, Level> cases[] = {
        {std::nullopt, Level::normal},
        {ProcFs::MemoryStall{0, 0}, Level::normal},
        {ProcFs::MemoryStall{9.99, 9.99}, Level::normal},
        {ProcFs::MemoryStall{10, 0}, Level::warn},
        {ProcFs::MemoryStall{60, 9.99}, Level::warn},
        {ProcFs::MemoryStall{10, 10}, Level::critical},
    };
    for (const auto& [stall, level] : cases) {
        SCOPED_TRACE(stall ? std::to_string(stall->someAvg10) + "/" + std::to_string(stall->fullAvg10) : "none");
        EXPECT_EQ(SystemSampler::memoryPressure(stall), level);
    }
    EXPECT_EQ(SystemSampler(queue.clock(), fixtures / "laptop-battery", nullptr).sample().memoryPressure, Level::warn);
    EXPECT_EQ(SystemSampler(queue.clock(), fixtures / "desktop", nullptr).sample().memoryPressure, Level::normal)
        << "no pressure file";
}

TEST_F(SystemSamplerTest, SmcPowerKeysAreKeptOnlyInRange)
{
    struct Case
    {
        const char* key;
        double value;
        std::optional<double> systemPower, adapterInput, chargerPower, batteryPowerSMC;
    };
    const Case cases[] = {
        {"PSTR", 999.5, 999.5, {}, {}, {}}, {"PSTR", 1000, {}, {}, {}, {}}, {"PSTR", -1, {}, {}, {}, {}},
        {"PSTR", NAN, {}, {}, {}, {}},      {"PDTR", 0.3, {}, 0.3, {}, {}}, {"PDTR", 0.5, {}, 0.5, 0.5, {}},
        {"PPBR", 0, {}, {}, {}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        keys.values = {{c.key, c.value}};
        SystemSampler sampler(queue.clock(), fixtures / "desktop", keys.reader());
        const auto s = sampler.sample();
        EXPECT_EQ(s.systemPower, c.systemPower);
        EXPECT_EQ(s.adapterInput, c.adapterInput);
        EXPECT_EQ(s.chargerPower, c.chargerPower);
        EXPECT_EQ(s.batteryPowerSMC, c.batteryPowerSMC);
    }
}

TEST_F(SystemSamplerTest, SmcBatteryPowerReplacesTheGaugeFigure)
{
    keys.values = {{"PPBR", 12}};
    SystemSampler discharging(queue.clock(), fixtures / "laptop-battery", keys.reader());
    auto s = discharging.sample();
    EXPECT_DOUBLE_EQ(*s.batteryPower, -12);
    EXPECT_DOUBLE_EQ(*s.batteryAmperage, -0.96);

    keys.values = {{"PPBR", 0.04}};
    SystemSampler charging(queue.clock(), fixtures / "laptop-ac", keys.reader());
    s = charging.sample();
    EXPECT_EQ(s.batteryPower, 0.0);
    EXPECT_EQ(s.batteryAmperage, 0.0);
}

TEST_F(SystemSamplerTest, ThermalStateComesFromTheDevice)
{
    const std::pair<double, ThermalState> cases[] = {
        {0, ThermalState::nominal},  {1, ThermalState::fair},    {2, ThermalState::serious},
        {3, ThermalState::critical}, {4, ThermalState::nominal}, {2.5, ThermalState::nominal},
    };
    for (const auto& [value, state] : cases) {
        SCOPED_TRACE(value);
        keys.values = {{SystemSampler::thermalStateKey, value}};
        SystemSampler sampler(queue.clock(), fixtures / "desktop", keys.reader());
        EXPECT_EQ(sampler.sample().thermalState, state);
    }
}

TEST_F(SystemSamplerTest, SlowSourcesRefreshEveryTenSecondsOrOnDemand)
{
    TempFolder root;
    root.write("sys/class/drm/card0/device/gpu_busy_percent", "10\n");
    root.write("sys/class/power_supply/BAT0/type", "Battery\n");
    root.write("sys/class/power_supply/BAT0/capacity", "50\n");
    SystemSampler sampler(queue.clock(), root.path(), nullptr);
    EXPECT_EQ(sampler.sample().gpuLoad, 0.1);

    root.write("sys/class/drm/card0/device/gpu_busy_percent", "20\n");
    root.write("sys/class/power_supply/BAT0/capacity", "49\n");
    queue.advanceBy(9s);
    auto s = sampler.sample();
    EXPECT_EQ(s.gpuLoad, 0.1) << "cached";
    EXPECT_EQ(s.batteryPercent, 50);

    sampler.highFrequencyGPU = true;
    EXPECT_EQ(sampler.sample().gpuLoad, 0.2);
    SystemSampler::notePowerSourceChanged();
    EXPECT_EQ(sampler.sample().batteryPercent, 49) << "a power-source change reads the battery at once";

    sampler.highFrequencyGPU = false;
    root.write("sys/class/drm/card0/device/gpu_busy_percent", "30\n");
    root.write("sys/class/power_supply/BAT0/capacity", "48\n");
    queue.advanceBy(10s);
    s = sampler.sample();
    EXPECT_EQ(s.gpuLoad, 0.3);
    EXPECT_EQ(s.batteryPercent, 48);
}

TEST_F(SystemSamplerTest, APowerSupplyEventReadsTheBatteryAtOnce)
{
    TempFolder root;
    root.write("sys/class/power_supply/AC/type", "Mains\n");
    root.write("sys/class/power_supply/AC/online", "1\n");
    root.write("sys/class/power_supply/BAT0/type", "Battery\n");
    root.write("sys/class/power_supply/BAT0/capacity", "50\n");
    root.write("sys/class/power_supply/BAT0/status", "Charging\n");
    FakePowerSupplyEvents events;
    SystemSampler sampler(queue.clock(), root.path(), nullptr, &events);
    EXPECT_EQ(sampler.sample().powerSource, SystemSnapshot::PowerSource::ac);
    EXPECT_EQ(events.starts, 1);

    root.write("sys/class/power_supply/AC/online", "0\n");
    root.write("sys/class/power_supply/BAT0/status", "Discharging\n");
    queue.advanceBy(1s);
    EXPECT_EQ(sampler.sample().powerSource, SystemSnapshot::PowerSource::ac) << "no event: the 10 s cadence";
    events.fire();
    EXPECT_EQ(sampler.sample().powerSource, SystemSnapshot::PowerSource::battery) << "unplugged, seen at once";
    EXPECT_EQ(events.starts, 1) << "started once";

    // Without events the battery still follows on the 10 s cadence.
    FakePowerSupplyEvents unavailable(false);
    SystemSampler fallback(queue.clock(), root.path(), nullptr, &unavailable);
    EXPECT_EQ(fallback.sample().powerSource, SystemSnapshot::PowerSource::battery);
    root.write("sys/class/power_supply/AC/online", "1\n");
    queue.advanceBy(10s);
    EXPECT_EQ(fallback.sample().powerSource, SystemSnapshot::PowerSource::ac);
}

TEST(MachineInfoTest, ReadsFactsAndFallsBackToTheModel)
{
    const auto laptop = MachineInfo::read(fixtures / "laptop-battery", std::nullopt);
    EXPECT_EQ(laptop.name, "ThinkPad X1 Carbon");
    EXPECT_EQ(laptop.model, "ThinkPad X1 Carbon");
    EXPECT_EQ(laptop.chip, "Intel(R) Core(TM) i7-1185G7 @ 3.00GHz");
    EXPECT_EQ(laptop.activeProcessorCount, 2);
    EXPECT_EQ(laptop.performanceCores, 0);
    EXPECT_EQ(laptop.physicalMemory, 16000000ull * 1024);

    const auto simulated = MachineInfo::read(fixtures / "laptop-ac", std::string("Mac14,2"));
    EXPECT_EQ(simulated.model, "Mac14,2");
    EXPECT_EQ(simulated.name, "Mac14,2") << "no product name: the model stands in";
    EXPECT_EQ(simulated.activeProcessorCount, 12);
    EXPECT_EQ(simulated.performanceCores, 4);
    EXPECT_EQ(simulated.efficiencyCores, 8);

    const auto desktop = MachineInfo::read(fixtures / "desktop", std::nullopt);
    EXPECT_EQ(desktop.activeProcessorCount, 1) << "from /proc/stat when the online list is missing";
    EXPECT_EQ(desktop.chip, "");
}

// Boards without DMI name their model in the device tree, as a string ending in a zero byte.
TEST(MachineInfoTest, WithoutAProductNameTheDeviceTreeNamesTheModel)
{
    const std::string board = std::string("Raspberry Pi 4 Model B Rev 1.4") + '\0';
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string model;
    };
    const Case cases[] = {
        {"proc", {{"proc/device-tree/model", board}}, "Raspberry Pi 4 Model B Rev 1.4"},
        {"firmware", {{"sys/firmware/devicetree/base/model", board}}, "Raspberry Pi 4 Model B Rev 1.4"},
        {"empty proc entry, firmware",
         {{"proc/device-tree/model", std::string(1, '\0')}, {"sys/firmware/devicetree/base/model", "Pine64 ROCKPro64"}},
         "Pine64 ROCKPro64"},
        {"DMI wins",
         {{"sys/devices/virtual/dmi/id/product_name", "OptiPlex 7090\n"}, {"proc/device-tree/model", board}},
         "OptiPlex 7090"},
        {"neither", {}, ""},
    };
    for (const Case& c : cases) {
        TempFolder root;
        for (const auto& [path, text] : c.files)
            root.write(path, text);
        const MachineInfo info = MachineInfo::read(root.path(), std::nullopt);
        EXPECT_EQ(info.model, c.model) << c.name;
        EXPECT_EQ(info.name, c.model) << c.name;
    }
}

TEST(PowerEventsTest, BootTimeFromProcStatAndNoWakeTime)
{
    const auto root = fixtures / "laptop-battery";
    EXPECT_EQ(PowerEvents::time("kern.boottime", root), WallTime(std::chrono::seconds(1765900000)));
    EXPECT_FALSE(PowerEvents::time("kern.waketime", root));
    EXPECT_FALSE(PowerEvents::time("kern.unknown", root));
    EXPECT_FALSE(PowerEvents::time("kern.boottime", fixtures / "desktop")) << "no btime line";
    TempFolder zero;
    zero.write("proc/stat", "btime 0\n");
    EXPECT_FALSE(PowerEvents::time("kern.boottime", zero.path()));
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
