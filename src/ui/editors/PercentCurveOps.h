#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/SensorCurve.h"
#include "app/model/TemperatureUnit.h"
#include "platform/Uuid.h"

namespace tavelin {

// The point edits of one cooling-profile curve, shared by the percent chart and the points toolbar
// under it. They steer towards the shape the profile engine accepts (SensorCurve::isValid): whole
// degrees Celsius and whole percents, each point at least 1 °C from its neighbours with its
// percent between theirs, 2 to 32 points. Neighbours are always those of the points sorted by
// temperature (stable); the stored order is never changed by a write. Qt-free, pure.
struct PercentCurveOps
{
    // The temperatures the chart and the steppers may place a point at, °C.
    static constexpr double tempLow = 20;
    static constexpr double tempHigh = 110;
    static constexpr std::size_t maxPoints = SensorCurve::maxPoints;
    // The fewest points the remove button leaves.
    static constexpr std::size_t minPoints = 2;

    struct Bounds
    {
        double minT = tempLow;
        double maxT = tempHigh;
        double minP = 0;
        double maxP = 100;
        bool operator==(const Bounds&) const = default;
    };

    // The points sorted by temperature; equal temperatures keep their stored order.
    static std::vector<PercentCurvePoint> sortedPoints(const SensorCurve& curve);

    // 1 °C inside the neighbours (the domain's ends at the extremes) and the neighbours' percents
    // (0 and 100 at the extremes); a range that would be empty collapses to its lower end. An id
    // not in the curve gets the whole domain.
    static Bounds neighborBounds(const SensorCurve& curve, const Uuid& pointID);

    // Rounds to a whole number (halves away from zero), clamps to the point's bounds and stores it.
    // False, and nothing written, for an id not in the curve or a value that is not finite.
    static bool setPointTemp(SensorCurve& curve, const Uuid& pointID, double temp);
    static bool setPointPercent(SensorCurve& curve, const Uuid& pointID, double percent);

    // Appends the rounded midpoint of the widest gap between sorted neighbours (the coolest of
    // equal gaps) and sanitises the curve; returns the new point's id, none with fewer than 2
    // points. The caller guards the 32-point limit.
    static std::optional<Uuid> addPointInLargestGap(SensorCurve& curve);

    // Appends a point at a chart position (°C, percent; both rounded to whole numbers) and
    // sanitises the curve; returns the new point's id.
    static Uuid addPoint(SensorCurve& curve, double temp, double percent);

    // Removes the selected point when the curve keeps at least 2, then selects the first stored
    // point. With fewer than 3 points or no selection nothing changes; a selection from another
    // curve removes nothing but still moves the selection.
    static void removeSelectedPoint(SensorCurve& curve, std::optional<Uuid>& selectedPointID);
};

// What the toolbar under the chart shows for the active curve.
struct PointsToolbarModel
{
    // No point of this curve selected: "Select Point 1" and the hint.
    bool hasSelection = false;
    bool selectFirstEnabled = false;
    std::optional<Uuid> firstPointID;
    std::string addHint;

    // A selected point at sorted position `position` of `count`.
    std::size_t position = 0;
    std::size_t count = 0;
    std::string positionText;
    std::optional<Uuid> previousPointID;
    std::optional<Uuid> nextPointID;
    Uuid selectedPointID;
    double temp = 0;
    std::string tempTitle;
    double percent = 0;
    std::string percentTitle;
    PercentCurveOps::Bounds bounds;

    bool addEnabled = false;
    bool removeEnabled = false;

    bool operator==(const PointsToolbarModel&) const = default;
};

PointsToolbarModel
pointsToolbarModel(const SensorCurve& curve, const std::optional<Uuid>& selectedPointID, TemperatureUnit unit);

// A number as a whole one for a label: halves away from zero, no "-0", "nan" or "inf" as printf
// writes them.
std::string wholeNumberText(double value);

} // namespace tavelin
