#pragma once

#include <optional>

#include "ui/chart/ChartMapping.h"
#include "ui/chart/PlotWidget.h"
#include "ui/editors/RpmCurveChartModel.h"

namespace tavelin {

// The RPM curve's chart: draws an RpmCurveChartModel (grid, area, line, hand-off region or rule,
// points, the live marker) and reports the left button's press, moves and release in its own
// logical pixels; the editor runs them through RpmCurveGesture with mapping(). The axes (grid, tick
// labels, titles) are cached and drawn again only when the scales change; the marks, which a drag
// changes at every step, are painted over them each time.
class RpmCurveChart final : public PlotWidget
{
    Q_OBJECT
public:
    static constexpr int chartHeight = 190;

    explicit RpmCurveChart(QWidget* parent = nullptr);

    void setChart(const RpmCurveChartModel& chart);
    const RpmCurveChartModel& chart() const { return m_chart; }

    // Data ↔ pixels of the plot area at the widget's current size; none while there is no room for
    // a plot.
    std::optional<ChartMapping> mapping() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Each change of a drag, the first at the press; `start` is the press.
    void pointerChanged(ChartPoint start, ChartPoint location);
    void pointerEnded(ChartPoint start, ChartPoint location);

protected:
    void paintPlot(QPainter& painter) override;
    void paintOverlay(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RpmCurveChartModel m_chart;
    std::optional<ChartPoint> m_pressedAt;
};

} // namespace tavelin
