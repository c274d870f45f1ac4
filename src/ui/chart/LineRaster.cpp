#include "ui/chart/LineRaster.h"

#include "ui/chart/PremultipliedPixel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelin {

LineRaster::LineRaster(int left, int top, int width, int height)
    : m_left(left)
    , m_top(top)
    , m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0)
    , m_coverage(m_pixels.size(), 0.0f)
{
}

void LineRaster::reset(int left, int top, int width, int height)
{
    for (std::size_t i = 0; i < m_touchedCount; ++i)
        m_pixels[m_touched[i]] = 0;
    m_touchedCount = 0;
    for (int y = m_filledTop; y <= m_filledBottom; ++y) {
        const auto rowStart = m_pixels.begin() + static_cast<std::ptrdiff_t>(y) * m_width;
        std::fill(rowStart + m_filledLeft, rowStart + m_filledRight + 1, 0u);
    }
    m_filledLeft = m_filledTop = 0;
    m_filledRight = m_filledBottom = -1;
    m_left = left;
    m_top = top;
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Every pixel and coverage kept is zero now, and growing adds zeros. The coverage, which no
    // one else sees, only grows: shrunk, it would be cleared again when the next layer is larger.
    const std::size_t size = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    m_pixels.resize(size);
    if (m_coverage.size() < size)
        m_coverage.resize(size);
}

