#pragma once

#include <QPointF>

#include "ui/chart/ChartMapping.h"
#include "ui/chart/PlotWidget.h"
#include "ui/editors/PercentChartModel.h"

namespace tavelin {

// The cooling-profile editor's chart: draws a PercentChartModel and reports the pointer as the
// gesture's change and end events (logical pixels, through mapping()); what they do to the curve
// is PercentChartGesture's business, run by the editor.
class PercentCurveChart final : public PlotWidget
{
    Q_OBJECT
public:
    static constexpr int chartHeight = 190;

    explicit PercentCurveChart(QWidget* parent = nullptr);

    // Redraws only when the model differs from the one drawn.
    void setModel(const PercentChartModel& model);
    const PercentChartModel& model() const { return m_model; }
    // Data ↔ widget pixels for the current size; tests place the pointer through it.
    ChartMapping mapping() const;

signals:
    // Every change event of one gesture; the first comes with the press (no movement threshold).
    void gestureChanged(QPointF start, QPointF location);
    void gestureEnded(QPointF start, QPointF end);

protected:
    // The axes and the faded curves; the active curve, floor and now marker go over them.
    void paintPlot(QPainter& painter) override;
    void paintOverlay(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PercentChartModel m_model;
    std::optional<QPointF> m_start;
};

} // namespace tavelin
