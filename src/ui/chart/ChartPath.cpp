/*
 * Splits a series into runs and turns a run into move, line and cubic commands, keeping no state
 * between calls. Only chartRuns drops non-finite points, so it belongs ahead of the path
 * functions, which take their input as it comes. chartAreaPath extends the result of
 * chartLinePath, so a fill's edge follows the line drawn from the same points. maxGap and
 * baselineY are in the units of the points passed with them, which matters when toPixels runs in
 * between.
 */
#include "ui/chart/ChartPath.h"

#include <cmath>

namespace tavelin {

namespace {

using Kind = ChartPathElement::Kind;

ChartPathElement moveTo(ChartPoint p)
{
    return {Kind::moveTo, p, {}, {}};
}

ChartPathElement lineTo(ChartPoint p)
{
    return {Kind::lineTo, p, {}, {}};
}

// Tangents for monotone cubic Hermite interpolation (Fritsch and Carlson, 1980): the mean of the
// neighbouring secants, zero where the data turns, and scaled back wherever it would let the
// curve overshoot (alpha² + beta² > 9).
std::vector<double> monotoneTangents(std::span<const ChartPoint> p)
{
    const std::size_t n = p.size();
    // Needs at least two points, since n - 1 would wrap for an empty span; chartLinePath returns
    // earlier for fewer.
    std::vector<double> secant(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double h = p[k + 1].x - p[k].x;
        secant[k] = h > 0 ? (p[k + 1].y - p[k].y) / h : 0.0;
    }
    std::vector<double> m(n);
    m[0] = secant[0];
    m[n - 1] = secant[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k)
        m[k] = secant[k - 1] * secant[k] <= 0 ? 0.0 : (secant[k - 1] + secant[k]) / 2;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        if (secant[k] == 0) {
            m[k] = 0;
            m[k + 1] = 0;
            continue;
        }
        const double alpha = m[k] / secant[k];
        const double beta = m[k + 1] / secant[k];
        const double sum = alpha * alpha + beta * beta;
        // Secants 1 and 10 give tangents 1, 5.5 and 10. On the first interval the sum is 31.25 and
        // tau about 0.54, so its tangents shrink to about 0.54 and 2.95; the next interval then
        // reads 2.95, not 5.5.
        if (sum > 9) {
            const double tau = 3 / std::sqrt(sum);
            m[k] = tau * alpha * secant[k];
            m[k + 1] = tau * beta * secant[k];
        }
    }
    return m;
}

} // namespace

std::vector<std::vector<ChartPoint>> chartRuns(std::span<const ChartPoint> points, double maxGap)
{
    std::vector<std::vector<ChartPoint>> runs;
    const ChartPoint* previous = nullptr;
    for (const ChartPoint& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        // The gap is measured from the last point kept, across any dropped ones: x of 0, NaN, 2
        // with maxGap 1.5 starts a new run at 2. The null test also ensures that runs.back()
        // exists.
        if (!previous || point.x - previous->x > maxGap)
            runs.emplace_back();
        runs.back().push_back(point);
        previous = &point;
    }
    return runs;
}

ChartPath chartLinePath(std::span<const ChartPoint> points, ChartInterpolation interpolation)
{
    ChartPath path;
    if (points.empty())
        return path;
    path.reserve(interpolation == ChartInterpolation::stepEnd ? 2 * points.size() : points.size());
    path.push_back(moveTo(points[0]));
    if (points.size() == 1)
        return path;
    switch (interpolation) {
    case ChartInterpolation::linear:
        for (std::size_t k = 1; k < points.size(); ++k)
            path.push_back(lineTo(points[k]));
        break;
    case ChartInterpolation::stepEnd:
        for (std::size_t k = 1; k < points.size(); ++k) {
            path.push_back(lineTo({points[k].x, points[k - 1].y}));
            path.push_back(lineTo(points[k]));
        }
        break;
    case ChartInterpolation::monotone: {
        const std::vector<double> m = monotoneTangents(points);
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const ChartPoint a = points[k];
            const ChartPoint b = points[k + 1];
            const double third = (b.x - a.x) / 3;
            // Negated so that a NaN width also takes the straight line.
            if (!(third > 0)) {
                path.push_back(lineTo(b));
                continue;
            }
            // Each control lies a third of the interval from its end, along that end's tangent,
            // which makes the cubic's end slopes equal m[k] and m[k + 1].
            path.push_back(
                {Kind::cubicTo, b, {a.x + third, a.y + m[k] * third}, {b.x - third, b.y - m[k + 1] * third}});
        }
        break;
    }
    }
    return path;
}

ChartPath chartAreaPath(std::span<const ChartPoint> points, ChartInterpolation interpolation, double baselineY)
{
    ChartPath path = chartLinePath(points, interpolation);
    if (path.empty())
        return path;
    path.push_back(lineTo({points.back().x, baselineY}));
    path.push_back(lineTo({points.front().x, baselineY}));
    path.push_back(lineTo(points.front()));
    return path;
}

std::vector<ChartPoint> toPixels(const ChartMapping& mapping, std::span<const ChartPoint> data)
{
    std::vector<ChartPoint> pixels;
    pixels.reserve(data.size());
    for (const ChartPoint& point : data)
        pixels.push_back(mapping.toPixel(point));
    return pixels;
}

} // namespace tavelin
