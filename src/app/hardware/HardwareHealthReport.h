#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/HelperState.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "platform/runtime/Clock.h"

namespace tavelin {

// Short findings about the machine's health for the diagnostics views, built on demand from the
// latest reading: fans, sensors, thermal and memory pressure, battery, adapter, helper, uptime.
// A pure function of its inputs and the given time; nothing is stored.
struct HardwareHealthReport
{
    enum class Severity
    {
        healthy,
        info,
        warning,
    };

    struct Item
    {
        std::string id;
        std::string title;
        std::string detail;
        Severity severity = Severity::healthy;
        bool operator==(const Item&) const = default;
    };

    std::vector<Item> items;
    bool operator==(const HardwareHealthReport&) const = default;

    // Up to seven items in a fixed order: "fans", "sensors", "pressure", then "battery" (with a
    // battery percentage), "adapter" (on AC power), "helper", "uptime" (when anything is known).
    static HardwareHealthReport evaluate(const std::vector<Fan>& fans,
                                         const std::vector<Sensor>& sensors,
                                         const std::set<std::string>& degradedAggregates,
                                         const SystemSnapshot& stats,
                                         const HelperState& helperState,
                                         TemperatureUnit unit,
                                         std::optional<WallTime> bootDate,
                                         std::optional<WallTime> wakeDate,
                                         WallTime now);

    // "1m", "59m", "1h 0m", "1d 1h 1m": whole minutes, at least one.
    static std::string formatUptime(double seconds);
};

} // namespace tavelin
