#include "ui/chart/ChartPainting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include <QDateTime>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

#include "ui/chart/LineRaster.h"
#include "ui/style/ShapedTextCache.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

QPointF qPoint(ChartPoint p)
{
    return {p.x, p.y};
}

} // namespace

QPainterPath toPainterPath(const ChartPath& path)
{
    QPainterPath out;
    out.reserve(static_cast<int>(path.size()));
    for (const ChartPathElement& e : path) {
        switch (e.kind) {
        case ChartPathElement::Kind::moveTo:
            out.moveTo(qPoint(e.to));
            break;
        case ChartPathElement::Kind::lineTo:
            out.lineTo(qPoint(e.to));
            break;
        case ChartPathElement::Kind::cubicTo:
            out.cubicTo(qPoint(e.c1), qPoint(e.c2), qPoint(e.to));
            break;
        }
    }
    return out;
}

namespace {

// How far, in device pixels, the segments a curve is drawn as may stray from it: less than the
// pen's edge ramp can show.
constexpr double flatness = 0.25;
// A layer larger than this (device pixels) is left to Qt's stroker rather than allocated.
constexpr qint64 largestLayer = qint64(4096) * 4096;

// `device` scales and moves at most (blittable below): mapped as QTransform maps such a one, to
// the same numbers, without a call for each of a line's points.
LineRaster::Point devicePoint(const QTransform& device, ChartPoint p)
{
    return {device.m11() * p.x + device.dx(), device.m22() * p.y + device.dy()};
}

// The path in device pixels, curves flattened, runs apart by a non-finite point.
std::vector<LineRaster::Point> flattened(const ChartPath& path, const QTransform& device)
{
    constexpr double apart = std::numeric_limits<double>::quiet_NaN();
    std::vector<LineRaster::Point> points;
    points.reserve(path.size() * 4);
    for (const ChartPathElement& e : path) {
        const LineRaster::Point to = devicePoint(device, e.to);
        if (e.kind == ChartPathElement::Kind::moveTo && !points.empty())
            points.push_back({apart, apart});
        if (e.kind != ChartPathElement::Kind::cubicTo || points.empty() || !std::isfinite(points.back().x)) {
            points.push_back(to);
            continue;
        }
        const LineRaster::Point from = points.back();
        const LineRaster::Point c1 = devicePoint(device, e.c1);
        const LineRaster::Point c2 = devicePoint(device, e.c2);
        // Segments n to a curve stray from it by at most 3/4 of its largest second difference over
        // n squared: as many as keep that under a quarter of a pixel, which a gently bending series
        // line meets with one or two.
        const double bend = std::max(std::hypot(from.x - 2 * c1.x + c2.x, from.y - 2 * c1.y + c2.y),
                                     std::hypot(c1.x - 2 * c2.x + to.x, c1.y - 2 * c2.y + to.y));
        // Clamped before the conversion: a curve over a huge span would overflow it.
        const int steps = static_cast<int>(std::ceil(std::clamp(std::sqrt(0.75 * bend / flatness), 1.0, 64.0)));
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double u = 1 - t;
            const double w0 = u * u * u;
            const double w1 = 3 * u * u * t;
            const double w2 = 3 * u * t * t;
            const double w3 = t * t * t;
            points.push_back({w0 * from.x + w1 * c1.x + w2 * c2.x + w3 * to.x,
                              w0 * from.y + w1 * c1.y + w2 * c2.y + w3 * to.y});
        }
    }
    return points;
}

// Where the layer may paint, in device pixels: the points' bounds, widened by the pen, within the
// clip and the device. Empty when nothing of the line can show; none when the layer would be too
// large to allocate.
std::optional<QRect> layerBounds(const QPainter& painter, const std::vector<LineRaster::Point>& points, double reach)
{
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const LineRaster::Point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (!(left <= right))
        return QRect();
    // The device's own rectangle, placed where the painter puts it: a widget painted into its
    // window's backing store, or grabbed with its parent, lies at its offset there.
    const QPaintDevice* device = painter.device();
    const QTransform placed = painter.worldTransform().inverted() * painter.deviceTransform();
    QRectF allowed = placed.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter.hasClipping())
        allowed &= painter.deviceTransform().mapRect(painter.clipBoundingRect());
    const QRectF reached = QRectF(QPointF(left - reach, top - reach), QPointF(right + reach, bottom + reach)) & allowed;
    if (reached.isEmpty())
        return QRect();
    const QRect bounds = reached.toAlignedRect();
    if (qint64(bounds.width()) * bounds.height() > largestLayer)
        return std::nullopt;
    return bounds;
}

