/*
 * Holds the rules a cooling profile can answer from its own data: whether it may be applied,
 * whether it can ask for strong cooling, how it is copied, how a demand becomes a fan speed and
 * how it is stored as JSON. No sensor is read here and nothing is remembered between calls, apart
 * from one constant set of identifiers.
 */
#include "app/model/CoolingProfile.h"

#include <algorithm>
#include <cmath>

#include "platform/json/JsonCodec.h"

namespace tavelin {

// The first failure wins, in the order nothing enabled, curves as stored, then target. Disabled
// curves and a disabled target are not judged, so they may be incomplete.
std::optional<std::string> CoolingProfile::validationError() const
{
    const bool targetEnabled = targetTemp && targetTemp->enabled;
    const bool anyCurveEnabled = std::any_of(curves.begin(), curves.end(), [](const auto& c) { return c.enabled; });
    if (!anyCurveEnabled && !targetEnabled)
        return "Enable at least one sensor curve or a target temperature.";
    for (const auto& curve : curves) {
        // Works on a sanitised copy; the stored points stay as they are.
        if (curve.enabled && !curve.sanitized().isValid())
            return "Curve “" + curve.name + "” needs at least 2 valid points with increasing temperatures.";
    }
    if (targetEnabled && !targetTemp->hasValidSetPoint())
        return "Target temperature must be a valid temperature between 0 and 125 °C.";
    return std::nullopt;
}

bool CoolingProfile::isThermalCapped() const
{
    // An enabled target counts as able to reach 95 % whatever its set point, so it settles the
    // answer before the curves are looked at.
    if (floorPercent >= 95 || (targetTemp && targetTemp->enabled))
        return false;
    // Starting at 0 means a profile with no enabled curve counts as capped. A floor of 20 with
    // curves peaking at 80 is capped; a single enabled point at 95 is enough to lift the cap.
    double highest = 0;
    for (const auto& curve : curves) {
        if (!curve.enabled)
            continue;
        for (const auto& point : curve.points)
            highest = std::max(highest, point.percent);
    }
    // A NaN percent never reaches 95, so it leaves the profile capped, as a point that low would.
    return highest < 95;
}

CoolingProfile CoolingProfile::duplicated(const std::optional<std::string>& newName) const
{
    // The whole value is copied first, so the target, floor and response carry over unchanged and
    // only identities, name and the built-in mark are replaced.
    CoolingProfile copy = *this;
    copy.id = Uuid::random();
    copy.name = newName ? *newName : name + " Copy";
    copy.isBuiltIn = false;
    for (auto& curve : copy.curves) {
        curve.id = Uuid::random();
        for (auto& point : curve.points)
            point.id = Uuid::random();
    }
    return copy;
}

double CoolingProfile::rpm(double forDemand, const Fan& fan)
{
    if (!std::isfinite(forDemand))
        return fan.maxRPM;
    const double span = fan.maxRPM - fan.minRPM;
    // For a fan of 1200 to 6000 RPM, a demand of 50 gives 1200 + 0.5 × 4800 = 3600, and 150 is
    // clamped to 100 and gives 6000. With a minimum of 2000 and a maximum of 1500 the span counts
    // as 0, r is 2000 and the last line lowers it to 1500.
    const double r = fan.minRPM + std::clamp(forDemand, 0.0, 100.0) / 100 * (span < 0 ? 0 : span);
    if (!std::isfinite(r))
        return fan.maxRPM;
    // Raise first, then lower: a fan whose maximum reads below its minimum gets the maximum.
    return std::min(std::max(r, fan.minRPM), fan.maxRPM);
}

const std::set<std::string>& CoolingProfile::chassisSensorIDs()
{
    static const std::set<std::string> ids{"smc:Ts0P", "smc:Ts1P", "chassis.airflow"};
    return ids;
}

void to_json(json::Json& out, const CoolingProfile& profile)
{
    out = json::Json::object();
    json::put(out, "id", profile.id);
    json::put(out, "name", profile.name);
    json::put(out, "curves", profile.curves);
    json::putOptional(out, "targetTemp", profile.targetTemp);
    json::put(out, "floorPercent", profile.floorPercent);
    json::put(out, "response", profile.response);
    json::put(out, "autoAtIdle", profile.autoAtIdle);
    json::put(out, "isBuiltIn", profile.isBuiltIn);
}

// Numbers are taken as stored, with no range check here. A response outside 0 to 1 is clamped
// later by DemandGovernor::step(), and validationError() is a separate call.
void from_json(const json::Json& in, CoolingProfile& profile)
{
    profile.id = json::required<Uuid>(in, "id");
    profile.name = json::required<std::string>(in, "name");
    profile.curves = json::required<std::vector<SensorCurve>>(in, "curves");
    profile.targetTemp = json::optional<TargetTempConfig>(in, "targetTemp");
    profile.floorPercent = json::required<double>(in, "floorPercent");
    profile.response = json::required<double>(in, "response");
    profile.autoAtIdle = json::required<bool>(in, "autoAtIdle");
    profile.isBuiltIn = json::required<bool>(in, "isBuiltIn");
}

} // namespace tavelin
