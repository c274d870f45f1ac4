#include "ui/chart/LineRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavelin {

LineRaster::LineRaster(int left, int top, int width, int height)
    : m_left(left)
    , m_top(top)
    , m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
    , m_coverage(m_pixels.size(), 0.0f)
    , m_first(static_cast<std::size_t>(m_height), std::numeric_limits<int>::max())
    , m_last(static_cast<std::size_t>(m_height), 0)
{
}

namespace {

// A coordinate far outside the layer, brought near enough that converting it to an int is safe
// and it still lies outside.
double nearLayer(double v, int size)
{
    return std::clamp(v, -2.0, static_cast<double>(size) + 2.0);
}

} // namespace

void LineRaster::coverSegment(Point a, Point b, double halfWidth)
{
    const double reach = halfWidth + 0.5;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const int firstRow = static_cast<int>(std::floor(nearLayer(std::min(a.y, b.y) - reach, m_height)));
    const int lastRow = static_cast<int>(std::floor(nearLayer(std::max(a.y, b.y) + reach, m_height)));
    const double reach2 = reach * reach;
    const double inverseLength2 = length2 > 0 ? 1 / length2 : 0;
    const float ceiling = static_cast<float>(std::min(1.0, 2 * halfWidth));
    for (int y = std::max(firstRow, 0); y <= std::min(lastRow, m_height - 1); ++y) {
        const double py = y + 0.5;
        // Only the stretch of the segment within reach of this row can cover one of its pixels.
        double from = 0;
        double to = 1;
        if (dy != 0) {
            from = (py - reach - a.y) / dy;
            to = (py + reach - a.y) / dy;
            if (from > to)
                std::swap(from, to);
            from = std::clamp(from, 0.0, 1.0);
            to = std::clamp(to, 0.0, 1.0);
        }
        const double x0 = a.x + dx * from;
        const double x1 = a.x + dx * to;
        const int firstColumn =
            std::max(0, static_cast<int>(std::floor(nearLayer(std::min(x0, x1) - reach, m_width))));
        const int lastColumn =
            std::min(m_width - 1, static_cast<int>(std::floor(nearLayer(std::max(x0, x1) + reach, m_width))));
        if (firstColumn > lastColumn)
            continue;
        float* row = m_coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
        const double ry = py - a.y;
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const double rx = x + 0.5 - a.x;
            const double t = std::clamp((rx * dx + ry * dy) * inverseLength2, 0.0, 1.0);
            const double ex = rx - t * dx;
            const double ey = ry - t * dy;
            const double distance2 = ex * ex + ey * ey;
            if (distance2 >= reach2)
                continue;
            const float covered = std::min(ceiling, static_cast<float>(reach - std::sqrt(distance2)));
            row[x] = std::max(row[x], covered);
        }
        const auto index = static_cast<std::size_t>(y);
        m_first[index] = std::min(m_first[index], firstColumn);
        m_last[index] = std::max(m_last[index], lastColumn + 1);
    }
}

void LineRaster::stroke(std::span<const Point> points, double penWidth, std::uint32_t argb)
{
    if (!(penWidth > 0) || !std::isfinite(penWidth) || m_pixels.empty())
        return;
    const double halfWidth = penWidth / 2;
    Point previous;
    bool inRun = false;
    bool any = false;
    for (const Point& device : points) {
        if (!std::isfinite(device.x) || !std::isfinite(device.y)) {
            inRun = false;
            continue;
        }
        const Point local {device.x - m_left, device.y - m_top};
        // A run of one point is a dot, as a round cap draws it.
        coverSegment(inRun ? previous : local, local, halfWidth);
        previous = local;
        inRun = true;
        any = true;
    }
    if (!any)
        return;

    const float alpha = static_cast<float>((argb >> 24) & 0xff) / 255.0f;
    const auto red = static_cast<float>((argb >> 16) & 0xff);
    const auto green = static_cast<float>((argb >> 8) & 0xff);
    const auto blue = static_cast<float>(argb & 0xff);
    for (int y = 0; y < m_height; ++y) {
        const auto index = static_cast<std::size_t>(y);
        const std::size_t base = index * static_cast<std::size_t>(m_width);
        for (int x = m_first[index]; x < m_last[index]; ++x) {
            float& covered = m_coverage[base + static_cast<std::size_t>(x)];
            if (covered <= 0)
                continue;
            blend(m_pixels[base + static_cast<std::size_t>(x)], red, green, blue, alpha, covered);
            covered = 0;
        }
        m_first[index] = std::numeric_limits<int>::max();
        m_last[index] = 0;
    }
}

