#pragma once

#include <string>

#include "app/hardware/SystemSnapshot.h"

namespace tavelin {

// The power-adapter line shown by the detail sheets and the health report: "Adapter" or
// "<watts> W adapter", followed by " · delivering <input> W" when the adapter input is known.
std::string adapterSummary(const SystemSnapshot& snapshot);

// Which way the battery's energy flows, as every view that shows it classifies it: charging, else
// discharging off the adapter, else "adapter not powering" when the adapter delivers under 1 W
// while the battery supplies over 1 W (a weak cable or a hub), else idle on the adapter.
SystemSnapshot::BatteryFlow batteryFlow(const SystemSnapshot& snapshot);

// A number with one decimal, C locale whatever the process locale says.
std::string formatOneDecimal(double value);

} // namespace tavelin
