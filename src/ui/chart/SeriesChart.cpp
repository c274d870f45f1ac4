/*
 * Collects the controller's history for the configured series and paints it as a line chart with
 * legend, grid and axis labels. Each beat of the ticker runs refresh(), which gathers the points
 * into a snapshot; chartPlot() combines that snapshot with the configuration into a plot model,
 * and setPlot() drops the cached pixmap only when the model differs from the last one. m_lastSeen
 * holds the reading last computed for, and clearing it is how other methods force the next
 * refresh() to compute again.
 */
#include "ui/chart/SeriesChart.h"

#include "app/control/FanController.h"
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "ui/chart/ChartTicks.h"
#include "ui/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

constexpr qreal lineWidth = 1.8;
// The height of each legend row. The first row is reserved even when the legend is empty, because
// the unit of the values is written there too.
constexpr qreal legendHeight = 18;
constexpr qreal axisLabelsHeight = 18;
constexpr qreal yLabelsWidth = 34;
constexpr qreal trailingMargin = 8;

// Keeps six significant digits: 40.0 gives "40" and 0.25 gives "0.25", while values from a million
// up switch to exponent form, so 1500000 gives "1.5e+06".
QString valueLabel(double value)
{
    // Ticks are exact multiples of their step; drop the zeros a fixed precision would add.
    return QString::number(value, 'g', 6);
}

} // namespace

// The controller is held by reference and not owned, so it must outlive the chart. m_ticker is the
// last member, so all state that refresh() touches is already built when the ticker receives its
// callback.
SeriesChart::SeriesChart(ControllerBridge& bridge, QWidget* parent)
    : PlotWidget(parent)
    , m_controller(bridge.controller())
    , m_formatter(QLocale(), QTimeZone::systemTimeZone())
    , m_ticker(new AlignedTicker(this, bridge.queue(), bridge.clock(), [this] { refresh(); }))
{
    setObjectName("seriesChart");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_config.height);
    // Each run starts with nothing seen, so a window shown again recomputes at once.
    connect(m_ticker, &AlignedTicker::started, this, [this] { m_lastSeen.reset(); });
    FanController& controller = m_controller;
    bridge.observeSection<double>(
        this, "chartBeat", [&controller] { return controller.chartRefreshInterval(); },
        [this](const double& interval) { m_ticker->setInterval(interval); });
}

void SeriesChart::setConfig(const SeriesChartConfig& config)
{
    if (config == m_config)
        return;
    // Only the window and the series decide which samples are fetched; other settings just plot
    // the existing snapshot again. A switch from °C to °F counts as a change of series, since the
    // transform is part of ChartSeries.
    const bool restart = config.range != m_config.range || config.series != m_config.series;
    m_config = config;
    setFixedHeight(config.height);
    if (restart && m_ticker->isRunning()) {
        // Another window or other series: the points are recomputed now, not on the next beat.
        m_lastSeen.reset();
        refresh();
    } else if (restart) {
        // With the ticker stopped nothing is fetched now. Forgetting the last reading lets the
        // next refresh() compute even if no newer reading has arrived.
        m_lastSeen.reset();
    }
    // Still needed after refresh(), which returns early when the points are unchanged: an added
    // series without samples leaves the snapshot equal but changes the legend. If refresh()
    // already plotted, this finds an equal model and does nothing.
    setPlot(chartPlot(m_snapshot, m_config));
}

void SeriesChart::setTimeFormatter(ChartTimeFormatter formatter)
{
    // The formatter is not part of the plot model, so the comparison in setPlot() could not notice
    // the change; the cache is dropped directly.
    m_formatter = std::move(formatter);
    invalidatePlot();
}

QSize SeriesChart::sizeHint() const
{
    return {320, m_config.height};
}

QSize SeriesChart::minimumSizeHint() const
{
    return {120, m_config.height};
}

void SeriesChart::refresh()
{
    // On the beat, not on each reading: nothing read here subscribes this view.
    const UntrackedScope untracked;
    const WallTime current = m_controller.liveLastUpdate();
    if (m_lastSeen == current)
        return;
    m_lastSeen = current;
    // A range that is not finite counts as 0 and others are held within 0 to 1e9 seconds (about 31
    // years), because the cast to the clock's duration needs a value it can represent.
    const WallTime since =
        current - std::chrono::duration_cast<WallTime::duration>(
                      Seconds(std::isfinite(m_config.range) ? std::clamp(m_config.range, 0.0, 1e9) : 0));
    ChartSnapshot snapshot;
    snapshot.date = current;
    snapshot.points = chartPoints(m_config.series, [&](const std::string& key) {
        return m_controller.chartSegments(key, since, m_config.range);
    });
    // The date takes part in this comparison, so a newer reading always gets past it. The exit
    // serves a recomputation for the same reading, after m_lastSeen was cleared.
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    setPlot(chartPlot(m_snapshot, m_config));
}