// Qt's own stroke, for a painter the layer cannot be blitted to pixel for pixel (rotated, sheared
// or stretched unevenly) or a line too large for one.
void strokeWithQt(QPainter& painter, const ChartPath& path, const QColor& color, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(toPainterPath(path));
    painter.restore();
}

// The painter's device transform, when a layer at the device's resolution can be blitted to it
// pixel for pixel: no rotation, shear or uneven stretch.
std::optional<QTransform> blittable(const QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !(device.m11() > 0) || !qFuzzyCompare(device.m11(), device.m22()))
        return std::nullopt;
    return device;
}

void blit(QPainter& painter, const QTransform& device, const LineRaster& layer)
{
    const QImage image(reinterpret_cast<const uchar*>(layer.pixels().data()), layer.width(), layer.height(),
                       layer.width() * 4, QImage::Format_ARGB32_Premultiplied);
    painter.save();
    // Device pixels one for one: the layer is already at the device's resolution.
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    painter.drawImage(QPoint(layer.left(), layer.top()), image);
    painter.restore();
}

// A layer larger than this (device pixels) is given back once drawn rather than kept for the next.
constexpr qint64 largestKeptLayer = qint64(1) << 20;

// Draws on a transparent layer covering `bounds`, then blits it. The layer's memory is kept from
// one line to the next (charts paint on the main thread only), so a line costs what it paints,
// not its layer's whole area.
template <typename Draw>
void drawOnLayer(QPainter& painter, const QTransform& device, const QRect& bounds, Draw draw)
{
    static LineRaster layer(0, 0, 0, 0);
    layer.reset(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    draw(layer);
    blit(painter, device, layer);
    if (qint64(bounds.width()) * bounds.height() > largestKeptLayer)
        layer = LineRaster(0, 0, 0, 0);
}

// Whether `area` is one line run closed along a baseline, as chartAreaPath makes it: down from the
// line's last point, back along the baseline to below its first, and up to it. Gives the line and
// the baseline's y.
std::optional<std::pair<ChartPath, double>> areaUnderALine(const ChartPath& area)
{
    const std::size_t n = area.size();
    if (n < 5 || area.front().kind != ChartPathElement::Kind::moveTo)
        return std::nullopt;
    const ChartPathElement& down = area[n - 3];
    const ChartPathElement& back = area[n - 2];
    const ChartPathElement& up = area[n - 1];
    for (const ChartPathElement* e : {&down, &back, &up})
        if (e->kind != ChartPathElement::Kind::lineTo)
            return std::nullopt;
    if (!(down.to.x == area[n - 4].to.x && back.to.y == down.to.y && back.to.x == area.front().to.x
          && up.to == area.front().to))
        return std::nullopt;
    for (std::size_t i = 1; i + 3 < n; ++i)
        if (area[i].kind == ChartPathElement::Kind::moveTo)
            return std::nullopt;
    return std::pair {ChartPath(area.begin(), area.end() - 3), back.to.y};
}

} // namespace

void drawChartLine(QPainter& painter, const ChartPath& path, const QColor& color, qreal width)
{
    if (path.size() < 2 || !(width > 0))
        return;
    const std::optional<QTransform> device = blittable(painter);
    if (!device) {
        strokeWithQt(painter, path, color, width);
        return;
    }
    const double penWidth = width * device->m11();
    const std::vector<LineRaster::Point> points = flattened(path, *device);
    const std::optional<QRect> bounds = layerBounds(painter, points, penWidth / 2 + 1);
    if (!bounds) {
        strokeWithQt(painter, path, color, width);
        return;
    }
    if (bounds->isEmpty())
        return;
    drawOnLayer(painter, *device, *bounds,
                [&](LineRaster& layer) { layer.stroke(points, penWidth, color.rgba()); });
}

