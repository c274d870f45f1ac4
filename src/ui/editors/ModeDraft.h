#pragma once

#include "app/model/CoolingProfile.h"
#include "app/model/CurvePoint.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// The editable form of one fan's mode. A FanMode holds one kind's values; a draft holds all five
// at once, so the user can switch the kind back and forth without losing what was typed for
// another. Built once from the stored mode when an editor opens, changed only by the editor, and
// turned back into a FanMode on Apply or Save. While editing it may hold values out of the fan's
// range: every clamp that protects the fan happens in mode(). Temperatures are °C whatever the
// unit shown. Equality takes all eight fields (point and profile identities included). Qt-free.
struct ModeDraft
{
    // In the order the mode picker shows them.
    enum class Kind
    {
        automatic,
        profile,
        constant,
        sensor,
        curve,
    };
    static constexpr std::array<Kind, 5> allKinds {Kind::automatic, Kind::profile, Kind::constant, Kind::sensor,
                                                   Kind::curve};

    Kind kind = Kind::automatic;
    double rpm = 0;
    std::string sensorID;
    double startTemp = 50;
    double maxTemp = 80;
    // As the user made them, not necessarily sorted.
    std::vector<CurvePoint> points;
    // Below the first point the fan goes back to the system's own control.
    bool systemBelowCurve = false;
    CoolingProfile profile;

    // Every kind opens usable: a fixed speed (the stored one, else what the fan does now, kept in
    // its range and rounded), a ramp (stored, else 50 → 80 °C on `defaultSensorID`), a curve
    // (stored with two points or more, else the ramp's corners for a stored ramp, else the
    // Balanced template on the fan's range) and a profile (stored, else a fresh "Custom" copy of
    // Balanced). Never fails.
    ModeDraft(const FanMode& mode, const Fan& fan, const std::string& defaultSensorID);

    // What the draft stands for on `fan`, clamped to it: a fixed speed within the fan's range, a
    // ramp whose top is at least a degree above its start, a curve sorted by temperature (stable)
    // with `systemBelow` true or absent, a profile with sanitised curves and its floor and response
    // in range. Does not validate a profile (the hosts do). The same draft converts for any fan.
    FanMode mode(const Fan& fan) const;

    bool operator==(const ModeDraft&) const = default;
};

// "Auto", "Profile (%)", "Fixed RPM", "Sensor Ramp", "RPM Curve": the picker's titles and the
// kinds' identities.
std::string_view rawValue(ModeDraft::Kind kind);
// The kind with this raw value; none for any other text.
std::optional<ModeDraft::Kind> modeDraftKind(std::string_view raw);

// The fan's speed range as the editors use it: from minRPM up to the larger of minRPM and maxRPM.
double clampToFanRange(double rpm, const Fan& fan);

} // namespace tavelin
