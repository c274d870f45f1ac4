/*
 * Keeps a copy of one series' recent values and draws it as a filled line. The ticker drives
 * refresh(), which copies values only when the controller's last update time has changed and asks
 * for a repaint only when they differ. paintEvent() then maps that copy through sparklinePoints()
 * at the widget's current size. The controller is held by reference, so it must outlive the
 * widget.
 */
#include "ui/common/HistorySparkline.h"

#include "app/control/FanController.h"
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartPath.h"
#include "ui/style/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavelin {

std::vector<SparklinePoint> sparklinePoints(const std::vector<double>& all, double minSpan, double width,
                                            double height)
{
    // A failed read is left out rather than blanking the line or pulling it off the box.
    std::vector<double> values;
    values.reserve(all.size());
    std::copy_if(all.begin(), all.end(), std::back_inserter(values), [](double value) { return std::isfinite(value); });
    if (values.size() < 2)
        return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // For values 40 and 42 with minSpan 10 and height 20, span is 10 and base is 41 - 5 = 36, so
    // the points sit at y = 12 and y = 8, evenly about the middle.
    const double span = std::max(*hi - *lo, minSpan);
    if (!(span > 0))
        return {};
    const double base = (*lo + *hi) / 2 - span / 2;
    std::vector<SparklinePoint> points;
    points.reserve(values.size());
    // At least 1, since fewer than two values returned above, so the division below is never by
    // zero. Skipped readings leave no gap, because x counts only the values kept.
    const double last = static_cast<double>(values.size() - 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        points.push_back({width * static_cast<double>(i) / last, height * (1 - (values[i] - base) / span)});
    return points;
}

HistorySparkline::HistorySparkline(ControllerBridge& bridge, std::string key, std::size_t limit, double minSpan,
                                   int height, QWidget* parent)
    : QWidget(parent)
    , m_controller(bridge.controller())
    , m_key(std::move(key))
    , m_limit(limit)
    , m_minSpan(minSpan)
    , m_ticker(new AlignedTicker(this, bridge.queue(), bridge.clock(), [this] { refresh(); }))
{
    setObjectName("historySparkline");
    // Read from m_key, because key was moved from in the initialiser list.
    setProperty("seriesKey", QString::fromStdString(m_key));
    setFixedHeight(height);
    // Clicks and hover go to whatever lies beneath the line, as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each run starts with nothing seen, so a window shown again refreshes at once.
    connect(m_ticker, &AlignedTicker::started, this, [this] { m_lastSeen.reset(); });
    FanController& controller = m_controller;
    bridge.observeSection<double>(
        this, "sparklineBeat", [&controller] { return controller.chartRefreshInterval(); },
        [this](const double& interval) { m_ticker->setInterval(interval); });
}

void HistorySparkline::setTint(Tint tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void HistorySparkline::refresh()
{
    // On the beat, not on each reading: nothing read here subscribes this view.
    const UntrackedScope untracked;
    const WallTime current = m_controller.liveLastUpdate();
    // An empty m_lastSeen equals no time, so the first refresh after a start always goes on to
    // copy the values.
    if (m_lastSeen == current)
        return;
    m_lastSeen = current;
    std::vector<double> values = m_controller.recentValues(m_key, m_limit);
    // A new reading that leaves the values the same costs no repaint. NaN is unequal to itself, so
    // a series holding one repaints on each new reading.
    if (values == m_values)
        return;
    m_values = std::move(values);
    update();
}

void HistorySparkline::paintEvent(QPaintEvent*)
{
    const auto points = sparklinePoints(m_values, m_minSpan, width(), height());
    if (points.empty())
        return;
    QPainter painter(this);
    const QColor color = theme::tintColor(m_tint, palette());
    // The chart kit's line and area: round caps and joins, at the device's resolution.
    std::vector<ChartPoint> pixels;
    pixels.reserve(points.size());
    for (const SparklinePoint& point : points)
        pixels.push_back({point.x, point.y});
    const ChartPath stroke = chartLinePath(pixels, ChartInterpolation::linear);
    // The area goes first so that the line is drawn over its upper edge.
    drawChartArea(painter, chartAreaPath(pixels, ChartInterpolation::linear, height()),
                  {0, 0, double(width()), double(height())}, color, 0.32, 0.02);
    drawChartLine(painter, stroke, color, 1.5);
}

} // namespace tavelin
