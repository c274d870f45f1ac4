/*
 * Derives the adapter's text and the direction of battery flow from one system snapshot. Both are
 * pure functions of the snapshot, and optional readings that are absent shorten the text or rule
 * out a case.
 */
#include "app/hardware/AdapterSummary.h"

#include <charconv>
#include <cmath>

namespace tavelin {

std::string formatOneDecimal(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 1);
    // A value too long for the buffer, such as 1e70 in fixed notation, ends here and reads as
    // infinite with its sign.
    if (ec != std::errc()) {
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    }
    return std::string(buffer, end);
}

std::string adapterSummary(const SystemSnapshot& snapshot)
{
    std::string text = snapshot.adapterWatts ? std::to_string(*snapshot.adapterWatts) + " W adapter" : "Adapter";
    if (snapshot.adapterInput) {
        text += " · delivering " + formatOneDecimal(*snapshot.adapterInput) + " W";
    }
    return text;
}

SystemSnapshot::BatteryFlow batteryFlow(const SystemSnapshot& snapshot)
{
    using Flow = SystemSnapshot::BatteryFlow;
    if (snapshot.isCharging)
        return Flow::charging;
    if (!snapshot.onACPower)
        return Flow::discharging;
    // With 0.4 W coming in and 12 W leaving the battery, the adapter is not powering the machine.
    // If either reading is absent, the answer falls through to idle.
    if (snapshot.adapterInput && snapshot.batteryPowerSMC && *snapshot.adapterInput < 1 && *snapshot.batteryPowerSMC > 1)
        return Flow::adapterNotPowering;
    return Flow::idle;
}

} // namespace tavelin
