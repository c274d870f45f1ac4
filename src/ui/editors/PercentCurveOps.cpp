/*
 * Edits the points of one curve in place and derives the toolbar's contents from it. Edits find a
 * point by id in stored order, while neighbours, gaps and positions come from a sorted copy, so
 * sorting never reorders the curve itself. The setters and the toolbar share neighborBounds, which
 * makes the limits shown the same as the limits enforced. Adding a point ends in sanitized(),
 * which replaces the whole curve.
 */
#include "ui/editors/PercentCurveOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/dashboard/DisplayFormat.h"

namespace tavelin {

namespace {

// The pointer leads into curve.points and is good only until that vector changes; null means no
// point has the id.
PercentCurvePoint* storedPoint(SensorCurve& curve, const Uuid& pointID)
{
    const auto found = std::find_if(curve.points.begin(), curve.points.end(),
                                    [&](const PercentCurvePoint& point) { return point.id == pointID; });
    return found == curve.points.end() ? nullptr : &*found;
}

} // namespace

// Rounding first matters for halves: 2.5 gives "3", where printf alone would usually round to the
// even "2".
std::string wholeNumberText(double value)
{
    // + 0.0 turns a rounded -0 into 0.
    return formatted("%.0f", std::round(value) + 0.0);
}

std::vector<PercentCurvePoint> PercentCurveOps::sortedPoints(const SensorCurve& curve)
{
    std::vector<PercentCurvePoint> sorted = curve.points;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.temp < b.temp; });
    return sorted;
}

PercentCurveOps::Bounds PercentCurveOps::neighborBounds(const SensorCurve& curve, const Uuid& pointID)
{
    const std::vector<PercentCurvePoint> sorted = sortedPoints(curve);
    const auto found =
        std::find_if(sorted.begin(), sorted.end(), [&](const PercentCurvePoint& point) { return point.id == pointID; });
    if (found == sorted.end())
        return {};
    const bool first = found == sorted.begin();
    const bool last = found + 1 == sorted.end();
    Bounds bounds;
    // With sorted points at 40, 60 and 80 °C and 20, 50 and 90 %, the middle one may range over 41
    // to 79 °C and 20 to 90 %.
    bounds.minT = first ? tempLow : (found - 1)->temp + 1;
    // Neighbours at 60 and 61 would give 61 to 60; the max raises the upper end to 61, so the
    // setters never clamp to a reversed range.
    bounds.maxT = std::max(bounds.minT, last ? tempHigh : (found + 1)->temp - 1);
    bounds.minP = first ? 0 : (found - 1)->percent;
    bounds.maxP = std::max(bounds.minP, last ? 100 : (found + 1)->percent);
    return bounds;
}

bool PercentCurveOps::setPointTemp(SensorCurve& curve, const Uuid& pointID, double temp)
{
    PercentCurvePoint* point = storedPoint(curve, pointID);
    // NaN fails every comparison in the min and max below and would be stored unchanged, so it is
    // turned away here.
    if (point == nullptr || !std::isfinite(temp))
        return false;
    const Bounds bounds = neighborBounds(curve, pointID);
    point->temp = std::min(std::max(std::round(temp), bounds.minT), bounds.maxT);
    return true;
}

bool PercentCurveOps::setPointPercent(SensorCurve& curve, const Uuid& pointID, double percent)
{
    PercentCurvePoint* point = storedPoint(curve, pointID);
    if (point == nullptr || !std::isfinite(percent))
        return false;
    const Bounds bounds = neighborBounds(curve, pointID);
    point->percent = std::min(std::max(std::round(percent), bounds.minP), bounds.maxP);
    return true;
}

std::optional<Uuid> PercentCurveOps::addPointInLargestGap(SensorCurve& curve)
{
    const std::vector<PercentCurvePoint> sorted = sortedPoints(curve);
    // Without two points there is no gap, and sorted[widest + 1] would be out of range.
    if (sorted.size() < 2)
        return std::nullopt;
    std::size_t widest = 0;
    for (std::size_t i = 1; i + 1 < sorted.size(); ++i)
        if (sorted[i + 1].temp - sorted[i].temp > sorted[widest + 1].temp - sorted[widest].temp)
            widest = i;
    // Points at 30, 50 and 90 °C have gaps of 20 and 40, so the second wins and the new point goes
    // to 70 °C. Both references are into the local copy and stay valid while addPoint changes the
    // curve.
    const PercentCurvePoint& a = sorted[widest];
    const PercentCurvePoint& b = sorted[widest + 1];
    return addPoint(curve, (a.temp + b.temp) / 2, (a.percent + b.percent) / 2);
}

Uuid PercentCurveOps::addPoint(SensorCurve& curve, double temp, double percent)
{
    PercentCurvePoint point;
    point.temp = std::round(temp);
    point.percent = std::round(percent);
    curve.points.push_back(point);
    // Pointers into curve.points taken before this call must not be used after it.
    curve = curve.sanitized();
    return point.id;
}

void PercentCurveOps::removeSelectedPoint(SensorCurve& curve, std::optional<Uuid>& selectedPointID)
{
    if (curve.points.size() <= minPoints || !selectedPointID)
        return;
    std::erase_if(curve.points, [&](const PercentCurvePoint& point) { return point.id == *selectedPointID; });
    // erase_if drops every point with the id, so repeated ids could empty the list; front() needs
    // the check.
    selectedPointID = curve.points.empty() ? std::nullopt : std::optional<Uuid>(curve.points.front().id);
}

PointsToolbarModel
pointsToolbarModel(const SensorCurve& curve, const std::optional<Uuid>& selectedPointID, TemperatureUnit unit)
{
    PointsToolbarModel model;
    const std::vector<PercentCurvePoint> sorted = PercentCurveOps::sortedPoints(curve);
    model.count = sorted.size();
    model.addEnabled = sorted.size() < PercentCurveOps::maxPoints;
    model.removeEnabled = sorted.size() > PercentCurveOps::minPoints && selectedPointID.has_value();

    const auto found = std::find_if(sorted.begin(), sorted.end(), [&](const PercentCurvePoint& point) {
        return selectedPointID && point.id == *selectedPointID;
    });
    // An id from another curve counts as no selection, and the fields describing a selected point
    // keep their defaults.
    if (found == sorted.end()) {
        model.selectFirstEnabled = !sorted.empty();
        if (!sorted.empty())
            model.firstPointID = sorted.front().id;
        model.addHint = "or click chart to add (" + std::to_string(sorted.size()) + "/" +
                        std::to_string(PercentCurveOps::maxPoints) + ").";
        return model;
    }
    model.hasSelection = true;
    model.position = static_cast<std::size_t>(found - sorted.begin());
    // The stored position counts from 0 and the text from 1: position 1 of 5 reads "Pt 2/5".
    model.positionText = "Pt " + std::to_string(model.position + 1) + "/" + std::to_string(model.count);
    if (model.position > 0)
        model.previousPointID = (found - 1)->id;
    if (model.position + 1 < model.count)
        model.nextPointID = (found + 1)->id;
    model.selectedPointID = found->id;
    model.temp = found->temp;
    model.tempTitle = format(unit, found->temp);
    model.percent = found->percent;
    model.percentTitle = wholeNumberText(found->percent) + "%";
    model.bounds = PercentCurveOps::neighborBounds(curve, found->id);
    return model;
}

} // namespace tavelin
