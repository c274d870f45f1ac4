/*
 * Defines the four built-in profiles as constants that are built on first use and then shared by
 * reference. Each accessor describes its curves as temperature and percent pairs, which curve()
 * and builtIn() turn into full objects. Profile and curve identities are literals and so stay the
 * same from run to run, while point identities are drawn afresh.
 */
#include <initializer_list>
#include <utility>

#include "app/model/CoolingProfile.h"

namespace tavelin {

namespace {

using Points = std::initializer_list<std::pair<double, double>>;

// In the literals used below, the last group is shared by a profile and its curves, and the fourth
// group counts the curves from 1, with 0 for the profile itself. A new curve needs an unused
// number to keep identities unique. The optional flag is set for the three chassis sensors and not
// for the chip.
SensorCurve curve(const char* id, const char* name, const char* sensorID, bool optionalOnHardware, Points points)
{
    SensorCurve result;
    result.id = Uuid::fromLiteral(id);
    result.name = name;
    result.sensorID = sensorID;
    result.enabled = true;
    result.optionalOnHardware = optionalOnHardware;
    for (const auto& [temp, percent] : points)
        result.points.push_back(PercentCurvePoint{Uuid::random(), temp, percent});
    return result;
}

CoolingProfile
builtIn(const char* id, const char* name, double response, bool autoAtIdle, std::vector<SensorCurve> curves)
{
    CoolingProfile profile;
    profile.id = Uuid::fromLiteral(id);
    profile.name = name;
    profile.curves = std::move(curves);
    // With no floor and no target, isThermalCapped() depends on the curves alone: Quiet peaks at
    // 52 % and is capped, while the other three reach 100 % and are not.
    profile.floorPercent = 0;
    profile.response = response;
    profile.autoAtIdle = autoAtIdle;
    profile.isBuiltIn = true;
    return profile;
}

// Shared by Balanced and Cool Chassis, so an edit here changes both. Temperatures must keep
// increasing from point to point, as validationError() demands of an enabled curve.
constexpr Points chipBalanced{{45, 0}, {55, 10}, {65, 30}, {75, 55}, {80, 80}, {85, 100}};

} // namespace

const CoolingProfile& CoolingProfile::quiet()
{
    // Response 0 gives the governor's longest averaging window, 15 seconds, and its slowest rise,
    // 2 points a second. Idle hand-off is on, and every curve starts at 0 %, so the demand can
    // fall low enough to trigger it.
    static const CoolingProfile profile =
        builtIn("00000000-0000-0000-0000-000000000014", "Quiet", 0, true,
                {
                    curve("00000000-0000-0000-0001-000000000014", "Chip", "chip.max", false,
                          {{45, 0}, {57.8, 9}, {70.3, 15}, {77.2, 33}, {82.6, 47}, {86.9, 52}}),
                    curve("00000000-0000-0000-0002-000000000014", "Palm Rest Left", "smc:Ts0P", true,
                          {{27, 0}, {29, 2.5}, {31, 10}, {34, 20}, {38, 32.5}, {42, 40}}),
                    curve("00000000-0000-0000-0003-000000000014", "Palm Rest Right", "smc:Ts1P", true,
                          {{25, 0}, {27, 2.5}, {29, 10}, {32, 20}, {36, 32.5}, {40, 40}}),
                    curve("00000000-0000-0000-0004-000000000014", "Airflow", "chassis.airflow", true,
                          {{33, 0}, {36, 2.5}, {40, 10}, {44, 17.5}, {50, 27.5}, {60, 40}}),
                });
    return profile;
}

const CoolingProfile& CoolingProfile::balanced()
{
    // Response 0.2 means a 12 second window and a rise of at most 3.6 points a second, so going
    // from 0 to 100 % takes about 28 seconds.
    static const CoolingProfile profile =
        builtIn("00000000-0000-0000-0000-000000000011", "Balanced", 0.2, true,
                {curve("00000000-0000-0000-0001-000000000011", "Chip", "chip.max", false, chipBalanced)});
    return profile;
}

const CoolingProfile& CoolingProfile::coolChassis()
{
    // The chip curve is that of Balanced; the difference lies in the chassis curves, which climb
    // to 100 % at 42, 40 and 60 °C where Quiet stops at 40 %. Idle hand-off is off, so the
    // governor keeps control of the fan even at zero demand.
    static const CoolingProfile profile =
        builtIn("00000000-0000-0000-0000-000000000012", "Cool Chassis", 0.2, false,
                {
                    curve("00000000-0000-0000-0001-000000000012", "Chip", "chip.max", false, chipBalanced),
                    curve("00000000-0000-0000-0002-000000000012", "Palm Rest Left", "smc:Ts0P", true,
                          {{26, 0}, {29, 25}, {31, 40}, {34, 60}, {38, 85}, {42, 100}}),
                    curve("00000000-0000-0000-0003-000000000012", "Palm Rest Right", "smc:Ts1P", true,
                          {{25, 0}, {27.1, 22}, {29, 40}, {32, 60}, {36, 85}, {40, 100}}),
                    curve("00000000-0000-0000-0004-000000000012", "Airflow", "chassis.airflow", true,
                          {{32, 0}, {35.5, 18}, {40, 40}, {44, 55}, {50, 75}, {60, 100}}),
                });
    return profile;
}

const CoolingProfile& CoolingProfile::performance()
{
    // Response 1 skips averaging and rate limits, so the demand follows the reading at once in
    // both directions. The lowest point already asks for 15 %.
    static const CoolingProfile profile =
        builtIn("00000000-0000-0000-0000-000000000013", "Performance", 1.0, false,
                {curve("00000000-0000-0000-0001-000000000013", "Chip", "chip.max", false,
                       {{35, 15}, {45, 25}, {55, 40}, {65, 55}, {72, 70}, {77, 85}, {81, 95}, {85, 100}})});
    return profile;
}

} // namespace tavelin
