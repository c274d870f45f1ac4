/*
 * Paints a percent-over-temperature chart in two layers and turns left-button drags into signals.
 * setModel compares the incoming model with the stored one, then either drops the cached
 * background or merely asks for a repaint. paintPlot fills that background with grid, labels and
 * inactive curves, and paintOverlay puts the active curve, floor, points and now marker over it.
 * Both take their positions from mapping(), rebuilt on each call from the current size and model,
 * so the layers line up. The mouse handlers share one stored start position, set by the press and
 * cleared by the release, and never touch the model.
 */
#include "ui/editors/PercentCurveChart.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartPath.h"
#include "ui/chart/ChartTicks.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// Room around the plot: the rotated y title and the percent labels at the leading edge, the
// now annotation above, the temperature labels and the unit under it.
constexpr qreal yTitleWidth = 14;
constexpr qreal yLabelsWidth = 30;
constexpr qreal topMargin = 18;
constexpr qreal trailingMargin = 10;
constexpr qreal xLabelsHeight = 16;
constexpr qreal xTitleHeight = 13;

// Point marks: symbol areas of 140 and 75 pt² as circles.
const qreal selectedRadius = std::sqrt(140.0) / 2;
const qreal pointRadius = std::sqrt(75.0) / 2;

QString percentLabel(double value)
{
    return QString::number(value, 'f', 0);
}

QPointF qPoint(ChartPoint point)
{
    return {point.x, point.y};
}

void drawRule(QPainter& painter, QPointF from, QPointF to, const QColor& color, qreal width, qreal on, qreal off)
{
    QPen pen(color, width);
    // Qt measures dash lengths in pen widths, so pixel lengths are divided by the width: 4 on and
    // 3 off at width 1.5 become about 2.67 and 2. The flat cap below keeps each dash from growing
    // into the gaps.
    pen.setDashPattern({on / width, off / width});
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(from, to);
}

} // namespace

PercentCurveChart::PercentCurveChart(QWidget* parent)
    : PlotWidget(parent)
{
    setObjectName("percentCurveChart");
    setProperty("symbol", "percentChart");
    setFixedHeight(chartHeight);
    setMinimumWidth(240);
    // Move events then arrive only while a button is held, which is all a drag needs.
    setMouseTracking(false);
}

void PercentCurveChart::setModel(const PercentChartModel& model)
{
    if (model == m_model)
        return;
    // A drag moves only the active curve: the axes and the faded curves stay in the cache.
    const bool background =
        model.xDomain != m_model.xDomain || model.xLabel != m_model.xLabel || model.others != m_model.others;
    // Stored only after the comparison above, which still needs the previous model.
    m_model = model;
    if (background)
        invalidatePlot();
    else
        update();
}

ChartMapping PercentCurveChart::mapping() const
{
    const qreal left = yTitleWidth + yLabelsWidth;
    // At a width of 300 and the fixed height of 190 the plot starts at x = 44 and measures 246 by
    // 143. The max calls stop a very narrow widget from producing a negative size.
    const ChartRect plot{left, topMargin, std::max(0.0, width() - left - trailingMargin),
                         std::max(0.0, height() - topMargin - xLabelsHeight - xTitleHeight)};
    return ChartMapping(m_model.xDomain, {0, 100}, plot);
}

// Of the model, this may read only xDomain, xLabel and others. Another field used here must also
// join the background test in setModel, or the cached layer would keep showing its old value.
void PercentCurveChart::paintPlot(QPainter& painter)
{
    const QPalette& pal = palette();
    painter.setRenderHint(QPainter::Antialiasing);
    const ChartMapping map = mapping();
    const ChartRect area = map.plot();
    const std::vector<double> yTicks = {0, 25, 50, 75, 100};
    const std::vector<double> xTicks = niceTicks(m_model.xDomain, 6);
    drawChartGrid(painter, map, xTicks, yTicks, pal);
    drawYAxisLabels(painter, map, yTicks, percentLabel, pal);
    // percentLabel adds no percent sign, so it formats the temperature ticks as well.
    drawXAxisLabels(painter, map, xTicks, percentLabel, pal, width());

    const QColor secondary = theme::tintColor(Tint::secondary, pal);
    const QFont caption2 = theme::font(theme::TextStyle::caption2);
    painter.setFont(caption2);
    painter.setPen(secondary);
    const QFontMetricsF metrics(caption2);
    const QString xTitle = QString::fromStdString(m_model.xLabel);
    // Right-aligned with the plot's edge, its baseline high enough for descenders to stay inside
    // the widget.
    painter.drawText(
        QPointF(area.left + area.width - metrics.horizontalAdvance(xTitle), height() - metrics.descent() - 1), xTitle);
    painter.save();
    // After the turn, text runs upwards. Moving in by the ascent keeps the glyph tops inside the
    // left edge, and starting half the text length back centres the title on the plot's height.
    painter.translate(metrics.ascent(), area.top + area.height / 2);
    painter.rotate(-90);
    const QString yTitle = percentChartYLabel;
    painter.drawText(QPointF(-metrics.horizontalAdvance(yTitle) / 2, 0), yTitle);
    painter.restore();

    painter.save();
    painter.setClipRect(QRectF(area.left, area.top, area.width, area.height).adjusted(-8, -8, 8, 8), Qt::IntersectClip);
    for (const PercentChartModel::Line& line : m_model.others)
        drawChartLine(painter, chartLinePath(toPixels(map, line.points), ChartInterpolation::linear),
                      theme::tintColor(line.tint, pal, 0.32), 1.5);

    painter.restore();
}

