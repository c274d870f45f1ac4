#pragma once

#include <cstdint>
#include <optional>

#include "platform/Uuid.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// The user's presets by power source and battery level. Equality takes every field; the default
// is disabled with nothing chosen. Pure value, any thread.
// JSON: "enabled" required; "acPresetID", "batteryPresetID", "lowBatteryThreshold" (percent) and
// "lowBatteryPresetID" written only when present, read as absent when missing or null.
struct PowerSourceRules
{
    // The power situations, in this order. No JSON form.
    enum class Bucket
    {
        ac,
        battery,
        lowBattery,
    };

    bool enabled = false;
    std::optional<Uuid> acPresetID;
    std::optional<Uuid> batteryPresetID;
    std::optional<std::int64_t> lowBatteryThreshold;
    std::optional<Uuid> lowBatteryPresetID;

    bool operator==(const PowerSourceRules&) const = default;

    // Which rule applies now: ac on external power; lowBattery when a threshold, a level at or
    // below it and a low-battery preset are all present; battery otherwise. Ignores `enabled`
    // (the caller decides whether the rules take part).
    Bucket bucket(bool onACPower, std::optional<int> batteryPercent) const;
};

void to_json(json::Json& out, const PowerSourceRules& rules);
void from_json(const json::Json& in, PowerSourceRules& rules);

} // namespace tavelin
