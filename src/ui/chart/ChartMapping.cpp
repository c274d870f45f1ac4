/*
 * Maps linearly between data values and pixels on each axis. The constructor normalises its input
 * first, and the forward maps rely on that when dividing by the domain's width. The inverse maps
 * divide by the plot's size, which may be zero, so they check it.
 */
#include "ui/chart/ChartMapping.h"

#include <cmath>
#include <utility>

namespace tavelin {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

double finiteLength(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

} // namespace

ChartRange normalisedRange(ChartRange range)
{
    // Made finite before the comparison, since NaN compares false: (NaN, -5) becomes (0, -5), then
    // (-5, 0).
    double lo = finiteOrZero(range.lo);
    double hi = finiteOrZero(range.hi);
    if (hi < lo)
        std::swap(lo, hi);
    if (!(hi > lo))
        hi = lo + 1;
    return {lo, hi};
}

ChartMapping::ChartMapping(ChartRange x, ChartRange y, ChartRect plot)
    : m_x(normalisedRange(x))
    , m_y(normalisedRange(y))
    , m_plot{finiteOrZero(plot.left), finiteOrZero(plot.top), finiteLength(plot.width), finiteLength(plot.height)}
{
}

double ChartMapping::pixelX(double dataX) const
{
    return m_plot.left + (dataX - m_x.lo) / (m_x.hi - m_x.lo) * m_plot.width;
}

double ChartMapping::pixelY(double dataY) const
{
    // Measured up from the bottom edge: with domain 0 to 10, top 20 and height 100, 2.5 lands at
    // 120 - 25 = 95.
    return m_plot.top + m_plot.height - (dataY - m_y.lo) / (m_y.hi - m_y.lo) * m_plot.height;
}

double ChartMapping::dataX(double pixelX) const
{
    if (m_plot.width <= 0)
        return m_x.lo;
    return m_x.lo + (pixelX - m_plot.left) / m_plot.width * (m_x.hi - m_x.lo);
}

double ChartMapping::dataY(double pixelY) const
{
    if (m_plot.height <= 0)
        return m_y.lo;
    return m_y.lo + (m_plot.top + m_plot.height - pixelY) / m_plot.height * (m_y.hi - m_y.lo);
}

} // namespace tavelin
