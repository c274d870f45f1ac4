#pragma once

#include <optional>

#include "platform/Uuid.h"
#include "ui/chart/ChartMapping.h"
#include "ui/editors/RpmCurveModel.h"

namespace tavelin {

// The RPM curve chart's one drag gesture, from the press to the release, as a state machine over
// the editor's model. Locations are in the chart widget's logical pixels and are read as data
// through the plot's mapping (the same one the marks are drawn with); none stands for a chart that
// has no plot area yet, whose events are ignored. Qt-free, main thread.
//
// The first event picks the point drawn nearest the press, closer than 18 pt (the earlier stored
// point on a tie), and selects it; a press away from every point clears the selection. A held
// point follows the pointer once it has travelled 2 pt from the press: temperature through
// RpmCurveModel::move (whole degrees or tenths, kept between its neighbours), speed clamped to the
// fan and then snapped to 50 RPM. A press away from every point released within 4 pt of travel
// is a click and appends a point there (whole degree, snapped speed), selected, while the curve
// has fewer than 10 points. The percent chart's gesture differs on purpose; keep them apart.
class RpmCurveGesture
{
public:
    static constexpr double grabRadius = 18;
    static constexpr double moveThreshold = 2;
    static constexpr double clickTravel = 4;

    // A pointer position as a curve value: °C within the temperature domain, RPM clamped into the
    // fan's range and then snapped to 50 (so up to 25 RPM outside a range whose ends are not
    // multiples of 50).
    struct CurveValue
    {
        double temp = 0;
        double rpm = 0;
        bool operator==(const CurveValue&) const = default;
    };

    // One change of the gesture (the first arrives with the press); `start` is where it began.
    void change(RpmCurveModel& model, const std::optional<ChartMapping>& plot, ChartPoint start, ChartPoint location);
    // The release; the machine is idle afterwards whatever happened.
    void end(RpmCurveModel& model, const std::optional<ChartMapping>& plot, ChartPoint start, ChartPoint location);

    bool started() const { return m_started; }
    std::optional<Uuid> dragging() const { return m_dragging; }

    static std::optional<Uuid> nearestPoint(const RpmCurveModel& model, const ChartMapping& plot, ChartPoint location);
    static CurveValue curveValue(const RpmCurveModel& model, const ChartMapping& plot, ChartPoint location);

private:
    bool m_started = false;
    std::optional<Uuid> m_dragging;
};

} // namespace tavelin
