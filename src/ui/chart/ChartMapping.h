#pragma once

namespace tavelin {

// A point of a chart, in data units or in logical pixels depending on where it is used.
struct ChartPoint
{
    double x = 0;
    double y = 0;
    bool operator==(const ChartPoint&) const = default;
};

// A closed interval of one axis, lo ≤ hi once normalised.
struct ChartRange
{
    double lo = 0;
    double hi = 1;
    bool operator==(const ChartRange&) const = default;
};

// The plot area in logical pixels, y growing downwards as on screen.
struct ChartRect
{
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ChartRect&) const = default;
};

// Data ↔ pixel for one plot: x runs left to right, larger y values are drawn higher. Every chart
// and gesture goes through one of these, so a pointer position maps back to exactly the value a
// mark is drawn at. Qt-free.
//
// A domain that is empty, reversed or not finite is made usable rather than refused: a non-finite
// end becomes 0, a reversed one is swapped, and one whose width is not positive is widened to one
// unit above its low end (the same rule the charts' value domains follow). A plot area of zero width
// or height maps every value onto its edge, and every pixel back onto the domain's low end.
class ChartMapping
{
public:
    ChartMapping() = default;
    ChartMapping(ChartRange x, ChartRange y, ChartRect plot);

    ChartRange xDomain() const { return m_x; }
    ChartRange yDomain() const { return m_y; }
    ChartRect plot() const { return m_plot; }

    double pixelX(double dataX) const;
    double pixelY(double dataY) const;
    double dataX(double pixelX) const;
    double dataY(double pixelY) const;
    ChartPoint toPixel(ChartPoint data) const { return {pixelX(data.x), pixelY(data.y)}; }
    ChartPoint toData(ChartPoint pixel) const { return {dataX(pixel.x), dataY(pixel.y)}; }

    bool operator==(const ChartMapping&) const = default;

private:
    ChartRange m_x;
    ChartRange m_y;
    ChartRect m_plot;
};

// The domain as the mapping uses it (see ChartMapping).
ChartRange normalisedRange(ChartRange range);

} // namespace tavelin
