#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavelin {

// Antialiased wide lines with round caps and joins, drawn by distance: a pixel is covered by how
// far its centre lies inside the pen, with a one-pixel ramp at the edge, so a line is the set of
// points within half the pen's width of it, as a round-capped, round-joined stroke is.
//
// It exists because the charts redraw their lines on every reading, and a general stroker turns
// each join into curves and then fills the outline band by band, walking all of it for each band:
// most of a reading's paint went there. This touches only the pixels near each segment.
//
// Works in device pixels on a premultiplied ARGB32 layer that the caller blits (ChartPainting).
class LineRaster
{
public:
    struct Point
    {
        double x = 0;
        double y = 0;
    };

    // A transparent layer of `width` × `height` device pixels whose first pixel is (left, top).
    // Sizes below zero count as zero.
    LineRaster(int left, int top, int width, int height);

    // Makes this a transparent layer of the new size and place, keeping its memory: only the
    // pixels that stroke and fillUnder painted since the last reset are cleared, not the whole
    // layer, so a caller that draws many lines can keep one layer for all of them. Pixels written
    // through pixels() are the caller's to clear.
    void reset(int left, int top, int width, int height);

    // Strokes the polyline through `points` (device pixels), `penWidth` wide, in `argb`
    // (0xAARRGGBB, not premultiplied), over what the layer holds. A non-finite point ends one run
    // of the line and the next point starts another; where runs or segments of one line overlap,
    // the pixel is painted once. Parts outside the layer are left out.
    void stroke(std::span<const Point> points, double penWidth, std::uint32_t argb);

    // Fills the area between the polyline through `points` (device pixels, x never decreasing) and
    // the row y = `baseline`, in `rgb` (0xRRGGBB) at an opacity that runs linearly from
    // `topOpacity` at y = `fadeTop` to `bottomOpacity` at y = `fadeBottom`, over what the layer
    // holds. Each column is filled from the line's height at its centre, with a partly covered
    // pixel where the edge crosses it, so the edge is soft but not swept sideways: it is meant to
    // lie under a stroke of the same line. Non-finite points are left out.
    void fillUnder(std::span<const Point> points,
                   double baseline,
                   std::uint32_t rgb,
                   double topOpacity,
                   double fadeTop,
                   double bottomOpacity,
                   double fadeBottom);

    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Premultiplied 0xAARRGGBB, row after row, `width()` to a row.
    const std::vector<std::uint32_t>& pixels() const { return m_pixels; }
    std::vector<std::uint32_t>& pixels() { return m_pixels; }

private:
    // A segment as its rows see it: its direction, the inverse of its length squared, how far
    // the pen reaches and how much it covers at most, and how far right of the segment's start
    // column 0's centre lies.
    struct Span
    {
        float dx;
        float dy;
        float inverseLength2;
        float reach;
        float ceiling;
        double offsetX;
    };

    void coverSegment(Point a, Point b, double halfWidth);
    // Columns first…last of the row at rowStart, the row's centre `ry` below the segment's start.
    void coverRow(std::size_t rowStart, int first, int last, float ry, const Span& span);

    int m_left;
    int m_top;
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
    // The line being stroked: coverage per pixel (all zero between strokes), and the pixels it
    // covers, each once, after those earlier strokes painted (kept for reset): the first
    // m_touchedCount of m_touched, which is written through a pointer, its room made per row.
    std::vector<float> m_coverage;
    std::vector<std::uint32_t> m_touched;
    std::size_t m_touchedCount = 0;
    // The box fillUnder painted in, columns and rows, first and last; empty when first > last.
    int m_filledLeft = 0;
    int m_filledRight = -1;
    int m_filledTop = 0;
    int m_filledBottom = -1;
    // fillUnder's working memory, kept between calls.
    std::vector<Point> m_line;
    std::vector<std::uint32_t> m_rowColour;
};

} // namespace tavelin
