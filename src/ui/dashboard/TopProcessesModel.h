#pragma once

#include "ui/common/ProcessRowModel.h"
#include "ui/dashboard/DashboardModel.h"

#include <vector>

namespace tavelin {

// The top-processes card: one full row per process of the last reading, in the sampler's order;
// none before the first sample or while sampling is off, when the card says it is measuring.
struct TopProcessesModel
{
    std::vector<ProcessRowModel> rows;
    bool operator==(const TopProcessesModel&) const = default;
};

TopProcessesModel makeTopProcesses(const TopProcessesInput& input);

namespace topProcessesText {
inline constexpr const char* title = "Top Processes";
inline constexpr const char* columns = "CPU · RAM";
inline constexpr const char* measuring = "Measuring process activity…";
} // namespace topProcessesText

} // namespace tavelin
