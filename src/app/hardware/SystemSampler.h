#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hardware/SystemSnapshot.h"
#include "csmc/smc.h"
#include "platform/linux/PowerSupplyEvents.h"
#include "platform/linux/ProcFs.h"
#include "platform/linux/SysFs.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// Measures load, memory, power, battery and thermal state into a SystemSnapshot. Sources: /proc
// (stat, meminfo, loadavg, pressure/memory), /sys (power_supply, drm gpu_busy_percent, ACPI
// platform profile) under the given root, the monotonic clock for time awake, and the SMC
// device's power and thermal keys through `smcKey`. Used from one serial queue only (the
// poller's); not reentrant. Graphics load and the battery are slow reads and refresh at most every
// 10 s (monotonic clock) unless asked for more often, or at once after a power-supply event.
class SystemSampler
{
public:
    // An SMC key's decoded value, absent when it cannot be read.
    using KeyReader = std::function<std::optional<double>(const std::string& key)>;

    // The SMC key the device reports its thermal pressure in (0 nominal … 3 critical).
    static constexpr const char* thermalStateKey = SMC_THERMAL_PRESSURE_KEY;

    // `powerEvents` (may be null, must outlive the sampler) is started at the first sample and
    // makes a power-source change read the battery at once; without it the battery is read on the
    // 10 s cadence only.
    SystemSampler(const Clock& clock,
                  std::filesystem::path root,
                  KeyReader smcKey,
                  PowerSupplyEvents* powerEvents = nullptr);

    SystemSnapshot sample();
    // Fills gpuLoad from the busiest card; leaves it alone when no card reports a usable value.
    void readGPULoad(SystemSnapshot& snapshot) const;

    // The condition text of a power_supply "health" value: absent when unknown, serviceRecommended
    // for every failure state, the kernel's text otherwise.
    static std::optional<std::string> batteryCondition(std::string_view health);
    static constexpr std::string_view serviceRecommended = "Service Recommended";

    // The level a memory stall share maps to (normal where the kernel keeps no pressure figures).
    static SystemSnapshot::MemoryPressure memoryPressure(const std::optional<ProcFs::MemoryStall>& stall);

    // Read graphics load on every sample; the poller sets it on its queue.
    bool highFrequencyGPU = false;

    // Marks the battery for a read at the next sample (a power-source change was seen). Safe from
    // any thread; shared by every sampler of the process.
    static void notePowerSourceChanged();

    // The poller's fresh graphics reading stores its result here.
    std::optional<double> cachedGPULoad;
    std::optional<MonoTime> gpuReadAt;

private:
    struct Ticks
    {
        std::uint64_t user = 0;
        std::uint64_t system = 0;
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };
    struct CoreTicks
    {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
    };

    void readCPU(const std::optional<ProcFs::Stat>& stat, SystemSnapshot& snapshot);
    std::vector<double> coreLoads(const std::optional<ProcFs::Stat>& stat);
    void readMemory(SystemSnapshot& snapshot) const;
    // True when the machine has a battery of its own (a peripheral's does not count).
    bool readBattery(SystemSnapshot& snapshot) const;
    std::optional<double> smcPower(const char* key) const;

    const Clock& m_clock;
    ProcFs m_proc;
    SysFs m_sys;
    KeyReader m_smcKey;
    std::optional<Ticks> m_lastTicks;
    std::vector<CoreTicks> m_lastCoreTicks;
    SystemSnapshot m_battery;
    std::optional<MonoTime> m_batteryReadAt;
    bool m_batteryFound = false;
    PowerSupplyEvents* m_powerEvents = nullptr;
    bool m_powerEventsStarted = false;

    static std::atomic<bool> s_powerSourceChanged;
};

} // namespace tavelin
