#pragma once

// A chart as the history card draws one: three series of 300 points over a day with a gap in one,
// monotone lines, an area under the first, grid, time and value labels. Shared by the chart kit's
// widget test (its pictures) and its benchmark, so both measure the same drawing.

#include <cmath>
#include <vector>

#include <QPainter>

#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartTicks.h"
#include "ui/chart/PlotWidget.h"
#include "ui/style/Theme.h"

namespace tavelin {

class SamplePlot final : public PlotWidget
{
public:
    static constexpr double end = 1797508800; // 2026-12-17 12:00 UTC
    static constexpr double range = 86400;

    explicit SamplePlot(QWidget* parent = nullptr)
        : PlotWidget(parent)
        , m_formatter(QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc())
    {
        for (int s = 0; s < 3; ++s) {
            std::vector<ChartPoint> points;
            for (int i = 0; i < 300; ++i) {
                const double t = end - range + range * i / 299.0;
                double v = 45 + 8 * s + 6 * std::sin(i / 17.0 + s) + 3 * std::sin(i / 3.1 * (s + 1));
                if (s == 1 && i >= 140 && i < 160)
                    v = std::nan(""); // a stretch the sensor did not report
                points.push_back({t, v});
            }
            m_series.push_back(std::move(points));
        }
    }

    void setShift(double shift)
    {
        m_shift = shift;
        invalidatePlot();
    }

protected:
    void paintPlot(QPainter& painter) override
    {
        const QPalette& pal = palette();
        const ChartRange x{end - range, end};
        const ChartRange y{30, 75};
        const ChartMapping mapping(x, y, {34, 8, width() - 42.0, height() - 30.0});
        const std::vector<double> xTicks = timeTicks(x, m_formatter.utcOffsetSeconds(end));
        const std::vector<double> yTicks = niceTicks(y);
        drawChartGrid(painter, mapping, xTicks, yTicks, pal);
        const QColor colours[] = {theme::tintColor(Tint::blue, pal), theme::tintColor(Tint::green, pal),
                                  theme::tintColor(Tint::orange, pal)};
        for (std::size_t s = 0; s < m_series.size(); ++s) {
            std::vector<ChartPoint> shifted = m_series[s];
            for (ChartPoint& p : shifted)
                p.y += m_shift;
            for (const auto& run : chartRuns(shifted, 600)) {
                const std::vector<ChartPoint> pixels = toPixels(mapping, run);
                if (s == 0)
                    drawChartArea(painter, chartAreaPath(pixels, ChartInterpolation::monotone, mapping.pixelY(y.lo)),
                                  mapping.plot(), colours[s], 0.35, 0.02);
                drawChartLine(painter, chartLinePath(pixels, ChartInterpolation::monotone), colours[s], 1.8);
            }
        }
        drawXAxisLabels(
            painter, mapping, xTicks, [this](double t) { return m_formatter.label(t, range); }, pal, width());
        drawYAxisLabels(
            painter, mapping, yTicks, [](double v) { return QString::number(v); }, pal);
    }

private:
    ChartTimeFormatter m_formatter;
    std::vector<std::vector<ChartPoint>> m_series;
    double m_shift = 0;
};

} // namespace tavelin
