/*
 * Picks which power situation applies and converts the rules to and from JSON. The bucket is only
 * a classification: looking up its preset and honouring `enabled` are left to the caller.
 */
#include "app/model/PowerSourceRules.h"

#include "platform/json/JsonCodec.h"

namespace tavelin {

PowerSourceRules::Bucket PowerSourceRules::bucket(bool onACPower, std::optional<int> batteryPercent) const
{
    if (onACPower)
        return Bucket::ac;
    // With a threshold of 20, a level of 20 gives lowBattery and 21 gives battery. An unknown
    // level or a missing low-battery preset falls through to battery.
    if (lowBatteryThreshold && batteryPercent && *batteryPercent <= *lowBatteryThreshold && lowBatteryPresetID)
        return Bucket::lowBattery;
    return Bucket::battery;
}

void to_json(json::Json& out, const PowerSourceRules& rules)
{
    // Starting from a fresh object drops anything `out` held, so an absent optional leaves no
    // stale key.
    out = json::Json::object();
    json::put(out, "enabled", rules.enabled);
    json::putOptional(out, "acPresetID", rules.acPresetID);
    json::putOptional(out, "batteryPresetID", rules.batteryPresetID);
    json::putOptional(out, "lowBatteryThreshold", rules.lowBatteryThreshold);
    json::putOptional(out, "lowBatteryPresetID", rules.lowBatteryPresetID);
}

void from_json(const json::Json& in, PowerSourceRules& rules)
{
    rules.enabled = json::required<bool>(in, "enabled");
    rules.acPresetID = json::optional<Uuid>(in, "acPresetID");
    rules.batteryPresetID = json::optional<Uuid>(in, "batteryPresetID");
    rules.lowBatteryThreshold = json::optional<std::int64_t>(in, "lowBatteryThreshold");
    rules.lowBatteryPresetID = json::optional<Uuid>(in, "lowBatteryPresetID");
}

} // namespace tavelin
