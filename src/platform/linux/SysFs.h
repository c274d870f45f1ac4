#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// Readers of the /sys files the system sampler and machine facts use, rooted at a folder so tests
// run on fixture trees (the live root is "/"). Values keep the kernel's units (µV, µA, µW, µAh,
// µWh, tenths of °C, seconds); a missing or garbled attribute is absent. Safe from any thread.
class SysFs
{
public:
    // One entry of /sys/class/power_supply.
    struct PowerSupply
    {
        std::string name;
        std::string type;   // "Battery", "Mains", "USB", …
        std::string scope;  // "Device" marks a peripheral's battery (mouse, keyboard)
        std::string status; // "Charging", "Discharging", "Not charging", "Full", "Unknown"
        std::string health;
        std::optional<std::int64_t> online;
        std::optional<std::int64_t> capacity; // percent
        std::optional<std::int64_t> chargeNow;
        std::optional<std::int64_t> chargeFull;
        std::optional<std::int64_t> chargeFullDesign;
        std::optional<std::int64_t> energyNow;
        std::optional<std::int64_t> energyFull;
        std::optional<std::int64_t> energyFullDesign;
        std::optional<std::int64_t> voltageNow;
        std::optional<std::int64_t> voltageMinDesign;
        std::optional<std::int64_t> currentNow;
        std::optional<std::int64_t> powerNow;
        std::optional<std::int64_t> temp;
        std::optional<std::int64_t> cycleCount;
        std::optional<std::int64_t> timeToEmptyNow;
        std::optional<std::int64_t> timeToFullNow;
        std::optional<std::int64_t> currentMax;
        std::optional<std::int64_t> voltageMax;
        bool operator==(const PowerSupply&) const = default;
    };

    explicit SysFs(std::filesystem::path root);

    // Every power supply, sorted by name. Absent when the class folder cannot be listed.
    std::optional<std::vector<PowerSupply>> powerSupplies() const;
    // "gpu_busy_percent" of every /sys/class/drm card that has one, as read (not range-checked).
    std::vector<std::int64_t> gpuBusyPercents() const;
    // A /sys/devices/virtual/dmi/id attribute up to its first zero byte, trimmed; empty when absent.
    std::string dmi(const std::string& attribute) const;
    // The board's model from the device tree (/proc/device-tree/model, else
    // /sys/firmware/devicetree/base/model) up to its first zero byte, trimmed; empty when absent.
    // Machines without DMI (most ARM boards) name themselves only there.
    std::string deviceTreeModel() const;
    // The ACPI platform profile ("low-power", "balanced", "performance"); empty when absent.
    std::string platformProfile() const;
    std::optional<int> onlineCpuCount() const;
    // Logical CPUs of the hybrid core types (Intel "cpu_core" and "cpu_atom"); absent elsewhere.
    std::optional<int> performanceCpuCount() const;
    std::optional<int> efficiencyCpuCount() const;

private:
    std::filesystem::path m_root;
};

} // namespace tavelin
