/*
 * Turns the chart model into pixels in two passes and left-button input into signals. Both passes
 * build a fresh mapping from the stored model and the current widget size, the same one callers
 * get for converting pointer positions. A new model is compared with the stored one to decide
 * whether the axes or just the marks need drawing again. The press position doubles as the drag
 * state: moves and releases are reported only while it is set.
 */
#include "ui/editors/RpmCurveChart.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/chart/ChartPainting.h"
#include "ui/chart/ChartPath.h"
#include "ui/chart/ChartTicks.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// Room around the plot: tick labels on the leading side and below, the live temperature's text
// and the "rpm" title above, the "°C" title at the bottom trailing corner.
constexpr qreal leadingMargin = 38;
constexpr qreal topMargin = 16;
constexpr qreal bottomMargin = 18;
constexpr qreal trailingMargin = 8;

// Point marks by area, as the platform's charts size their symbols: about 9 and 12 pt across.
constexpr qreal pointSize = 80;
constexpr qreal selectedPointSize = 150;
constexpr qreal diamondSize = 64;

// Six significant digits without trailing zeros: 2000 gives "2000" and 62.5 gives "62.5". From
// 1000000 up the text would switch to exponent form.
QString tickLabel(double value)
{
    return QString::number(value, 'g', 6);
}

void drawRule(QPainter& painter, const ChartMapping& mapping, const RpmCurveChartModel::Rule& rule, const QColor& color)
{
    QPen pen(color, 1.5);
    // Qt's default square cap would lengthen each dash by half a pen width at both ends, making 4
    // on and 3 off look like 5.5 on and 1.5 off.
    pen.setCapStyle(Qt::FlatCap);
    // Dash lengths are in pen widths: 4 pt on, 3 pt off.
    pen.setDashPattern({4 / 1.5, 3 / 1.5});
    painter.setPen(pen);
    const qreal y = mapping.pixelY(rule.rpm);
    painter.drawLine(QPointF(mapping.pixelX(rule.from), y), QPointF(mapping.pixelX(rule.to), y));
}

void drawHandOff(QPainter& painter, const ChartMapping& mapping, ChartRange region, const QPalette& pal)
{
    const ChartRect plot = mapping.plot();
    const qreal left = mapping.pixelX(region.lo);
    // The width is held at 0 or more, so a first point at or left of the domain's low edge gives
    // an empty region and not an inverted one.
    const QRectF rect(left, plot.top, std::max(0.0, mapping.pixelX(region.hi) - left), plot.height);
    painter.fillRect(rect, theme::tintColor(Tint::secondary, pal, 0.12));
    // One line, shrunk to no less than 70 % when it does not fit, and cut at the region's edges.
    QFont font = theme::font(theme::TextStyle::caption2);
    const QString text = QStringLiteral("macOS");
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // The 4 leaves 2 pixels free on each side. Text 40 wide in a region of 36 is scaled by 32 / 40
    // = 0.8; in a region of 24 the ratio 0.5 is raised to 0.7 and the clip cuts the rest. The test
    // for a positive width guards the division.
    if (natural > rect.width() - 4 && natural > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(0.7, (rect.width() - 4) / natural));
    painter.save();
    // Intersecting keeps the plot clip set by paintOverlay in force, and the restore below brings
    // it back for the rules drawn next.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(theme::tintColor(Tint::secondary, pal));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void drawPoint(QPainter& painter, QPointF at, qreal area, const QColor& color)
{
    // The square root of the area is used as the diameter, so 80 gives a radius of about 4.5 and
    // 150 about 6.1.
    const qreal radius = std::sqrt(area) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at, radius, radius);
}

void drawLive(QPainter& painter,
              const ChartMapping& mapping,
              const RpmCurveChartModel::LiveMarker& live,
              const QPalette& pal,
              qreal width)
{
    const ChartRect plot = mapping.plot();
    const qreal x = mapping.pixelX(live.x);
    painter.setPen(QPen(theme::tintColor(Tint::orange, pal, 0.55), 1));
    painter.drawLine(QPointF(x, plot.top), QPointF(x, plot.top + plot.height));

    const QFont font = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF metrics(font);
    const QString text = qText(live.text);
    const qreal textWidth = metrics.horizontalAdvance(text);
    qreal left = live.trailing ? x - textWidth : x;
    // Keeps the text inside the widget: at width 300, text 120 wide starting at 250 moves left to
    // 180. The inner max keeps the upper bound from falling below 0, which clamp does not allow;
    // text wider than the widget then starts at 0.
    left = std::clamp(left, 0.0, std::max(0.0, width - textWidth));
    painter.setFont(font);
    painter.setPen(theme::tintColor(Tint::orange, pal));
    // The y given here is the baseline, so the text stands in the top margin, 4 pixels clear of
    // the plot.
    painter.drawText(QPointF(left, plot.top - 4), text);

    if (live.diamondRpm) {
        const QPointF at(x, mapping.pixelY(*live.diamondRpm));
        // The root of 64 is 8, so each tip lies 4 pixels from the centre.
        const qreal half = std::sqrt(diamondSize) / 2;
        QPainterPath diamond;
        diamond.moveTo(at.x(), at.y() - half);
        diamond.lineTo(at.x() + half, at.y());
        diamond.lineTo(at.x(), at.y() + half);
        diamond.lineTo(at.x() - half, at.y());
        diamond.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.fillPath(diamond, theme::tintColor(Tint::orange, pal));
    }
}

} // namespace

RpmCurveChart::RpmCurveChart(QWidget* parent)
    : PlotWidget(parent)
{
    setObjectName("rpmCurveChart");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(chartHeight);
}

