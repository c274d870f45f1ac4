#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CurvePoint.h"
#include "app/model/FanCurve.h"
#include "app/model/TemperatureUnit.h"
#include "platform/Uuid.h"
#include "ui/chart/ChartMapping.h"

namespace tavelin {

// The RPM-curve editor's state and its point operations, shared by the chart, the table and the
// header's buttons. Qt-free, main thread.
//
// `points` is the host's list in creation order: new points are appended, removed ones leave their
// place, edits change a point where it stands, and nothing here reorders it. Wherever order
// matters (neighbours, gaps, rows, marks) `sorted()` is used, a stable sort by temperature made
// afresh each time. The editor lets a curve grow to 10 points and shrink to 2; a list that arrives
// outside those limits is shown and edited unchanged. Points are told apart by `id` alone; a
// lookup by identifier takes the first match, and one that matches nothing does nothing.
// Temperatures are °C everywhere here; `unit` only decides what is shown and how typed values
// are read.
struct RpmCurveModel
{
    static constexpr std::size_t maxPoints = 10;
    static constexpr std::size_t minPoints = 2;

    std::vector<CurvePoint> points;
    // The fan's range; the host guarantees minRPM ≤ maxRPM.
    double minRPM = 0;
    double maxRPM = 0;
    TemperatureUnit unit = TemperatureUnit::celsius;
    // The chart's temperature axis and the outer bound of every temperature edit (°C), lo < hi.
    ChartRange tempDomain{20, 110};
    // The selected point: drawn larger in the chart, highlighted in the table, the target of
    // removeSelected(). May name a point that is gone; it then matches nothing.
    std::optional<Uuid> selection;

    bool operator==(const RpmCurveModel&) const = default;

    std::vector<CurvePoint> sorted() const;

    // Temperatures in the unit shown and back to °C.
    double shown(double celsius) const;
    double celsius(double shownValue) const;

    // The header: "Drag points or click chart to add (4/10)" and the enabling of its buttons (the
    // table's remove buttons follow canRemove() too).
    std::string caption() const;
    bool canAdd() const { return points.size() < maxPoints; }
    bool canRemove() const { return points.size() > minPoints; }
    bool canRemoveSelected() const { return canRemove() && selection.has_value(); }

    // Replaces the whole list with the template scaled to the fan and clears the selection.
    void applyTemplate(FanCurve::Template curveTemplate);

    // A point in the middle of the largest gap between neighbours (the lowest such gap on a tie):
    // at a whole degree when the gap is 2 °C or more, to tenths from 0.2 °C, else unrounded; with
    // the neighbours' mean speed snapped to 50 RPM (not clamped to the fan); appended and selected.
    // Nothing when the middle does not fall strictly between them (all points at one temperature).
    // With fewer than two points: a point at 60 °C and the middle of the fan's range, unselected.
    // Not limited by canAdd(): the buttons are.
    void addPoint();

    // Removes the selected point and clears the selection, only while canRemoveSelected().
    void removeSelected();
    // A table row's remove button: removes that point (while canRemove()); the selection is
    // cleared only when it named that point.
    void removePoint(const Uuid& id);

    // The temperatures a point may take without passing or touching its neighbours: normally 1 °C
    // clear of each, 0.1 °C where the neighbours are less than 2 °C apart or the point already sits
    // within 1 °C of one, inside tempDomain. None for an unknown identifier or a point squeezed
    // between neighbours too close for any room.
    std::optional<ChartRange> validTempBounds(const Uuid& id) const;

    // A chart drag: the temperature rounded to a whole degree when the point's allowed range is at
    // least 1 °C wide, else to tenths, then clamped into that range (left alone when there is
    // none); the speed written as given (the chart has clamped and snapped it).
    void move(const Uuid& id, double temp, double rpm);

    // The table's fields. A typed temperature is in the unit shown, converted to °C and clamped to
    // the point's allowed range, neither rounded nor snapped; a typed speed is clamped to the fan's
    // range, not snapped. Values that are not finite, for a point that is gone, or (temperature)
    // for a point without an allowed range are ignored. What the fields show: the temperature in
    // the unit shown and the speed; 0 for a point that is gone.
    void tempWrite(const Uuid& id, double typed);
    void rpmWrite(const Uuid& id, double typed);
    double tempRead(const Uuid& id) const;
    double rpmRead(const Uuid& id) const;

private:
    CurvePoint* find(const Uuid& id);
    const CurvePoint* find(const Uuid& id) const;
};

} // namespace tavelin
