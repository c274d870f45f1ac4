#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/CoolingProfile.h"
#include "app/model/CurvePoint.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// How one fan's speed is chosen. A fan without a mode counts as Auto. Equality is structural:
// same case, equal payload; curve points compare in list order with their identities, and an
// absent `systemBelow` equals only an absent one. Pure value, any thread.
// JSON: an object with exactly one case key ("auto", "constant", "sensor", "curve", "profile")
// holding the case's fields (the profile under "_0"); keys that name no case are ignored, and
// anything but exactly one case key fails with "Invalid number of keys found, expected one.".
struct FanMode
{
    // Left to the Mac's own automatic control.
    struct Auto
    {
        bool operator==(const Auto&) const = default;
    };
    // A fixed speed in RPM, clamped to the fan's range by the controller.
    struct Constant
    {
        double rpm = 0;
        bool operator==(const Constant&) const = default;
    };
    // A linear ramp on one sensor: minimum speed at or below startTemp, maximum at or above maxTemp.
    struct Sensor
    {
        std::string sensorID;
        double startTemp = 0;
        double maxTemp = 0;
        bool operator==(const Sensor&) const = default;
    };
    // Speed from FanCurve::rpm on one sensor; with systemBelow true the fan is handed to the Mac
    // below the curve (FanCurve::handsOff). False and absent behave alike but are not equal.
    struct Curve
    {
        std::string sensorID;
        std::vector<CurvePoint> points;
        std::optional<bool> systemBelow;
        bool operator==(const Curve&) const = default;
    };
    // Demand from a cooling profile, governed and turned into a speed.
    struct Profile
    {
        CoolingProfile profile;
        bool operator==(const Profile&) const = default;
    };

    using Value = std::variant<Auto, Constant, Sensor, Curve, Profile>;

    Value value;

    FanMode() = default;
    FanMode(Auto mode)
        : value(mode)
    {
    }
    FanMode(Constant mode)
        : value(mode)
    {
    }
    FanMode(Sensor mode)
        : value(std::move(mode))
    {
    }
    FanMode(Curve mode)
        : value(std::move(mode))
    {
    }
    FanMode(Profile mode)
        : value(std::move(mode))
    {
    }

    bool operator==(const FanMode&) const = default;

    bool isAuto() const { return std::holds_alternative<Auto>(value); }
    // The payload of a case, or null when the mode is another case.
    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
};

void to_json(json::Json& out, const FanMode& mode);
void from_json(const json::Json& in, FanMode& mode);

} // namespace tavelin