void SeriesChart::setPlot(ChartPlotModel plot)
{
    if (plot == m_plot)
        return;
    m_plot = std::move(plot);
    invalidatePlot();
}

void SeriesChart::paintPlot(QPainter& painter)
{
    const QPalette& pal = palette();
    if (m_plot.empty) {
        painter.setFont(theme::font(theme::TextStyle::callout));
        painter.setPen(theme::tintColor(Tint::secondary, pal));
        painter.drawText(rect(), Qt::AlignCenter, chartText::collecting);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);

    // The top row: the unit of the values, then the legend.
    const QFont caption = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF metrics(caption);
    painter.setFont(caption);
    painter.setPen(theme::tintColor(Tint::secondary, pal));
    // Centres the text in its row: with an ascent of 10 and a descent of 2 the baseline is (18 +
    // 10 - 2) / 2 = 13, leaving 3 pixels above and below.
    const qreal baseline = (legendHeight + metrics.ascent() - metrics.descent()) / 2;
    const QString unit = QString::fromStdString(m_config.yLabel);
    drawChartText(painter, QPointF(yLabelsWidth - 4 - metrics.horizontalAdvance(unit), baseline), unit);
    // The legend wraps onto further rows rather than running past the edge; the plot gives way.
    qreal x = yLabelsWidth;
    qreal row = 0;
    for (const ChartLegendEntry& entry : m_plot.legend) {
        const QString name = QString::fromStdString(entry.name);
        const qreal entryWidth = 11 + metrics.horizontalAdvance(name);
        // The first entry of a row never wraps, so an overlong name cannot leave an empty row
        // behind. At width 320 the limit is 312: entries 91 wide start at 34 and 137, and the
        // third, at 240, would end at 331 and moves down.
        if (x > yLabelsWidth && x + entryWidth > width() - trailingMargin) {
            x = yLabelsWidth;
            row += legendHeight;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::tintColor(entry.tint, pal));
        painter.drawEllipse(QPointF(x + 4, row + legendHeight / 2), 3.5, 3.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(theme::tintColor(Tint::secondary, pal));
        drawChartText(painter, QPointF(x + 11, row + baseline), name);
        x += entryWidth + 12;
    }
    const qreal top = row + legendHeight;

    // Named marks may be wider than numbers: the plot starts after the widest.
    qreal labelsWidth = yLabelsWidth;
    for (const ChartAxisMark& mark : m_config.yMarks)
        labelsWidth = std::max(labelsWidth, metrics.horizontalAdvance(QString::fromStdString(mark.label)) + 8);
    // The clamps to zero keep a widget too small for its labels, or a legend with many rows, from
    // producing a negative size.
    const ChartRect area {labelsWidth, top, std::max(0.0, width() - labelsWidth - trailingMargin),
                          std::max(0.0, height() - top - axisLabelsHeight)};
    const ChartMapping mapping(m_plot.x, m_plot.y, area);
    const double range = m_config.range;
    const std::vector<double> xTicks = timeTicks(m_plot.x, m_formatter.utcOffsetSeconds(m_plot.x.hi));
    drawChartGrid(painter, mapping, xTicks, m_plot.yTicks, pal);

    painter.save();
    // The extra pixel on each side leaves room for half the 1.8 pixel stroke, so a line running
    // along the edge of the area is not shaved.
    painter.setClipRect(QRectF(area.left, area.top, area.width, area.height).adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    // All fills are painted before the first line, so no series' fill covers another's line. They
    // share one colour, not the tints of the lines.
    if (m_config.area) {
        const QColor base = theme::tintColor(m_config.tint.value_or(Tint::accent), pal);
        for (const ChartLine& line : m_plot.lines) {
            const std::vector<ChartPoint> pixels = toPixels(mapping, line.points);
            drawChartArea(painter, chartAreaPath(pixels, m_config.interpolation, area.top + area.height), area, base,
                          0.35, 0.02);
        }
    }
    for (const ChartLine& line : m_plot.lines) {
        const std::vector<ChartPoint> pixels = toPixels(mapping, line.points);
        drawChartLine(painter, chartLinePath(pixels, m_config.interpolation), theme::tintColor(line.tint, pal),
                      lineWidth);
    }
    // Lifts the plot clip before the axis labels, which lie outside the plot area.
    painter.restore();

    drawXAxisLabels(
        painter, mapping, xTicks, [this, range](double t) { return m_formatter.label(t, range); }, pal, width());
    if (m_config.yMarks.empty()) {
        drawYAxisLabels(painter, mapping, m_plot.yTicks, valueLabel, pal);
    } else {
        drawYAxisLabels(
            painter, mapping, m_plot.yTicks,
            [this](double value) {
                // Exact comparison of doubles works here because chartPlot() copies the ticks
                // unchanged from these same marks.
                for (const ChartAxisMark& mark : m_config.yMarks)
                    if (mark.value == value)
                        return QString::fromStdString(mark.label);
                return valueLabel(value);
            },
            pal);
    }
}

} // namespace tavelin
