#pragma once

#include "ui/chart/ChartPainting.h"
#include "ui/chart/PlotWidget.h"
#include "ui/chart/SeriesChartData.h"

#include <optional>

namespace tavelin {

class AlignedTicker;
class ControllerBridge;
class FanController;

// History series of the controller as lines over a window that ends at the last applied reading.
// The points are recomputed on the aligned beat of the chart refresh interval, only when a reading
// arrived since the last computation and only while the window is on screen; a new configuration
// (range or series) recomputes at once. The plot is drawn into the cache only when what it shows
// changed, so the host may call setConfig on every reading for free.
class SeriesChart final : public PlotWidget
{
    Q_OBJECT
public:
    explicit SeriesChart(ControllerBridge& bridge, QWidget* parent = nullptr);

    void setConfig(const SeriesChartConfig& config);
    const SeriesChartConfig& config() const { return m_config; }
    const ChartSnapshot& snapshot() const { return m_snapshot; }
    const ChartPlotModel& plotModel() const { return m_plot; }
    AlignedTicker* ticker() const { return m_ticker; }

    // Local time and locale of the time labels; tests fix them.
    void setTimeFormatter(ChartTimeFormatter formatter);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintPlot(QPainter& painter) override;

private:
    void refresh();
    void setPlot(ChartPlotModel plot);

    FanController& m_controller;
    SeriesChartConfig m_config;
    ChartSnapshot m_snapshot;
    ChartPlotModel m_plot;
    std::optional<WallTime> m_lastSeen;
    ChartTimeFormatter m_formatter;
    AlignedTicker* m_ticker;
};

} // namespace tavelin