namespace {

// A coordinate far outside the layer, brought near enough that converting it to an int is safe
// and it still lies outside.
double nearLayer(double v, int size)
{
    return std::clamp(v, -2.0, static_cast<double>(size) + 2.0);
}

// The floor of a coordinate brought near the layer: the conversion truncates, which for numbers
// above −4 shifted up by 4 is the floor, without a call.
int floorNear(double v, int size)
{
    return static_cast<int>(nearLayer(v, size) + 4) - 4;
}

// Lays `premultiplied` (0xAARRGGBB), `covered` (0…1) of it, over the pixel.
inline void blend(std::uint32_t& pixel, std::uint32_t premultiplied, float covered)
{
    const auto share = static_cast<std::uint32_t>(covered * 255.0f + 0.5f);
    const std::uint32_t source = share >= 255 ? premultiplied : scaledPixel(premultiplied, share);
    // Over a transparent pixel, as most of a fresh layer is, the source is the result.
    pixel = pixel == 0 ? source : source + scaledPixel(pixel, 255 - (source >> 24));
}

// Cuts the segment to the part within `box` (Liang–Barsky); false when none of it is.
bool clipSegment(LineRaster::Point& a, LineRaster::Point& b, double left, double top, double right, double bottom)
{
    double enter = 0;
    double leave = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const auto edge = [&](double towards, double room) {
        if (towards == 0)
            return room >= 0;
        const double t = room / towards;
        if (towards < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    if (!edge(-dx, a.x - left) || !edge(dx, right - a.x) || !edge(-dy, a.y - top) || !edge(dy, bottom - a.y))
        return false;
    const LineRaster::Point start = a;
    a = {start.x + dx * enter, start.y + dy * enter};
    b = {start.x + dx * leave, start.y + dy * leave};
    return true;
}

} // namespace

void LineRaster::coverSegment(Point a, Point b, double halfWidth)
{
    // In device pixels throughout, never relative to the layer: a line must cover the same pixels
    // however the layer is placed (a chart drawn in strips, or whole).
    const double reach = halfWidth + 0.5;
    // A segment reaching far off is cut near the layer first, so that the float arithmetic below
    // stays precise; segments near it are left whole, for the same reason as above.
    constexpr double far = 4096;
    if (!clipSegment(a, b, m_left - far, m_top - far, m_left + m_width + far, m_top + m_height + far))
        return;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Only rows whose centre lies within reach of the segment's height can be covered: the row
    // either side, however near, is at least the pen's reach away.
    const int firstRow = std::max(0, floorNear(std::min(a.y, b.y) - reach - m_top - 0.5, m_height) + 1);
    const int lastRow = std::min(m_height - 1, floorNear(std::max(a.y, b.y) + reach - m_top - 0.5, m_height));
    if (firstRow > lastRow)
        return;
    // A segment shorter than float can tell apart is a dot.
    const double inverseLength2 = length2 > 1e-9 ? 1 / length2 : 0;
    const double inverseDy = dy != 0 ? 1 / dy : 0;
    const Span span {static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(inverseLength2),
                     static_cast<float>(reach), static_cast<float>(std::min(1.0, 2 * halfWidth)),
                     m_left + 0.5 - a.x};
    for (int y = firstRow; y <= lastRow; ++y) {
        const double py = m_top + y + 0.5;
        // Only the stretch of the segment within reach of this row can cover one of its pixels.
        double from = 0;
        double to = 1;
        if (dy != 0) {
            from = (py - reach - a.y) * inverseDy;
            to = (py + reach - a.y) * inverseDy;
            if (from > to)
                std::swap(from, to);
            from = std::clamp(from, 0.0, 1.0);
            to = std::clamp(to, 0.0, 1.0);
        }
        const double x0 = a.x + dx * from - m_left;
        const double x1 = a.x + dx * to - m_left;
        const int firstColumn =
            std::max(0, floorNear(std::min(x0, x1) - reach, m_width));
        const int lastColumn =
            std::min(m_width - 1, floorNear(std::max(x0, x1) + reach, m_width));
        if (firstColumn > lastColumn)
            continue;
        coverRow(static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width), firstColumn, lastColumn,
                 static_cast<float>(py - a.y), span);
    }
}

// Inlined into the row loop: a row is a handful of pixels, and the call and the constants set up
// for each row cost as much as covering them.
[[gnu::always_inline]] inline void LineRaster::coverRow(std::size_t rowStart, int first, int last, float ry,
                                                       const Span& span)
{
    // Room for every pixel of the row to be new.
    const std::size_t room = m_touchedCount + static_cast<std::size_t>(last - first) + 1;
    if (m_touched.size() < room)
        m_touched.resize(std::max(room, 2 * m_touched.size()));
    std::uint32_t* touched = m_touched.data();
    std::size_t count = m_touchedCount;
    float* row = m_coverage.data() + rowStart;
    const auto index = [&](int x) { return static_cast<std::uint32_t>(rowStart + static_cast<std::size_t>(x)); };
    int x = first;
#if defined(__SSE2__)
    // Four pixels at a time: the distance, its square root and the clamps are the whole cost.
    const __m128 vDx = _mm_set1_ps(span.dx);
    const __m128 vDy = _mm_set1_ps(span.dy);
    const __m128 vRy = _mm_set1_ps(ry);
    const __m128 vRyDy = _mm_set1_ps(ry * span.dy);
    const __m128 vInverse = _mm_set1_ps(span.inverseLength2);
    const __m128 vReach = _mm_set1_ps(span.reach);
    const __m128 vCeiling = _mm_set1_ps(span.ceiling);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const auto coverFour = [&](__m128 rx) {
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(rx, vDx), vRyDy), vInverse);
        t = _mm_min_ps(one, _mm_max_ps(zero, t));
        const __m128 ex = _mm_sub_ps(rx, _mm_mul_ps(t, vDx));
        const __m128 ey = _mm_sub_ps(vRy, _mm_mul_ps(t, vDy));
        const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
        const __m128 covered = _mm_min_ps(vCeiling, _mm_sub_ps(vReach, distance));
        const int reached = _mm_movemask_ps(_mm_cmpgt_ps(covered, zero));
        if (reached == 0)
            return;
        const __m128 before = _mm_loadu_ps(row + x);
        for (int fresh = reached & _mm_movemask_ps(_mm_cmpeq_ps(before, zero)); fresh != 0; fresh &= fresh - 1)
            touched[count++] = index(x + __builtin_ctz(static_cast<unsigned>(fresh)));
        _mm_storeu_ps(row + x, _mm_max_ps(before, _mm_max_ps(covered, zero)));
    };
    const __m128d twoSteps = _mm_set_pd(1, 0);
    for (; x + 3 <= last; x += 4) {
        // Each column's offset from the segment's start rounded on its own, as the loop below
        // rounds it: the same pixel comes out the same whichever block it falls in.
        const __m128 rx = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(_mm_set1_pd(x + span.offsetX), twoSteps)),
                                        _mm_cvtpd_ps(_mm_add_pd(_mm_set1_pd(x + 2 + span.offsetX), twoSteps)));
        coverFour(rx);
    }
#endif
    for (; x <= last; ++x) {
        const auto rx = static_cast<float>(x + span.offsetX);
        const float t = std::min(1.0f, std::max(0.0f, (rx * span.dx + ry * span.dy) * span.inverseLength2));
        const float ex = rx - t * span.dx;
        const float ey = ry - t * span.dy;
        const float covered = std::min(span.ceiling, span.reach - std::sqrt(ex * ex + ey * ey));
        if (covered <= 0)
            continue;
        if (row[x] == 0)
            touched[count++] = index(x);
        row[x] = std::max(row[x], covered);
    }
    m_touchedCount = count;
}