void RpmCurveChart::setChart(const RpmCurveChartModel& chart)
{
    if (chart == m_chart)
        return;
    // Compared before m_chart is overwritten. These three fields are what paintPlot reads from the
    // model; another one used there must be added here, or the cached axes would go stale.
    const bool axesChanged = chart.x != m_chart.x || chart.y != m_chart.y || chart.xLabel != m_chart.xLabel;
    m_chart = chart;
    if (axesChanged)
        invalidatePlot();
    else
        update();
}

std::optional<ChartMapping> RpmCurveChart::mapping() const
{
    // At 420 by 190 the plot is 420 - 38 - 8 = 374 wide and 190 - 16 - 18 = 156 high. A widget 46
    // wide or narrower has no plot, and both paint passes then draw nothing.
    const ChartRect plot{leadingMargin, topMargin, width() - leadingMargin - trailingMargin,
                         height() - topMargin - bottomMargin};
    if (plot.width <= 0 || plot.height <= 0)
        return std::nullopt;
    return ChartMapping(m_chart.x, m_chart.y, plot);
}

QSize RpmCurveChart::sizeHint() const
{
    return {420, chartHeight};
}

QSize RpmCurveChart::minimumSizeHint() const
{
    return {160, chartHeight};
}

void RpmCurveChart::paintPlot(QPainter& painter)
{
    const std::optional<ChartMapping> found = mapping();
    if (!found)
        return;
    const ChartMapping& map = *found;
    const QPalette& pal = palette();
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> xTicks = niceTicks(map.xDomain());
    const std::vector<double> yTicks = niceTicks(map.yDomain());
    drawChartGrid(painter, map, xTicks, yTicks, pal);
    drawXAxisLabels(painter, map, xTicks, tickLabel, pal, width());
    drawYAxisLabels(painter, map, yTicks, tickLabel, pal);
    const QFont caption = theme::font(theme::TextStyle::caption2);
    const QFontMetricsF metrics(caption);
    painter.setFont(caption);
    painter.setPen(theme::tintColor(Tint::secondary, pal));
    const QString yTitle = QStringLiteral("rpm");
    // Ends 4 pixels left of the plot, above the column of speed labels.
    painter.drawText(QPointF(leadingMargin - 4 - metrics.horizontalAdvance(yTitle), map.plot().top - 4), yTitle);
    const QString xTitle = qText(m_chart.xLabel);
    // The baseline is raised by the descent so that the lower parts of letters stay inside the
    // widget.
    painter.drawText(QPointF(width() - metrics.horizontalAdvance(xTitle), height() - metrics.descent()), xTitle);
}

// Paints from back to front: area, line, hand-off region and rules inside the plot clip, then the
// points and the live marker without it. Clipped, a point on the edge of the domain would lose
// half its disc, and the live text above the plot would vanish.
void RpmCurveChart::paintOverlay(QPainter& painter)
{
    const std::optional<ChartMapping> found = mapping();
    if (!found)
        return;
    const ChartMapping& map = *found;
    const ChartRect plot = map.plot();
    const QPalette& pal = palette();
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor accent = theme::tintColor(Tint::accent, pal);
    painter.save();
    // The curve line is 2 wide and reaches 1 pixel to each side of its path, so the extra pixel
    // keeps it whole along the plot's edge.
    painter.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height).adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    if (!m_chart.curve.empty()) {
        const std::vector<ChartPoint> pixels = toPixels(map, m_chart.curve);
        // The area closes at the model's base speed and not at the plot's bottom, which can lie
        // lower because the speed domain is padded.
        drawChartArea(painter, chartAreaPath(pixels, ChartInterpolation::linear, map.pixelY(m_chart.areaBase)), plot,
                      accent, 0.22, 0.02);
        drawChartLine(painter, chartLinePath(pixels, ChartInterpolation::linear), accent, 2);
    }
    if (m_chart.handOff)
        drawHandOff(painter, map, *m_chart.handOff, pal);
    const QColor ruleColor = theme::tintColor(Tint::accent, pal, 0.55);
    // An absent rule is skipped; while there is a hand-off region the low one is absent.
    for (const auto& rule : {m_chart.lowRule, m_chart.highRule}) {
        if (rule)
            drawRule(painter, map, *rule, ruleColor);
    }
    painter.restore();

    const QColor selected = theme::tintColor(Tint::orange, pal);
    for (const RpmCurveChartModel::PointMark& mark : m_chart.marks) {
        const ChartPoint at = map.toPixel(mark.at);
        drawPoint(painter, QPointF(at.x, at.y), mark.selected ? selectedPointSize : pointSize,
                  mark.selected ? selected : accent);
    }
    if (m_chart.live)
        drawLive(painter, map, *m_chart.live, pal, width());
}

void RpmCurveChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PlotWidget::mousePressEvent(event);
        return;
    }
    const ChartPoint at{event->position().x(), event->position().y()};
    m_pressedAt = at;
    // Start and location are equal here, so a listener sees a drag of zero length at once, and a
    // click without movement still gives one change and one end.
    emit pointerChanged(at, at);
}

void RpmCurveChart::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressedAt) {
        PlotWidget::mouseMoveEvent(event);
        return;
    }
    // The location is passed on unclamped. Qt keeps sending moves to the widget that took the
    // press, so it can lie outside the plot or even the widget, with negative coordinates.
    emit pointerChanged(*m_pressedAt, {event->position().x(), event->position().y()});
}

void RpmCurveChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressedAt) {
        PlotWidget::mouseReleaseEvent(event);
        return;
    }
    // Copied because the reset destroys the stored value. Resetting before the signal means code
    // run by a slot finds the drag already over.
    const ChartPoint start = *m_pressedAt;
    m_pressedAt.reset();
    emit pointerEnded(start, {event->position().x(), event->position().y()});
}

} // namespace tavelin
