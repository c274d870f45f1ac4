#pragma once

#include <limits>
#include <span>
#include <vector>

#include "ui/chart/ChartMapping.h"

namespace tavelin {

// Lines through chart points as drawing commands, without Qt: the painter turns them into a
// QPainterPath (ChartPainting.h). Points are in order of x; the path is built in whatever space
// they are given in (pixels, usually: the curves below look the same under any axis scaling).

struct ChartPathElement
{
    enum class Kind
    {
        moveTo,
        lineTo,
        // A cubic Bézier from the previous end through the controls c1 and c2 to `to`.
        cubicTo,
    };
    Kind kind = Kind::moveTo;
    ChartPoint to;
    ChartPoint c1;
    ChartPoint c2;
    bool operator==(const ChartPathElement&) const = default;
};

using ChartPath = std::vector<ChartPathElement>;

enum class ChartInterpolation
{
    // Straight segments between points.
    linear,
    // A smooth curve through every point that never overshoots: between two points it stays within
    // their values, and it is flat at every local extreme (Fritsch–Carlson).
    monotone,
    // Each value held until the next point, where the line steps.
    stepEnd,
};

// The runs of a series that are drawn as separate lines: points whose x or y is not finite are
// left out, and a new run starts wherever x advances by more than `maxGap`. Runs of one point are
// kept (a host may mark them); a line through one point draws nothing.
std::vector<std::vector<ChartPoint>> chartRuns(std::span<const ChartPoint> points,
                                               double maxGap = std::numeric_limits<double>::infinity());

// One run as a line: a moveTo at the first point, then one element per step. Two points at the
// same x are joined straight.
ChartPath chartLinePath(std::span<const ChartPoint> points, ChartInterpolation interpolation);

// The line closed down to `baselineY` for an area fill: the line, then straight down to the
// baseline, back along it and up to the start. Empty for an empty run.
ChartPath chartAreaPath(std::span<const ChartPoint> points, ChartInterpolation interpolation, double baselineY);

// Every point through the mapping.
std::vector<ChartPoint> toPixels(const ChartMapping& mapping, std::span<const ChartPoint> data);

} // namespace tavelin
