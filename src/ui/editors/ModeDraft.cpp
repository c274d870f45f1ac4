/*
 * Turns a stored FanMode into a draft with usable values for all five kinds, and a draft back into
 * a FanMode for a given fan. The constructor fills defaults from the fan, lets the stored
 * alternative overwrite the fields it has, then supplies a template curve where fewer than two
 * points came out. mode() converts copies, so the draft stays as the user left it and can be
 * converted again.
 */
#include "ui/editors/ModeDraft.h"

#include "app/model/FanCurve.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tavelin {

double clampToFanRange(double rpm, const Fan& fan)
{
    // std::clamp is undefined when its low bound exceeds its high one, so the upper bound is
    // raised to minRPM if needed: with minRPM 1200 and maxRPM 0, both 900 and 3000 become 1200. A
    // NaN speed fails both comparisons and comes back as NaN, which is why the constructor checks
    // its result.
    return std::clamp(rpm, fan.minRPM, std::max(fan.minRPM, fan.maxRPM));
}

ModeDraft::ModeDraft(const FanMode& mode, const Fan& fan, const std::string& defaultSensorID)
    : rpm(std::round(clampToFanRange(fan.currentRPM, fan)))
    , sensorID(defaultSensorID)
    , profile(CoolingProfile::balanced().duplicated("Custom"))
{
    // A speed that is not a number opens at the fan's minimum rather than as NaN.
    if (!std::isfinite(rpm))
        rpm = std::isfinite(fan.minRPM) ? fan.minRPM : 0;
    std::visit(
        [&](const auto& stored) {
            using Case = std::decay_t<decltype(stored)>;
            if constexpr (std::is_same_v<Case, FanMode::Auto>) {
                kind = Kind::automatic;
            } else if constexpr (std::is_same_v<Case, FanMode::Constant>) {
                kind = Kind::constant;
                // Taken as stored, even outside the range: 5000 on a fan that tops out at 4000
                // stays 5000 in the draft and becomes 4000 in mode().
                rpm = stored.rpm;
            } else if constexpr (std::is_same_v<Case, FanMode::Sensor>) {
                kind = Kind::sensor;
                sensorID = stored.sensorID;
                startTemp = stored.startTemp;
                maxTemp = stored.maxTemp;
                // The ramp as a curve, so switching to "RPM Curve" starts from what the fan does.
                points = {CurvePoint {Uuid::random(), stored.startTemp, fan.minRPM},
                          CurvePoint {Uuid::random(), stored.maxTemp, fan.maxRPM}};
            } else if constexpr (std::is_same_v<Case, FanMode::Curve>) {
                kind = Kind::curve;
                sensorID = stored.sensorID;
                points = stored.points;
                // Absent and false both read as off, and mode() writes off as absent.
                systemBelowCurve = stored.systemBelow.value_or(false);
            } else {
                kind = Kind::profile;
                profile = stored.profile;
            }
        },
        mode.value);
    // A curve of one point is no curve to edit: it is replaced, not extended.
    if (kind != Kind::sensor && points.size() <= 1)
        points = FanCurve::points(FanCurve::Template::balanced, fan.minRPM, fan.maxRPM);
}

FanMode ModeDraft::mode(const Fan& fan) const
{
    switch (kind) {
    case Kind::automatic:
        return FanMode::Auto {};
    case Kind::constant:
        return FanMode::Constant {clampToFanRange(rpm, fan)};
    case Kind::sensor:
        // A start of 80 with a top of 70 gives a top of 81, so the ramp has a width above zero.
        return FanMode::Sensor {sensorID, startTemp, std::max(maxTemp, startTemp + 1)};
    case Kind::curve: {
        std::vector<CurvePoint> sorted = points;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CurvePoint& a, const CurvePoint& b) { return a.temp < b.temp; });
        return FanMode::Curve {sensorID, std::move(sorted),
                               systemBelowCurve ? std::optional<bool>(true) : std::nullopt};
    }
    case Kind::profile: {
        CoolingProfile converted = profile;
        for (SensorCurve& curve : converted.curves)
            curve = curve.sanitized();
        converted.floorPercent = std::clamp(converted.floorPercent, 0.0, 100.0);
        converted.response = std::clamp(converted.response, 0.0, 1.0);
        return FanMode::Profile {std::move(converted)};
    }
    }
    // The switch has no default, so a compiler can warn about a kind without a case; a value
    // outside the enumerators ends here.
    return FanMode::Auto {};
}

std::string_view rawValue(ModeDraft::Kind kind)
{
    switch (kind) {
    case ModeDraft::Kind::automatic:
        return "Auto";
    case ModeDraft::Kind::profile:
        return "Profile (%)";
    case ModeDraft::Kind::constant:
        return "Fixed RPM";
    case ModeDraft::Kind::sensor:
        return "Sensor Ramp";
    case ModeDraft::Kind::curve:
        return "RPM Curve";
    }
    return "Auto";
}

std::optional<ModeDraft::Kind> modeDraftKind(std::string_view raw)
{
    // Matches against rawValue(), so both directions share one set of strings. The match is exact:
    // "auto" finds nothing.
    for (const ModeDraft::Kind kind : ModeDraft::allKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

} // namespace tavelin
