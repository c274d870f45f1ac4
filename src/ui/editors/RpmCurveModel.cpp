/*
 * Edits a list of curve points that is stored unsorted. Operations that depend on neighbours read
 * them from a sorted copy, then write to the stored list by identifier, so sorting never disturbs
 * it. move() and tempWrite() both take their limits from validTempBounds(), which is worked out
 * anew for each edit because any earlier edit may have shifted a neighbour.
 */
#include "ui/editors/RpmCurveModel.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

double roundToTenths(double value)
{
    return std::round(value * 10) / 10;
}

double clampInto(double value, ChartRange range)
{
    // Raised first, then lowered: the order matters only for a range the caller got wrong, and then
    // the upper end wins, as it does for every clamp in the editor.
    return std::min(std::max(value, range.lo), range.hi);
}

} // namespace

std::vector<CurvePoint> RpmCurveModel::sorted() const
{
    std::vector<CurvePoint> result = points;
    // Stability keeps points of equal temperature in creation order, so their neighbours do not
    // swap between calls.
    std::stable_sort(result.begin(), result.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.temp < b.temp; });
    return result;
}

double RpmCurveModel::shown(double value) const
{
    return unit == TemperatureUnit::fahrenheit ? value * 9 / 5 + 32 : value;
}

double RpmCurveModel::celsius(double shownValue) const
{
    return unit == TemperatureUnit::fahrenheit ? (shownValue - 32) * 5 / 9 : shownValue;
}

std::string RpmCurveModel::caption() const
{
    return "Drag points or click chart to add (" + std::to_string(points.size()) + "/10)";
}

void RpmCurveModel::applyTemplate(FanCurve::Template curveTemplate)
{
    points = FanCurve::points(curveTemplate, minRPM, maxRPM);
    selection.reset();
}

void RpmCurveModel::addPoint()
{
    // The copy also keeps the references a and b below valid when points grows.
    const std::vector<CurvePoint> order = sorted();
    if (order.size() < 2) {
        points.push_back(CurvePoint{Uuid::random(), 60, (minRPM + maxRPM) / 2});
        return;
    }
    std::size_t best = 0;
    // At least two points exist here, so best + 1 is a valid index even if the loop never runs.
    for (std::size_t i = 1; i + 1 < order.size(); ++i) {
        if (order[i + 1].temp - order[i].temp > order[best + 1].temp - order[best].temp)
            best = i;
    }
    const CurvePoint& a = order[best];
    const CurvePoint& b = order[best + 1];
    const double middle = (a.temp + b.temp) / 2;
    const double gap = b.temp - a.temp;
    // 40 and 45 give 42.5, rounded to 43; 40 and 40.5 give 40.25, rounded to 40.3. In a gap below
    // 0.2, rounding could land on a neighbour.
    const double temp = gap >= 2 ? std::round(middle) : gap >= 0.2 ? roundToTenths(middle) : middle;
    // The negated test also rejects a temperature that is not a number.
    if (!(temp > a.temp && temp < b.temp))
        return;
    CurvePoint added{Uuid::random(), temp, std::round((a.rpm + b.rpm) / 2 / 50) * 50};
    selection = added.id;
    points.push_back(added);
}

void RpmCurveModel::removeSelected()
{
    // A selection whose point is gone passes this check: nothing is erased, but the selection is
    // still cleared.
    if (!canRemoveSelected())
        return;
    const Uuid removed = *selection;
    std::erase_if(points, [&](const CurvePoint& point) { return point.id == removed; });
    selection.reset();
}

void RpmCurveModel::removePoint(const Uuid& id)
{
    if (!canRemove())
        return;
    std::erase_if(points, [&](const CurvePoint& point) { return point.id == id; });
    if (selection == id)
        selection.reset();
}

std::optional<ChartRange> RpmCurveModel::validTempBounds(const Uuid& id) const
{
    const std::vector<CurvePoint> order = sorted();
    const auto at = std::find_if(order.begin(), order.end(), [&](const CurvePoint& point) { return point.id == id; });
    if (at == order.end())
        return std::nullopt;
    const std::optional<double> previous = at != order.begin() ? std::optional(std::prev(at)->temp) : std::nullopt;
    const std::optional<double> next = std::next(at) != order.end() ? std::optional(std::next(at)->temp) : std::nullopt;
    const double own = at->temp;
    // One margin serves both sides. Neighbours at 40 and 50 around 45 allow 41 to 49; neighbours
    // at 40 and 60 around 40.5 allow 40.1 to 59.9, since the point is within a degree of the lower
    // one.
    double margin = 1;
    if (previous && next && *next - *previous < 2)
        margin = 0.1;
    else if (previous && own - *previous < 1)
        margin = 0.1;
    else if (!next)
        margin = 1;
    else if (*next - own < 1)
        margin = 0.1;
    const double lo = std::max(previous ? *previous + margin : tempDomain.lo, tempDomain.lo);
    const double hi = std::min(next ? *next - margin : tempDomain.hi, tempDomain.hi);
    // Equal ends still leave one permitted temperature; only crossed ends mean no room.
    if (lo > hi)
        return std::nullopt;
    return ChartRange{lo, hi};
}

void RpmCurveModel::move(const Uuid& id, double temp, double rpm)
{
    CurvePoint* point = find(id);
    if (!point)
        return;
    if (const std::optional<ChartRange> bounds = validTempBounds(id)) {
        // Rounding can leave the range, so the clamp follows: in 40.1 to 59.9, 40.3 rounds to 40
        // and is raised to 40.1.
        const double rounded = bounds->hi - bounds->lo >= 1 ? std::round(temp) : roundToTenths(temp);
        point->temp = clampInto(rounded, *bounds);
    }
    // Written even when the temperature had no room to change.
    point->rpm = rpm;
}

void RpmCurveModel::tempWrite(const Uuid& id, double typed)
{
    // clampInto() would let a value that is not a number through, because its comparisons are all
    // false.
    if (!std::isfinite(typed))
        return;
    CurvePoint* point = find(id);
    if (!point)
        return;
    const std::optional<ChartRange> bounds = validTempBounds(id);
    if (!bounds)
        return;
    // Converted before clamping, as the bounds are in °C: 140 typed in Fahrenheit is clamped as
    // 60.
    point->temp = clampInto(celsius(typed), *bounds);
}

void RpmCurveModel::rpmWrite(const Uuid& id, double typed)
{
    if (!std::isfinite(typed))
        return;
    if (CurvePoint* point = find(id))
        point->rpm = clampInto(typed, {minRPM, maxRPM});
}

double RpmCurveModel::tempRead(const Uuid& id) const
{
    const CurvePoint* point = find(id);
    return point ? shown(point->temp) : 0;
}

double RpmCurveModel::rpmRead(const Uuid& id) const
{
    const CurvePoint* point = find(id);
    return point ? point->rpm : 0;
}

// The pointer refers into points and must not be kept across an insertion or removal.
CurvePoint* RpmCurveModel::find(const Uuid& id)
{
    const auto at = std::find_if(points.begin(), points.end(), [&](const CurvePoint& point) { return point.id == id; });
    return at != points.end() ? &*at : nullptr;
}

const CurvePoint* RpmCurveModel::find(const Uuid& id) const
{
    const auto at = std::find_if(points.begin(), points.end(), [&](const CurvePoint& point) { return point.id == id; });
    return at != points.end() ? &*at : nullptr;
}

} // namespace tavelin
