#pragma once

#include "app/model/CoolingProfile.h"
#include "app/model/CurvePoint.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/editors/ModeDraft.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavelin {

// The fan mode editor's rules and what each of its panes shows. Qt-free: FanModeEditor draws the
// model and sends the user's edits back as ModeDraftEdits, which only reduce() applies to a draft.

// One edit of a draft. Temperatures are °C.
namespace modeDraftEdit {
struct SetKind
{
    ModeDraft::Kind kind;
    bool operator==(const SetKind&) const = default;
};
struct SetRPM
{
    double rpm;
    bool operator==(const SetRPM&) const = default;
};
struct SetSensor
{
    std::string sensorID;
    bool operator==(const SetSensor&) const = default;
};
// A new ramp start at or above the top pushes the top to a degree above it.
struct SetStartTemp
{
    double celsius;
    bool operator==(const SetStartTemp&) const = default;
};
struct SetMaxTemp
{
    double celsius;
    bool operator==(const SetMaxTemp&) const = default;
};
struct SetPoints
{
    std::vector<CurvePoint> points;
    bool operator==(const SetPoints&) const = default;
};
struct SetSystemBelow
{
    bool on;
    bool operator==(const SetSystemBelow&) const = default;
};
struct SetProfile
{
    CoolingProfile profile;
    bool operator==(const SetProfile&) const = default;
};
} // namespace modeDraftEdit

using ModeDraftEdit = std::variant<modeDraftEdit::SetKind,
                                   modeDraftEdit::SetRPM,
                                   modeDraftEdit::SetSensor,
                                   modeDraftEdit::SetStartTemp,
                                   modeDraftEdit::SetMaxTemp,
                                   modeDraftEdit::SetPoints,
                                   modeDraftEdit::SetSystemBelow,
                                   modeDraftEdit::SetProfile>;

// Switching the kind changes only the kind, so switching back restores what was there.
ModeDraft reduce(ModeDraft draft, const ModeDraftEdit& edit);

// What the editor reads of the running machine.
struct FanModeEditorLive
{
    std::vector<Fan> liveFans;
    std::vector<Sensor> liveSensors;
    TemperatureUnit unit = TemperatureUnit::celsius;
    // Whether the machine has chassis sensors (the profile editor's "Cool Chassis" template).
    bool hasChassisSensors = false;
    bool operator==(const FanModeEditorLive&) const = default;
};

// "Fixed RPM": the field, the slider over lo…hi (hi at least lo + 1), the three buttons and the
// measured speed of the live fan.
struct ConstantPaneModel
{
    double lo = 0;
    double hi = 1;
    double rpm = 0;
    std::string percentText; // "rpm (50%)"
    std::string loText;
    std::string hiText;
    std::string minimumTitle; // "Minimum (1200)"
    std::string maximumTitle;
    double halfRPM = 0; // what "50%" sets
    std::string measuredText; // "Measured now: 2400 rpm"
    bool operator==(const ConstantPaneModel&) const = default;
};

struct SensorChoice
{
    std::string id;
    std::string text; // "CPU Average  (52°C)"
    bool operator==(const SensorChoice&) const = default;
};

// The "Now" rule of the ramp preview: at the sensor's temperature in the display unit, its label
// on the rule's trailing side above 75 °C and on its leading side otherwise.
struct NowRule
{
    double x = 0;
    std::string text; // "Now 76°C"
    bool trailing = false;
    bool operator==(const NowRule&) const = default;
};