void LineRaster::stroke(std::span<const Point> points, double penWidth, std::uint32_t argb)
{
    if (!(penWidth > 0) || !std::isfinite(penWidth) || m_pixels.empty())
        return;
    const double halfWidth = penWidth / 2;
    const std::size_t earlier = m_touchedCount;
    Point previous;
    bool inRun = false;
    bool any = false;
    for (const Point& device : points) {
        if (!std::isfinite(device.x) || !std::isfinite(device.y)) {
            inRun = false;
            continue;
        }
        // A run of one point is a dot, as a round cap draws it.
        coverSegment(inRun ? previous : device, device, halfWidth);
        previous = device;
        inRun = true;
        any = true;
    }
    if (!any)
        return;

    // The colour at each of the 256 shares of cover, worked out once for the line's thousands of
    // pixels: the same source blend() lays, looked up.
    const std::uint32_t colour = premultipliedPixel(argb);
    std::uint32_t shares[256];
    for (std::uint32_t share = 0; share < 255; ++share)
        shares[share] = scaledPixel(colour, share);
    shares[255] = colour;
    for (std::size_t i = earlier; i < m_touchedCount; ++i) {
        const std::uint32_t index = m_touched[i];
        float& covered = m_coverage[index];
        // Cover is above 0 here and never above 1: every cover is the least of the pen's ceiling
        // (at most 1) and the distance's, and only one above 0 is kept.
        const std::uint32_t source = shares[static_cast<std::uint32_t>(covered * 255.0f + 0.5f)];
        std::uint32_t& pixel = m_pixels[index];
        pixel = pixel == 0 ? source : source + scaledPixel(pixel, 255 - (source >> 24));
        covered = 0;
    }
}

void LineRaster::fillUnder(std::span<const Point> points,
                           double baseline,
                           std::uint32_t rgb,
                           double topOpacity,
                           double fadeTop,
                           double bottomOpacity,
                           double fadeBottom)
{
    std::vector<Point>& line = m_line;
    line.clear();
    for (const Point& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            line.push_back({p.x - m_left, p.y - m_top});
    if (line.size() < 2 || !std::isfinite(baseline) || m_pixels.empty())
        return;
    baseline -= m_top;
    fadeTop -= m_top;
    fadeBottom -= m_top;
    // The colour of each row at full cover: the fade depends on the row alone.
    const double fadeSpan = fadeBottom - fadeTop;
    std::vector<std::uint32_t>& rowColour = m_rowColour;
    rowColour.resize(static_cast<std::size_t>(m_height));
    for (int y = 0; y < m_height; ++y) {
        const double t =
            fadeSpan != 0 && std::isfinite(fadeSpan) ? std::clamp((y + 0.5 - fadeTop) / fadeSpan, 0.0, 1.0) : 0.0;
        const double faded = topOpacity + (bottomOpacity - topOpacity) * t;
        // Converted to an integer below: an opacity that is not a number fills nothing.
        const double opacity = std::isfinite(faded) ? std::clamp(faded, 0.0, 1.0) : 0.0;
        rowColour[static_cast<std::size_t>(y)] =
            premultipliedPixel((rgb & 0xffffffu) | (static_cast<std::uint32_t>(opacity * 255 + 0.5) << 24));
    }
    const int firstColumn = std::max(0, floorNear(line.front().x, m_width));
    const int lastColumn = std::min(m_width - 1, floorNear(line.back().x, m_width));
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
        const int firstRow = std::max(0, floorNear(from, m_height));
        const int lastRow = std::min(m_height - 1, static_cast<int>(std::ceil(nearLayer(to, m_height))) - 1);
        if (firstRow <= lastRow) {
            if (m_filledLeft > m_filledRight) {
                m_filledLeft = m_filledRight = x;
                m_filledTop = firstRow;
                m_filledBottom = lastRow;
            } else {
                m_filledLeft = std::min(m_filledLeft, x);
                m_filledRight = std::max(m_filledRight, x);
                m_filledTop = std::min(m_filledTop, firstRow);
                m_filledBottom = std::max(m_filledBottom, lastRow);
            }
        }
        const auto pixel = [&](int y) -> std::uint32_t& {
            return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
        };
        const auto fillRow = [&](int y) {
            const double down = std::min<double>(y + 1, to) - std::max<double>(y, from);
            if (down > 0)
                blend(pixel(y), rowColour[static_cast<std::size_t>(y)],
                      static_cast<float>(std::min(1.0, down) * std::min(1.0, across)));
        };
        if (across >= 1 && lastRow - firstRow >= 2) {
            // The rows strictly between the first and the last lie wholly within the area: each
            // takes its colour at full cover.
            fillRow(firstRow);
            for (int y = firstRow + 1; y < lastRow; ++y)
                blend(pixel(y), rowColour[static_cast<std::size_t>(y)], 1.0f);
            fillRow(lastRow);
        } else {
            for (int y = firstRow; y <= lastRow; ++y)
                fillRow(y);
        }
    }
}

} // namespace tavelin