void PercentCurveChart::paintOverlay(QPainter& painter)
{
    const QPalette& pal = palette();
    painter.setRenderHint(QPainter::Antialiasing);
    const ChartMapping map = mapping();
    const ChartRect area = map.plot();
    const QColor secondary = theme::tintColor(Tint::secondary, pal);
    const QFont caption2 = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF metrics(caption2);
    painter.save();
    // The 8 pixel margin lets a mark on the plot's border show whole, as the largest radius is
    // about 5.9.
    painter.setClipRect(QRectF(area.left, area.top, area.width, area.height).adjusted(-8, -8, 8, 8), Qt::IntersectClip);
    const double bottom = area.top + area.height;
    if (m_model.hasActive) {
        const QColor colour = theme::tintColor(m_model.active.tint, pal);
        const std::vector<ChartPoint> pixels = toPixels(map, m_model.active.points);
        if (m_model.activeEnabled)
            drawChartArea(painter, chartAreaPath(pixels, ChartInterpolation::linear, bottom), area, colour, 0.22, 0.02);
        drawChartLine(painter, chartLinePath(pixels, ChartInterpolation::linear),
                      m_model.activeEnabled ? colour : secondary, 2);
        // Dashed level lines carry the end percents out to the plot's sides. The first and last
        // points are taken as the leftmost and rightmost, so the line must come ordered by
        // temperature; the check keeps front() and back() off an empty vector.
        if (!pixels.empty()) {
            const QColor extension = theme::tintColor(m_model.active.tint, pal, 0.55);
            drawRule(painter, {area.left, pixels.front().y}, qPoint(pixels.front()), extension, 1.5, 4, 3);
            drawRule(painter, qPoint(pixels.back()), {area.left + area.width, pixels.back().y}, extension, 1.5, 4, 3);
        }
    }

    if (m_model.floorPercent) {
        const QColor floor = theme::tintColor(Tint::secondary, pal, 0.6);
        const qreal y = map.pixelY(*m_model.floorPercent);
        drawRule(painter, {area.left, y}, {area.left + area.width, y}, floor, 1, 3, 3);
        painter.setPen(secondary);
        painter.setFont(caption2);
        painter.drawText(QPointF(area.left + area.width - metrics.horizontalAdvance("Floor") - 2, y - 3), "Floor");
    }

    // A separate pass after the floor, so that the marks lie over its rule and label as well as
    // over the curve.
    if (m_model.hasActive) {
        const QColor colour = theme::tintColor(m_model.active.tint, pal);
        const QColor orange = theme::tintColor(Tint::orange, pal);
        painter.setPen(Qt::NoPen);
        for (const PercentChartModel::Point& point : m_model.points) {
            painter.setBrush(point.selected ? orange : colour);
            const qreal radius = point.selected ? selectedRadius : pointRadius;
            painter.drawEllipse(qPoint(map.toPixel(point.at)), radius, radius);
        }
    }
    // Ends the clip before the now marker, whose text sits above the plot and would otherwise be
    // cut.
    painter.restore();

    if (m_model.now) {
        const PercentChartModel::NowMarker& now = *m_model.now;
        const QColor orange = theme::tintColor(Tint::orange, pal);
        const QColor rule = theme::tintColor(Tint::orange, pal, 0.55);
        const qreal x = map.pixelX(now.x);
        painter.setPen(QPen(rule, 1));
        painter.drawLine(QPointF(x, area.top), QPointF(x, bottom));
        const QPointF diamond = qPoint(map.toPixel({now.x, now.percent}));
        QPainterPath shape;
        constexpr qreal half = 5.5;
        shape.moveTo(diamond.x(), diamond.y() - half);
        shape.lineTo(diamond.x() + half, diamond.y());
        shape.lineTo(diamond.x(), diamond.y() + half);
        shape.lineTo(diamond.x() - half, diamond.y());
        shape.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        painter.drawPath(shape);

        QFont annotationFont = caption2;
        annotationFont.setStyleHint(QFont::Monospace);
        painter.setFont(annotationFont);
        const QFontMetricsF annotationMetrics(annotationFont);
        const QString text = QString::fromStdString(now.text);
        const qreal textWidth = annotationMetrics.horizontalAdvance(text);
        qreal left = now.trailing ? x - 4 - textWidth : x + 4;
        // Keeps the text inside the widget: at width 300, a 60 pixel text wanted at 284 moves back
        // to 240. Text wider than the widget starts at 0, and the inner max keeps the upper limit
        // from falling below the lower one, which std::clamp requires.
        left = std::clamp(left, 0.0, std::max(0.0, width() - textWidth));
        painter.setPen(orange);
        painter.drawText(QPointF(left, area.top - annotationMetrics.descent() - 3), text);
    }
}

void PercentCurveChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return PlotWidget::mousePressEvent(event);
    m_start = event->position();
    emit gestureChanged(*m_start, *m_start);
}

void PercentCurveChart::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports no single button, so the held set is tested instead.
    if (!m_start || !(event->buttons() & Qt::LeftButton))
        return PlotWidget::mouseMoveEvent(event);
    emit gestureChanged(*m_start, event->position());
}

void PercentCurveChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_start || event->button() != Qt::LeftButton)
        return PlotWidget::mouseReleaseEvent(event);
    const QPointF start = *m_start;
    // Cleared before the signal, so a slot that re-enters this widget finds no drag in progress.
    m_start.reset();
    emit gestureEnded(start, event->position());
}

} // namespace tavelin