// "Sensor Ramp": the sensor picker, the two °C steppers and the preview chart.
struct SensorPaneModel
{
    std::vector<SensorChoice> sensors;
    // None when the draft's sensor is not in the reading (its identifier is kept).
    std::optional<std::size_t> selected;
    TemperatureUnit unit = TemperatureUnit::celsius;
    double startTemp = 0;
    std::string startTitle;
    double startLow = 20;
    double startHigh = 110;
    double maxTemp = 0;
    std::string maxTitle;
    double maxLow = 21; // startTemp + 1, never above 120
    double maxHigh = 120;
    // The preview's four corners: x in the display unit, y in rpm.
    std::array<std::array<double, 2>, 4> preview {};
    double rpmLow = 0;
    double rpmHigh = 1;
    std::string temperatureAxis; // "°C" or "°F"
    std::optional<NowRule> now;
    bool operator==(const SensorPaneModel&) const = default;
};

// What the curve pane hands its CurveEditor: the draft's points (edits come back as SetPoints), the
// fan whose range the editor keeps for its life, the unit shown, the current temperature of the
// draft's sensor (none when that sensor is not in the reading) and whether the fan goes back to the
// system below the first point.
struct CurveEditorInput
{
    std::vector<CurvePoint> points;
    Fan fan;
    TemperatureUnit unit = TemperatureUnit::celsius;
    std::optional<double> currentTemp;
    bool systemBelow = false;
    bool operator==(const CurveEditorInput&) const = default;
};

// What the profile pane hands its ProfileEditor: the draft's profile (edits come back as
// SetProfile), the fan, and the live figures it shows next to the draft.
struct ProfileEditorInput
{
    CoolingProfile profile;
    Fan fan;
    TemperatureUnit unit = TemperatureUnit::celsius;
    std::vector<Sensor> liveSensors;
    bool hasChassisSensors = false;
    bool operator==(const ProfileEditorInput&) const = default;
};

// "RPM Curve": the sensor picker, the curve editor and the hand-off toggle.
struct CurvePaneModel
{
    std::vector<SensorChoice> sensors;
    std::optional<std::size_t> selected;
    CurveEditorInput editor;
    bool systemBelow = false;
    std::string explanation;
    bool operator==(const CurvePaneModel&) const = default;
};

struct FanModeEditorModel
{
    ModeDraft::Kind kind = ModeDraft::Kind::automatic;
    ConstantPaneModel constant;
    SensorPaneModel sensor;
    CurvePaneModel curve;
    ProfileEditorInput profile;
    bool operator==(const FanModeEditorModel&) const = default;
};

// `fan` is the fan the draft is for; the fixed-speed pane reads the live fan of the same id.
FanModeEditorModel makeFanModeEditor(const ModeDraft& draft, const Fan& fan, const FanModeEditorLive& live);

// (rpm − lo) / max(hi − lo, 1) as a whole percent: 0 at or below lo, at most 100, rounded to
// nearest (halves away from zero).
int percentOfRange(double rpm, double lo, double hi);
// The ramp preview's corners in °C: (min(start − 5, 20), min), (start, min), (top, max),
// (max(top + 5, 110), max), so the preview always spans 20…110 °C.
std::array<std::array<double, 2>, 4> rampPoints(double startTemp, double maxTemp, const Fan& fan);
// The fan's live reading, else the fan itself.
const Fan& liveFan(const Fan& fan, const std::vector<Fan>& liveFans);
// A speed as the editors write it inside texts: whole rpm, fraction dropped; "—" when not finite.
std::string wholeRPM(double rpm);

namespace fanModeEditorText {
inline constexpr const char* automaticTitle = "macOS Automatic";
inline constexpr const char* automaticMessage = "macOS controls the fan automatically, as if Tavelin weren't running.";
inline constexpr const char* fixedTitle = "Fixed Speed";
inline constexpr const char* fixedMessage = "Hold a constant target speed (changes take effect on Apply).";
inline constexpr const char* startLabel = "Start ramping at";
inline constexpr const char* maxLabel = "Maximum speed at";
inline constexpr const char* handOffToggle = "Let macOS control the fan below the first point";
inline constexpr const char* handOffOn =
    "Below the first temperature point, Tavelin hands the fan back to macOS Automatic so it can stop while cool.";
} // namespace fanModeEditorText

} // namespace tavelin
