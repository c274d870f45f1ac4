#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavelin {

// Facts about the machine that do not change while the application runs. Sources: the DMI
// product name (/sys/devices/virtual/dmi/id) or, on a machine without one, the device tree's
// model; the processor's model name (/proc/cpuinfo), online and hybrid-core CPU lists
// (/sys/devices), MemTotal (/proc/meminfo). A simulated machine names its model through the
// hardware profile it was recorded from. Unknown texts are empty and unknown counts 0.
struct MachineInfo
{
    std::string name;  // product name; the model when there is none
    std::string model; // model identifier
    std::string chip;  // processor brand text
    int activeProcessorCount = 0;
    int performanceCores = 0;
    int efficiencyCores = 0;
    std::uint64_t physicalMemory = 0; // bytes

    bool operator==(const MachineInfo&) const = default;

    // Reads the facts under a root folder ("/" live). profileModel, when given, is the model
    // identifier of the simulated machine and wins over DMI.
    static MachineInfo read(const std::filesystem::path& root, const std::optional<std::string>& profileModel);
    // The running machine, read once on first use (thread-safe) and kept. TAVELIN_MACHINE_MODEL,
    // when set and not empty, is the model identifier of the simulated machine being served.
    static const MachineInfo& current();
};

} // namespace tavelin
