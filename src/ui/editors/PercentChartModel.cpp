/*
 * Builds the percent chart's drawing data from a profile editor and turns pointer movement back
 * into edits of its active curve. Drawing converts °C to the shown unit; pointer positions go
 * through the chart mapping and back to °C, so curves stay in °C throughout. A gesture keeps its
 * state in the editor model: the first changed() call settles which point is grabbed, later calls
 * move it, and ended() must close the gesture so that the next press can grab afresh.
 */
#include "ui/editors/PercentChartModel.h"

#include <algorithm>
#include <cmath>

#include "ui/editors/PercentCurveOps.h"

namespace tavelin {

namespace {

double toShown(double celsius, TemperatureUnit unit)
{
    // The multiplication comes first so that the division is done in floating point; 9 / 5 on its
    // own would be the integer 1. 75 °C gives 167 °F.
    return unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

double toCelsius(double shown, TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? (shown - 32) * 5 / 9 : shown;
}

std::vector<ChartPoint> shownPoints(const SensorCurve& curve, TemperatureUnit unit)
{
    std::vector<ChartPoint> points;
    for (const PercentCurvePoint& point : PercentCurveOps::sortedPoints(curve))
        points.push_back({toShown(point.temp, unit), point.percent});
    return points;
}

bool hasPlot(const ChartMapping& mapping)
{
    return mapping.plot().width > 0 && mapping.plot().height > 0;
}

} // namespace

ChartRange percentChartDomain(TemperatureUnit unit)
{
    return {toShown(PercentCurveOps::tempLow, unit), toShown(PercentCurveOps::tempHigh, unit)};
}

PercentChartModel percentChartModel(const ProfileEditorModel& editor,
                                    const Fan& fan,
                                    TemperatureUnit unit,
                                    const std::vector<Sensor>& liveSensors)
{
    PercentChartModel model;
    model.xDomain = percentChartDomain(unit);
    model.xLabel = "°" + std::string(suffix(unit));
    const CoolingProfile& profile = editor.profile;
    // A floor of 0 leaves the field empty, so the model carries no floor.
    if (profile.floorPercent > 0)
        model.floorPercent = profile.floorPercent;
    const SensorCurve* active = editor.activeCurve();
    const std::size_t activeIndex = editor.activeCurveIndex();
    // Without an active curve, activeIndex is ignored and all enabled curves land here. The tint
    // follows the position in the profile, not in this list, so a curve keeps its colour when
    // another becomes active.
    for (std::size_t i = 0; i < profile.curves.size(); ++i)
        if ((active == nullptr || i != activeIndex) && profile.curves[i].enabled)
            model.others.push_back({shownPoints(profile.curves[i], unit), curveTint(i)});
    if (active == nullptr)
        return model;

    model.hasActive = true;
    model.active = {shownPoints(*active, unit), curveTint(activeIndex)};
    model.activeEnabled = active->enabled;
    for (const PercentCurvePoint& point : PercentCurveOps::sortedPoints(*active))
        model.points.push_back({point.id,
                                {toShown(point.temp, unit), point.percent},
                                editor.selectedPointID && *editor.selectedPointID == point.id});

    const std::optional<double> now = currentTempFor(*active, liveSensors);
    if (!now)
        return model;
    const std::optional<double> curvePercent = active->percent(*now);
    if (!curvePercent)
        return model;
    // The floor wins over a lower curve: with a floor of 30 and a curve value of 20 the marker
    // sits at 30, and its rpm text is worked out from 30 too.
    const double demand = std::max(profile.floorPercent, *curvePercent);
    PercentChartModel::NowMarker marker;
    marker.x = toShown(*now, unit);
    marker.percent = demand;
    // Compared in °C whatever the unit shown, so the label changes side at the same reading in
    // both units.
    marker.trailing = *now > 75;
    marker.text = "Selected curve: " + format(unit, *now) + " → " + wholeNumberText(demand) + "% (~" +
                  wholeNumberText(CoolingProfile::rpm(demand, fan)) + " rpm)";
    model.now = marker;
    return model;
}

std::optional<PercentChartValue>
percentChartValue(ChartPoint location, const ChartMapping& mapping, TemperatureUnit unit)
{
    if (!hasPlot(mapping) || !std::isfinite(location.x) || !std::isfinite(location.y))
        return std::nullopt;
    // Convert before clamping, because the limits are in °C: a position that reads 302 °F is 150
    // °C and becomes 110. Positions outside the plot thus stick to its edge, which lets a drag run
    // past it.
    const double temp = toCelsius(mapping.dataX(location.x), unit);
    return PercentChartValue{std::min(std::max(temp, PercentCurveOps::tempLow), PercentCurveOps::tempHigh),
                             std::clamp(mapping.dataY(location.y), 0.0, 100.0)};
}

bool PercentChartGesture::changed(ProfileEditorModel& editor,
                                  ChartPoint start,
                                  ChartPoint location,
                                  const ChartMapping& mapping,
                                  TemperatureUnit unit)
{
    // Returns before gestureStarted is set, so the grab is still decided by the first event that
    // has a plot to measure against.
    if (!hasPlot(mapping))
        return false;
    SensorCurve* curve = editor.activeCurve();
    // The grab is decided once, from the press position. A press that misses clears the selection
    // and grabs nothing, even if the pointer later passes over a point. The selection can change
    // while the result is false, since the result covers curve edits alone.
    if (!editor.gestureStarted) {
        editor.gestureStarted = true;
        std::optional<Uuid> grabbed;
        double nearest = grabRadius;
        if (curve != nullptr)
            for (const PercentCurvePoint& point : curve->points) {
                const ChartPoint at = mapping.toPixel({toShown(point.temp, unit), point.percent});
                const double distance = std::hypot(at.x - start.x, at.y - start.y);
                // Strictly less, so a point exactly 18 away is not grabbed, and of two at equal
                // distance the one stored first stays.
                if (distance < nearest) {
                    nearest = distance;
                    grabbed = point.id;
                }
            }
        editor.draggingPointID = grabbed;
        editor.selectedPointID = grabbed;
    }
    if (!editor.draggingPointID || curve == nullptr)
        return false;
    const std::optional<PercentChartValue> value = percentChartValue(location, mapping, unit);
    if (!value)
        return false;
    // Compared afterwards, so an event that leaves the curve as it was reports no change.
    const SensorCurve before = *curve;
    PercentCurveOps::setPointTemp(*curve, *editor.draggingPointID, value->temp);
    PercentCurveOps::setPointPercent(*curve, *editor.draggingPointID, value->percent);
    return *curve != before;
}

bool PercentChartGesture::ended(
    ProfileEditorModel& editor, ChartPoint start, ChartPoint end, const ChartMapping& mapping, TemperatureUnit unit)
{
    bool changed = false;
    SensorCurve* curve = editor.activeCurve();
    // Relies on changed() having run for this press, since an empty draggingPointID is what tells
    // a click on empty area from one on a point. Travel is the straight distance from press to
    // release: 2 across and 2 down is about 2.8 and adds a point, 3 and 3 is about 4.2 and does
    // not.
    if (!editor.draggingPointID && curve != nullptr && curve->points.size() < PercentCurveOps::maxPoints &&
        std::hypot(end.x - start.x, end.y - start.y) < clickTravel) {
        if (const std::optional<PercentChartValue> value = percentChartValue(end, mapping, unit)) {
            editor.selectedPointID = PercentCurveOps::addPoint(*curve, value->temp, value->percent);
            changed = true;
        }
    }
    // Cleared on every path, after the test above has used it; a gestureStarted left true would
    // make the next press skip its grab.
    editor.draggingPointID.reset();
    editor.gestureStarted = false;
    return changed;
}

} // namespace tavelin
