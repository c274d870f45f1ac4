#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/hardware/ThermalState.h"

namespace tavelin {

// Everything about the machine that is not a fan or a temperature, measured by one
// SystemSampler::sample(). Fractions are 0 to 1; bytes, watts, volts, amperes, °C and seconds as
// named. An absent optional means not measured (this machine has no such source), never zero.
// A default-constructed snapshot is the blank one every sample starts from.
struct SystemSnapshot
{
    // The kernel's pressure levels (raw values 1, 2, 4).
    enum class MemoryPressure
    {
        normal = 1,
        warn = 2,
        critical = 4,
    };
    enum class PowerSource
    {
        unknown,
        ac,
        battery,
    };
    // Derived by the views for display; the sampler never sets it.
    enum class BatteryFlow
    {
        charging,
        discharging,
        idle,
        adapterNotPowering,
    };

    std::optional<double> cpuLoad;
    std::optional<double> cpuUser;
    std::optional<double> cpuSystem;
    std::vector<double> coreLoads;
    std::vector<double> loadAverages; // 1, 5 and 15 minutes, or empty
    double uptimeSeconds = 0;
    std::optional<double> gpuLoad;
    std::optional<double> memoryUsed;
    double memoryTotal = 0;
    double memoryApp = 0;
    double memoryWired = 0;
    double memoryCompressed = 0;
    double memoryCached = 0;
    MemoryPressure memoryPressure = MemoryPressure::normal;
    double swapUsed = 0;
    double swapTotal = 0;
    bool isLowPowerMode = false;
    std::optional<double> batteryPower; // W into the battery: positive charging, negative discharging
    std::optional<double> batteryVoltage;
    std::optional<double> batteryAmperage; // signed like batteryPower
    std::optional<double> batteryTemperature;
    std::optional<std::int64_t> batteryMaxCapacity;    // mAh
    std::optional<std::int64_t> batteryDesignCapacity; // mAh
    std::optional<double> timeRemaining;               // s, to full while charging, to empty otherwise
    std::optional<double> systemPower;                 // SMC "PSTR"
    std::optional<double> chargerPower;                // SMC "PDTR" when at least 0.5 W
    std::optional<double> adapterInput;                // SMC "PDTR" as read
    std::optional<double> batteryPowerSMC;             // SMC "PPBR", magnitude
    std::optional<std::int64_t> adapterWatts;
    std::optional<std::int64_t> batteryPercent;
    bool isCharging = false;
    bool onACPower = false;
    PowerSource powerSource = PowerSource::unknown;
    std::optional<std::int64_t> batteryCycles;
    std::optional<std::int64_t> batteryHealth; // percent of design, at most 100
    std::optional<std::string> batteryCondition;
    ThermalState thermalState = ThermalState::nominal;

    bool operator==(const SystemSnapshot&) const = default;
};

} // namespace tavelin
