#include "ui/chart/ChartPainting.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include <QDateTime>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>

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

// Segments per piece of a long line: the rasterizer walks a stroke's whole outline once per band of
// rows it fills, so one long line costs far more than the same line in short pieces. A piece also
// strokes its neighbours' ends as far as the pen reaches, so dense points (a sparkline's, a pixel or
// two apart) take more segments, for pieces about as wide as sparse ones.
constexpr std::size_t lineSegmentsPerPiece = 8;
constexpr double linePieceWidth = 32;

std::size_t segmentsPerPiece(std::span<const ChartPathElement> run)
{
    const double spacing = (run.back().to.x - run.front().to.x) / double(run.size() - 1);
    if (!(spacing > 0))
        return lineSegmentsPerPiece;
    // Clamped before the conversion: points a hair apart would overflow it.
    return static_cast<std::size_t>(std::clamp(linePieceWidth / spacing, double(lineSegmentsPerPiece), 64.0));
}

void appendElement(QPainterPath& out, const ChartPathElement& e)
{
    if (e.kind == ChartPathElement::Kind::cubicTo)
        out.cubicTo(qPoint(e.c1), qPoint(e.c2), qPoint(e.to));
    else
        out.lineTo(qPoint(e.to));
}

// One run (a moveTo and what follows) whose points advance in x, in pieces. A piece owns the
// columns from its first point to its last (rounded down; the first and last pieces reach past the
// ends) and is clipped to them; it strokes its neighbours' points as well, as far as the pen reaches
// into its columns, so every pixel is painted once, by a piece that holds all of the line near it:
// the same coverage as one stroke of the whole run, without a seam.
void strokeRunInPieces(QPainter& painter, std::span<const ChartPathElement> run, qreal width)
{
    const qreal reach = width / 2 + 2;
    const std::size_t last = run.size() - 1;
    const std::size_t perPiece = segmentsPerPiece(run);
    constexpr int far = 1 << 24;
    // A chart painted in part (scrolled mostly out of sight) strokes only the pieces that show.
    const std::optional<QRectF> shown = painter.hasClipping() ? std::optional(painter.clipBoundingRect()) : std::nullopt;
    int coreLeft = -far;
    for (std::size_t start = 0; start < last;) {
        const std::size_t end = std::min(start + perPiece, last);
        const int coreRight = end == last ? far : static_cast<int>(std::floor(run[end].to.x));
        std::size_t from = start;
        while (from > 0 && run[from].to.x > coreLeft - reach)
            --from;
        std::size_t to = end;
        while (to < last && run[to].to.x < coreRight + reach)
            ++to;
        const auto reaches = [&] {
            if (!shown)
                return true;
            double top = run[from].to.y;
            double bottom = top;
            for (std::size_t i = from + 1; i <= to; ++i) {
                const ChartPathElement& e = run[i];
                top = std::min({top, e.to.y, e.kind == ChartPathElement::Kind::cubicTo ? std::min(e.c1.y, e.c2.y) : e.to.y});
                bottom = std::max({bottom, e.to.y, e.kind == ChartPathElement::Kind::cubicTo ? std::max(e.c1.y, e.c2.y) : e.to.y});
            }
            return shown->intersects(QRectF(QPointF(std::max<double>(coreLeft, -far), top - reach),
                                            QPointF(std::min<double>(coreRight, far), bottom + reach)));
        };
        if (!reaches()) {
            coreLeft = coreRight;
            start = end;
            continue;
        }
        QPainterPath piece;
        piece.moveTo(qPoint(run[from].to));
        for (std::size_t i = from + 1; i <= to; ++i)
            appendElement(piece, run[i]);
        painter.save();
        painter.setClipRect(QRect(coreLeft, -far, coreRight - coreLeft, 2 * far), Qt::IntersectClip);
        painter.drawPath(piece);
        painter.restore();
        coreLeft = coreRight;
        start = end;
    }
}

bool advancesInX(std::span<const ChartPathElement> run)
{
    // Far columns would overflow the clips' integers: such a line is stroked whole.
    for (std::size_t i = 0; i < run.size(); ++i)
        if (!(std::abs(run[i].to.x) < static_cast<double>(1 << 23)) || (i > 0 && !(run[i].to.x >= run[i - 1].to.x)))
            return false;
    return true;
}

} // namespace

void drawChartLine(QPainter& painter, const ChartPath& path, const QColor& color, qreal width)
{
    if (path.size() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Only a plain scaled painter maps the pieces' column clips onto whole device pixels, and only a
    // single run is cut (runs split at gaps may lie within a pixel of each other).
    const bool oneRun = std::count_if(path.begin(), path.end(), [](const ChartPathElement& e) {
                            return e.kind == ChartPathElement::Kind::moveTo;
                        }) == 1;
    if (oneRun && path.front().kind == ChartPathElement::Kind::moveTo && path.size() > lineSegmentsPerPiece + 1 &&
        painter.transform().type() <= QTransform::TxScale && advancesInX(path))
        strokeRunInPieces(painter, path, width);
    else
        painter.drawPath(toPainterPath(path));
    painter.restore();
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