void LineRaster::blend(std::uint32_t& pixel, float red, float green, float blue, float alpha, float covered)
{
    const float opacity = alpha * covered;
    const float keep = 1.0f - opacity;
    const auto channel = [&](float source, int shift) {
        const float below = static_cast<float>((pixel >> shift) & 0xff);
        return static_cast<std::uint32_t>(std::min(255.0f, source * opacity + below * keep) + 0.5f) << shift;
    };
    pixel = channel(255.0f, 24) | channel(red, 16) | channel(green, 8) | channel(blue, 0);
}

void LineRaster::fillUnder(std::span<const Point> points,
                           double baseline,
                           std::uint32_t rgb,
                           double topOpacity,
                           double fadeTop,
                           double bottomOpacity,
                           double fadeBottom)
{
    std::vector<Point> line;
    line.reserve(points.size());
    for (const Point& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            line.push_back({p.x - m_left, p.y - m_top});
    if (line.size() < 2 || !std::isfinite(baseline) || m_pixels.empty())
        return;
    baseline -= m_top;
    fadeTop -= m_top;
    fadeBottom -= m_top;
    const auto red = static_cast<float>((rgb >> 16) & 0xff);
    const auto green = static_cast<float>((rgb >> 8) & 0xff);
    const auto blue = static_cast<float>(rgb & 0xff);
    const double fadeSpan = fadeBottom - fadeTop;
    const auto opacityAt = [&](double y) {
        const double t = fadeSpan != 0 && std::isfinite(fadeSpan) ? std::clamp((y - fadeTop) / fadeSpan, 0.0, 1.0) : 0.0;
        return static_cast<float>(std::clamp(topOpacity + (bottomOpacity - topOpacity) * t, 0.0, 1.0));
    };
    const int firstColumn = std::max(0, static_cast<int>(std::floor(nearLayer(line.front().x, m_width))));
    const int lastColumn = std::min(m_width - 1, static_cast<int>(std::floor(nearLayer(line.back().x, m_width))));
    std::size_t segment = 0;
    for (int x = firstColumn; x <= lastColumn; ++x) {
        // The share of the column that lies within the line's span: less than all at its ends.
        const double across = std::min<double>(x + 1, line.back().x) - std::max<double>(x, line.front().x);
        if (!(across > 0))
            continue;
        const double centre = std::clamp(x + 0.5, line.front().x, line.back().x);
        while (segment + 2 < line.size() && line[segment + 1].x < centre)
            ++segment;
        const Point& a = line[segment];
        const Point& b = line[segment + 1];
        const double t = b.x > a.x ? std::clamp((centre - a.x) / (b.x - a.x), 0.0, 1.0) : 1.0;
        const double edge = a.y + (b.y - a.y) * t;
        const double from = std::min(edge, baseline);
        const double to = std::max(edge, baseline);
        const int firstRow = std::max(0, static_cast<int>(std::floor(nearLayer(from, m_height))));
        const int lastRow = std::min(m_height - 1, static_cast<int>(std::ceil(nearLayer(to, m_height))) - 1);
        for (int y = firstRow; y <= lastRow; ++y) {
            const double down = std::min<double>(y + 1, to) - std::max<double>(y, from);
            if (!(down > 0))
                continue;
            blend(m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)],
                  red, green, blue, opacityAt(y + 0.5), static_cast<float>(std::min(1.0, down) * std::min(1.0, across)));
        }
    }
}

} // namespace tavelin
