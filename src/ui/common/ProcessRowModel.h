#pragma once

#include "app/hardware/ProcessIdentity.h"
#include "app/hardware/ProcessSample.h"
#include "ui/style/Tint.h"

#include <cstdint>
#include <string>

namespace tavelin {

// One row of a process list, in the full layout (the dashboard's card: icon, name, load bar,
// memory, percentage) or the compact one (the menu-bar popover: icon, name, percentage). Qt-free;
// ProcessRow draws it. Sizes are logical points.
struct ProcessRowModel
{
    // Which process instance: the icon is looked up by it.
    ProcessIdentity identity;
    std::string name;
    bool compact = false;
    int iconSize = 16;
    int spacing = 8;
    // Full layout only: the load bar's fill (at least a sliver, never beyond the track) and the
    // memory text.
    bool showsLoadBar = true;
    double loadFraction = 0;
    double loadBarFill = 3;
    std::string memory;
    std::string percent;
    Tint percentTint = Tint::primary;
    Tint loadTint = Tint::accent;
    int percentWidth = 54;
    // The whole row as one spoken element.
    std::string accessibleText;
    bool operator==(const ProcessRowModel&) const = default;
};

namespace processRowMetrics {
inline constexpr double loadBarWidth = 54;
inline constexpr double loadBarHeight = 5;
inline constexpr double loadBarMinimumFill = 3;
inline constexpr int memoryWidth = 58;
} // namespace processRowMetrics

// cpuPercent ÷ 100 clamped to 0…1; a value that is not a number counts as no load.
double processLoadFraction(double cpuPercent);

ProcessRowModel processRowModel(const ProcessSample& process, bool compact);

} // namespace tavelin
