/*
 * Collects the machine's facts from the proc and sys trees under one root, with fallbacks where a
 * source may be missing. The model is settled first because the name may fall back to it. The live
 * result is kept, so setting the environment variable after the first use has no effect.
 */
#include "app/hardware/MachineInfo.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/linux/ProcFs.h"
#include "platform/linux/SysFs.h"

namespace tavelin {

MachineInfo MachineInfo::read(const std::filesystem::path& root, const std::optional<std::string>& profileModel)
{
    const ProcFs proc(root);
    const SysFs sys(root);
    MachineInfo info;
    const auto product = sys.dmi("product_name");
    if (profileModel && !profileModel->empty())
        info.model = *profileModel;
    else if (!product.empty())
        info.model = product;
    else
        info.model = sys.deviceTreeModel();
    // The profile overrides only the model: with profile A on a machine whose product is B, the
    // model is A and the name stays B.
    info.name = product.empty() ? info.model : product;
    info.chip = proc.cpuModelName();
    if (const auto online = sys.onlineCpuCount()) {
        info.activeProcessorCount = *online;
    } else if (const auto stat = proc.stat()) {
        info.activeProcessorCount = static_cast<int>(stat->cores.size());
    }
    info.performanceCores = sys.performanceCpuCount().value_or(0);
    info.efficiencyCores = sys.efficiencyCpuCount().value_or(0);
    if (const auto memory = proc.memory(); memory && memory->memTotal) {
        info.physicalMemory = *memory->memTotal;
    }
    return info;
}

const MachineInfo& MachineInfo::current()
{
    static const MachineInfo info = [] {
        const char* simulated = std::getenv("TAVELIN_MACHINE_MODEL");
        return read("/", simulated && *simulated ? std::optional<std::string>(simulated) : std::nullopt);
    }();
    return info;
}

} // namespace tavelin