void drawChartArea(QPainter& painter,
                   const ChartPath& area,
                   const ChartRect& plot,
                   const QColor& color,
                   qreal topOpacity,
                   qreal bottomOpacity)
{
    if (area.size() < 2)
        return;
    const std::optional<QTransform> device = blittable(painter);
    if (const auto under = areaUnderALine(area); under && device) {
        const std::vector<LineRaster::Point> points = flattened(under->first, *device);
        const bool advances = std::is_sorted(points.begin(), points.end(), [](const auto& a, const auto& b) {
            return a.x < b.x;
        }) && std::all_of(points.begin(), points.end(), [](const auto& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
        const double baseline = device->map(QPointF(0, under->second)).y();
        std::vector<LineRaster::Point> extent = points;
        if (!points.empty()) {
            extent.push_back({points.front().x, baseline});
            extent.push_back({points.back().x, baseline});
        }
        if (const std::optional<QRect> bounds = layerBounds(painter, extent, 1); advances && bounds) {
            if (bounds->isEmpty())
                return;
            drawOnLayer(painter, *device, *bounds, [&](LineRaster& layer) {
                layer.fillUnder(points, baseline, color.rgb() & 0xffffffu, topOpacity,
                                device->map(QPointF(0, plot.top)).y(), bottomOpacity,
                                device->map(QPointF(0, plot.top + plot.height)).y());
            });
            return;
        }
    }
    QLinearGradient gradient(0, plot.top, 0, plot.top + plot.height);
    QColor top = color;
    top.setAlphaF(static_cast<float>(topOpacity));
    QColor bottom = color;
    bottom.setAlphaF(static_cast<float>(bottomOpacity));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(toPainterPath(area));
    painter.restore();
}

void drawChartGrid(QPainter& painter,
                   const ChartMapping& mapping,
                   const std::vector<double>& xTicks,
                   const std::vector<double>& yTicks,
                   const QPalette& palette)
{
    const ChartRect plot = mapping.plot();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(theme::tintColor(Tint::secondary, palette, 0.25), 0);
    painter.setPen(pen);
    for (const double x : xTicks) {
        const double px = std::round(mapping.pixelX(x)) + 0.5;
        painter.drawLine(QPointF(px, plot.top), QPointF(px, plot.top + plot.height));
    }
    for (const double y : yTicks) {
        const double py = std::round(mapping.pixelY(y)) + 0.5;
        painter.drawLine(QPointF(plot.left, py), QPointF(plot.left + plot.width, py));
    }
    painter.restore();
}

void drawXAxisLabels(QPainter& painter,
                     const ChartMapping& mapping,
                     const std::vector<double>& ticks,
                     const std::function<QString(double)>& label,
                     const QPalette& palette,
                     qreal width)
{
    const ChartRect plot = mapping.plot();
    painter.save();
    const QFont font = theme::font(theme::TextStyle::caption2);
    painter.setFont(font);
    painter.setPen(theme::tintColor(Tint::secondary, palette));
    const QFontMetricsF metrics(font);
    for (const double x : ticks) {
        const QString text = label(x);
        const qreal textWidth = metrics.horizontalAdvance(text);
        const qreal left = std::clamp(mapping.pixelX(x) - textWidth / 2, 0.0, std::max(0.0, width - textWidth));
        drawChartText(painter, QPointF(left, plot.top + plot.height + 3 + metrics.ascent()), text);
    }
    painter.restore();
}

void drawYAxisLabels(QPainter& painter,
                     const ChartMapping& mapping,
                     const std::vector<double>& ticks,
                     const std::function<QString(double)>& label,
                     const QPalette& palette)
{
    const ChartRect plot = mapping.plot();
    painter.save();
    const QFont font = theme::font(theme::TextStyle::caption2);
    painter.setFont(font);
    painter.setPen(theme::tintColor(Tint::secondary, palette));
    const QFontMetricsF metrics(font);
    for (const double y : ticks) {
        const QString text = label(y);
        const qreal textWidth = metrics.horizontalAdvance(text);
        const qreal baseline = mapping.pixelY(y) + (metrics.ascent() - metrics.descent()) / 2;
        drawChartText(painter, QPointF(plot.left - 4 - textWidth, baseline), text);
    }
    painter.restore();
}

void drawChartText(QPainter& painter, const QPointF& baseline, const QString& text)
{
    // Charts paint on the main thread only.
    static ShapedTextCache texts;
    texts.drawAt(painter, baseline, text);
}

ChartTimeFormatter::ChartTimeFormatter(QLocale locale, QTimeZone zone)
    : m_locale(std::move(locale))
    , m_zone(std::move(zone))
{
    // The locale's short time pattern without its minutes and seconds: "h:mm AP" → "h AP",
    // "HH:mm" → "HH".
    QString hours = m_locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression minutesAndSeconds(QStringLiteral("[:.]?\\s*(mm?|ss?)"));
    hours.remove(minutesAndSeconds);
    m_hourFormat = QStringLiteral("ddd ") + hours.simplified();
}

QString ChartTimeFormatter::label(double unixSeconds, double rangeSeconds) const
{
    if (!std::isfinite(unixSeconds))
        return {};
    const QDateTime at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unixSeconds)), m_zone);
    if (rangeSeconds > weekdayAbove)
        return m_locale.toString(at, m_hourFormat);
    return m_locale.toString(at.time(), QLocale::ShortFormat);
}

int ChartTimeFormatter::utcOffsetSeconds(double unixSeconds) const
{
    if (!std::isfinite(unixSeconds))
        return 0;
    return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unixSeconds)), m_zone));
}

} // namespace tavelin
