/*
 * Works out the numbers and texts the mode editor draws and applies user edits to the draft, all
 * without widgets. makeFanModeEditor combines the draft, the fan and the live readings into the
 * pane of the draft's kind; an edit goes through reduce, and the draft it returns is the input for
 * the next model. The draft's temperatures stay in Celsius throughout, and the display unit enters
 * only in the texts and the ramp preview's coordinates.
 */
#include "ui/editors/FanModeEditorModel.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tavelin {

namespace {

// The ramp's corners and the "Now" rule both pass through here, so they share one axis; 75 °C
// becomes 167 °F.
double displayTemperature(double celsius, TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

// A picker row per live sensor, in the reading's order, and the row of the draft's sensor.
void sensorChoices(const FanModeEditorLive& live,
                   const std::string& sensorID,
                   std::vector<SensorChoice>& choices,
                   std::optional<std::size_t>& selected)
{
    choices.clear();
    selected.reset();
    for (const Sensor& sensor : live.liveSensors) {
        // The index is taken before the row is added, so it is that row's own position. The first
        // match wins for a repeated id, and a sensor that is not live leaves selected empty.
        if (!selected && sensor.id == sensorID)
            selected = choices.size();
        choices.push_back({sensor.id, sensor.name + "  (" + format(live.unit, sensor.value) + ")"});
    }
}

ConstantPaneModel constantPane(const ModeDraft& draft, const Fan& live)
{
    ConstantPaneModel pane;
    pane.lo = live.minRPM;
    // Keeps at least 1 rpm between the ends, so a fan reporting 2000 for both gets 2000 to 2001.
    pane.hi = std::max(live.maxRPM, pane.lo + 1);
    pane.rpm = draft.rpm;
    pane.percentText = "rpm (" + std::to_string(percentOfRange(draft.rpm, pane.lo, pane.hi)) + "%)";
    pane.loText = wholeRPM(pane.lo);
    pane.hiText = wholeRPM(pane.hi);
    pane.minimumTitle = "Minimum (" + pane.loText + ")";
    pane.maximumTitle = "Maximum (" + pane.hiText + ")";
    pane.halfRPM = std::round((pane.lo + pane.hi) / 2);
    const std::string measured = wholeRPM(live.currentRPM);
    pane.measuredText = "Measured now: " + measured + (measured == "—" ? "" : " rpm");
    return pane;
}

SensorPaneModel sensorPane(const ModeDraft& draft, const Fan& fan, const FanModeEditorLive& live)
{
    SensorPaneModel pane;
    sensorChoices(live, draft.sensorID, pane.sensors, pane.selected);
    pane.unit = live.unit;
    pane.startTemp = draft.startTemp;
    pane.startTitle = format(live.unit, draft.startTemp);
    pane.maxTemp = draft.maxTemp;
    pane.maxTitle = format(live.unit, draft.maxTemp);
    // The top may go down to one degree above the start, 61 for a start of 60. Capping at maxHigh,
    // still the pane's default here, keeps the stepper's limits in order for a very high start.
    pane.maxLow = std::min(draft.startTemp + 1, pane.maxHigh);
    const auto corners = rampPoints(draft.startTemp, draft.maxTemp, fan);
    for (std::size_t i = 0; i < corners.size(); ++i)
        pane.preview[i] = {displayTemperature(corners[i][0], live.unit), corners[i][1]};
    // A band of 5% keeps the flat ends of the ramp off the plot's border: 1200 to 6000 gives 240,
    // so the axis runs from 960 to 6240. It does not go below 0, and a range under 1 rpm counts as
    // 1.
    const double margin = 0.05 * std::max(fan.maxRPM - fan.minRPM, 1.0);
    pane.rpmLow = std::max(fan.minRPM - margin, 0.0);
    pane.rpmHigh = std::max(fan.maxRPM + margin, fan.minRPM + 1);
    pane.temperatureAxis = live.unit == TemperatureUnit::fahrenheit ? "°F" : "°C";
    // The rule needs a live sensor with a finite reading. Above 75 the label goes to the left of
    // the rule, where there is more room; the test uses Celsius, so switching units does not flip
    // the side.
    if (const Sensor* sensor = findSensor(live.liveSensors, draft.sensorID); sensor && std::isfinite(sensor->value))
        pane.now = NowRule {displayTemperature(sensor->value, live.unit), "Now " + format(live.unit, sensor->value),
                            sensor->value > 75};
    return pane;
}

CurvePaneModel curvePane(const ModeDraft& draft, const Fan& fan, const FanModeEditorLive& live)
{
    CurvePaneModel pane;
    sensorChoices(live, draft.sensorID, pane.sensors, pane.selected);
    pane.editor.points = draft.points;
    pane.editor.fan = fan;
    pane.editor.unit = live.unit;
    if (const Sensor* sensor = findSensor(live.liveSensors, draft.sensorID))
        pane.editor.currentTemp = sensor->value;
    pane.editor.systemBelow = draft.systemBelowCurve;
    pane.systemBelow = draft.systemBelowCurve;
    pane.explanation = draft.systemBelowCurve ? std::string(fanModeEditorText::handOffOn)
                                              : "Below the first temperature point, the fan stays at the first "
                                                "point's RPM (hardware minimum " +
                                                    wholeRPM(fan.minRPM) + " rpm).";
    return pane;
}

} // namespace

ModeDraft reduce(ModeDraft draft, const ModeDraftEdit& edit)
{
    std::visit(
        [&draft](const auto& change) {
            using Edit = std::decay_t<decltype(change)>;
            if constexpr (std::is_same_v<Edit, modeDraftEdit::SetKind>) {
                // Only the kind changes. The speed, ramp, points and profile stay in the draft, so
                // going back to a kind finds them as they were left.
                draft.kind = change.kind;
            } else if constexpr (std::is_same_v<Edit, modeDraftEdit::SetRPM>) {
                draft.rpm = change.rpm;
            } else if constexpr (std::is_same_v<Edit, modeDraftEdit::SetSensor>) {
                draft.sensorID = change.sensorID;
            } else if constexpr (std::is_same_v<Edit, modeDraftEdit::SetStartTemp>) {
                // Only a change pushes: a stored ramp whose top is already too low opens as stored.
                if (change.celsius != draft.startTemp && change.celsius >= draft.maxTemp)
                    draft.maxTemp = change.celsius + 1;
                // With a ramp from 60 to 70, moving the start to 70 makes the top 71. The top's
                // own edit is stored unchecked; its lower limit is the maxLow given to the
                // stepper.
                draft.startTemp = change.celsius;
            } else if constexpr (std::is_same_v<Edit, modeDraftEdit::SetMaxTemp>) {
                draft.maxTemp = change.celsius;
            } else if constexpr (std::is_same_v<Edit, modeDraftEdit::SetPoints>) {
                draft.points = change.points;
            } else if constexpr (std::is_same_v<Edit, modeDraftEdit::SetSystemBelow>) {
                draft.systemBelowCurve = change.on;
            } else {
                // What remains is SetProfile. A new kind of edit without a profile member would
                // fail to compile here, so it needs its own branch above.
                draft.profile = change.profile;
            }
        },
        edit);
    return draft;
}

int percentOfRange(double rpm, double lo, double hi)
{
    // For 3600 in 1200 to 6000 this is 2400 / 4800, so 50. The max avoids dividing by zero when
    // the range is empty.
    const double p = (rpm - lo) / std::max(hi - lo, 1.0) * 100;
    if (!(p > 0)) // also a speed that is not a number
        return 0;
    return static_cast<int>(std::round(std::min(p, 100.0)));
}

// For 50 to 80 degrees on a 1200 to 6000 fan the corners are 20/1200, 50/1200, 80/6000 and
// 110/6000. Each flat end is at least 5 degrees long, so a start of 22 moves the first corner to
// 17.
std::array<std::array<double, 2>, 4> rampPoints(double startTemp, double maxTemp, const Fan& fan)
{
    return {{{std::min(startTemp - 5, 20.0), fan.minRPM},
             {startTemp, fan.minRPM},
             {maxTemp, fan.maxRPM},
             {std::max(maxTemp + 5, 110.0), fan.maxRPM}}};
}

// The result refers to one of the two arguments, so both must outlive it; a temporary passed here
// would leave it dangling.
const Fan& liveFan(const Fan& fan, const std::vector<Fan>& liveFans)
{
    const auto found = std::find_if(liveFans.begin(), liveFans.end(), [&fan](const Fan& f) { return f.id == fan.id; });
    return found == liveFans.end() ? fan : *found;
}

// Cuts rather than rounds, so 2399.9 gives "2399". The limit keeps the cast within long long, and
// constantPane compares with the dash to leave out the unit.
std::string wholeRPM(double rpm)
{
    if (!std::isfinite(rpm) || std::fabs(rpm) >= 1e15)
        return "—";
    return std::to_string(static_cast<long long>(std::trunc(rpm)));
}

FanModeEditorModel makeFanModeEditor(const ModeDraft& draft, const Fan& fan, const FanModeEditorLive& live)
{
    FanModeEditorModel model;
    model.kind = draft.kind;
    // Only the pane on show is worked out; the others keep their defaults.
    switch (draft.kind) {
    case ModeDraft::Kind::automatic:
        break;
    case ModeDraft::Kind::constant:
        // This pane looks up the live fan for its range and measured speed; the other panes use
        // the fan as passed in.
        model.constant = constantPane(draft, liveFan(fan, live.liveFans));
        break;
    case ModeDraft::Kind::sensor:
        model.sensor = sensorPane(draft, fan, live);
        break;
    case ModeDraft::Kind::curve:
        model.curve = curvePane(draft, fan, live);
        break;
    case ModeDraft::Kind::profile:
        model.profile = {draft.profile, fan, live.unit, live.liveSensors, live.hasChassisSensors};
        break;
    }
    return model;
}

} // namespace tavelin
