/*
 * Turns pointer events into edits of the model. The first change() that has a plot decides which
 * point is held, and later ones pass curveValue() to RpmCurveModel::move() for it. end() adds a
 * point only when none is held, then resets both members for the next press. The mapping works in
 * the shown unit, so temperatures are converted on the way to pixels and back.
 */
#include "ui/editors/RpmCurveGesture.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

double distance(ChartPoint a, ChartPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

void RpmCurveGesture::change(RpmCurveModel& model,
                             const std::optional<ChartMapping>& plot,
                             ChartPoint start,
                             ChartPoint location)
{
    if (!plot)
        return;
    if (!m_started) {
        m_started = true;
        // Picked from the press, not the current location, so a fast first movement cannot grab a
        // different point.
        m_dragging = nearestPoint(model, *plot, start);
        model.selection = m_dragging;
    }
    if (!m_dragging)
        return;
    // The point jumps to the pointer rather than keeping its offset from it.
    if (distance(start, location) >= moveThreshold) {
        const CurveValue value = curveValue(model, *plot, location);
        model.move(*m_dragging, value.temp, value.rpm);
    }
}

void RpmCurveGesture::end(RpmCurveModel& model,
                          const std::optional<ChartMapping>& plot,
                          ChartPoint start,
                          ChartPoint location)
{
    // A click beside an existing point may share its temperature: neighbours are not consulted.
    if (!m_dragging && model.canAdd() && distance(start, location) < clickTravel && plot) {
        const CurveValue value = curveValue(model, *plot, location);
        const CurvePoint added{Uuid::random(), std::round(value.temp), value.rpm};
        model.points.push_back(added);
        model.selection = added.id;
    }
    // Cleared even when nothing was added, or the next press would still hold this point.
    m_dragging.reset();
    m_started = false;
}

std::optional<Uuid>
RpmCurveGesture::nearestPoint(const RpmCurveModel& model, const ChartMapping& plot, ChartPoint location)
{
    std::optional<Uuid> candidate;
    double nearest = grabRadius;
    for (const CurvePoint& point : model.points) {
        const double away = distance(plot.toPixel({model.shown(point.temp), point.rpm}), location);
        if (away < nearest) {
            nearest = away;
            candidate = point.id;
        }
    }
    return candidate;
}

RpmCurveGesture::CurveValue
RpmCurveGesture::curveValue(const RpmCurveModel& model, const ChartMapping& plot, ChartPoint location)
{
    const ChartPoint data = plot.toData(location);
    const double temp = std::min(std::max(model.celsius(data.x), model.tempDomain.lo), model.tempDomain.hi);
    // Clamped before snapping: with a maximum of 1330, 1400 becomes 1330, and 1330 / 50 = 26.6
    // rounds to 27, giving 1350.
    const double clamped = std::min(std::max(data.y, model.minRPM), model.maxRPM);
    return {temp, std::round(clamped / 50) * 50};
}

} // namespace tavelin
