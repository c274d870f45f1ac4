/*
 * Turns a temperature into a cooling demand around a set point and converts the settings to and
 * from JSON; demand checks the set point itself, so callers need not do so first.
 */
#include "app/model/TargetTempConfig.h"

#include <algorithm>
#include <cmath>

#include "platform/json/JsonCodec.h"

namespace tavelin {

bool TargetTempConfig::hasValidSetPoint() const
{
    return std::isfinite(targetTemp) && targetTemp >= 0 && targetTemp <= 125 && std::isfinite(band) && band >= 1;
}

double TargetTempConfig::demand(double at) const
{
    if (!hasValidSetPoint() || !std::isfinite(at))
        return 100;
    // The band is centred on the target: with target 70 and band 10, 65 gives 0, 70 gives 50, 72
    // gives 70 and 75 gives 100.
    return std::clamp(((at - targetTemp) / band + 0.5) * 100, 0.0, 100.0);
}

void to_json(json::Json& out, const TargetTempConfig& config)
{
    out = json::Json::object();
    json::put(out, "enabled", config.enabled);
    json::put(out, "sensorID", config.sensorID);
    json::put(out, "targetTemp", config.targetTemp);
    json::put(out, "band", config.band);
}

void from_json(const json::Json& in, TargetTempConfig& config)
{
    config.enabled = json::required<bool>(in, "enabled");
    config.sensorID = json::required<std::string>(in, "sensorID");
    config.targetTemp = json::required<double>(in, "targetTemp");
    config.band = json::required<double>(in, "band");
}

} // namespace tavelin
