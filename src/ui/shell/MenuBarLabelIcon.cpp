/*
 * Paints the menu bar label model in two forms: a wide pixmap with symbol, marker and text side by
 * side, and a square icon in several sizes with the marker laid over the symbol. The wide form is
 * measured first and then drawn from left to right with the same fonts and gaps, so a change to
 * one pass must be made in the other. Colours come from the palette passed in, so a new palette
 * needs a new painting.
 */
#include "ui/shell/MenuBarLabelIcon.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>

namespace tavelin {

namespace {

constexpr int labelHeight = 22;
constexpr int symbolSize = 16;
constexpr int gap = 4;

QFont lineFont(bool stacked)
{
    // The label is drawn at the tray's fixed pixel height, so its type is fixed in pixels too.
    QFont font = theme::font(theme::TextStyle::body);
    font.setPixelSize(stacked ? 10 : 13);
    if (stacked)
        font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QPixmap paintMenuBarLabel(const MenuBarLabelModel& model, const QPalette& palette, qreal devicePixelRatio)
{
    const QColor ink = palette.color(QPalette::WindowText);
    const QFont font = lineFont(model.stacked);
    const QFontMetricsF metrics(font);
    QFont markerFont = theme::font(theme::TextStyle::body);
    markerFont.setPixelSize(8);

    qreal textWidth = 0;
    for (const std::string& line : model.lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(QString::fromStdString(line)));
    // Adds up the parts that are present, with a gap only between two of them. Symbol, a marker 6
    // wide and text 30 wide give 16 + 4 + 6 + 4 + 30 = 60.
    qreal width = 0;
    if (model.showsFanSymbol)
        width += symbolSize;
    if (model.showsControlMarker)
        width += (width > 0 ? gap : 0) + QFontMetricsF(markerFont).horizontalAdvance(controlMarker);
    if (!model.lines.empty())
        width += (width > 0 ? gap : 0) + textWidth;
    // With nothing to show, the pixmap still gets the width of a symbol.
    width = std::max<qreal>(width, symbolSize);

    // The size here is in device pixels, rounded up so that a fractional ratio cuts nothing off,
    // with two to spare in width. A width of 60 at ratio 2 gives 122 × 44. Once the ratio is set
    // on the pixmap, all drawing below is in logical units.
    QPixmap pixmap(qCeil(width * devicePixelRatio) + 2, qCeil(labelHeight * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(ink);
    qreal x = 0;
    if (model.showsFanSymbol) {
        painter.drawPixmap(QPointF(0, (labelHeight - symbolSize) / 2.0),
                           symbolPixmap("fan.fill", ink, symbolSize, devicePixelRatio));
        x += symbolSize + gap;
    }
    if (model.showsControlMarker) {
        painter.setFont(markerFont);
        const qreal markerWidth = QFontMetricsF(markerFont).horizontalAdvance(controlMarker);
        painter.drawText(QRectF(x, 0, markerWidth + 1, labelHeight), Qt::AlignVCenter | Qt::AlignLeft, controlMarker);
        x += markerWidth + gap;
    }
    painter.setFont(font);
    // Any other number of lines draws no text.
    if (model.lines.size() == 1) {
        painter.drawText(QRectF(x, 0, textWidth + 2, labelHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(model.lines.front()));
    } else if (model.lines.size() == 2) {
        // Pulled together (line spacing −2) and right-aligned against each other.
        const qreal lineHeight = metrics.height() - 2;
        // Centres the pair in the label. A font height of 12 gives lines of 10 and a top of 1, so
        // the second line starts at 11.
        const qreal top = (labelHeight - 2 * lineHeight) / 2.0;
        for (int index = 0; index < 2; ++index)
            painter.drawText(QRectF(x, top + index * lineHeight, textWidth + 1, lineHeight),
                             Qt::AlignVCenter | Qt::AlignRight, QString::fromStdString(model.lines[index]));
    }
    painter.end();
    return pixmap;
}

QIcon menuBarTrayIcon(const MenuBarLabelModel& model, const QPalette& palette)
{
    QIcon icon;
    const QColor ink = palette.color(QPalette::WindowText);
    // One pixmap for each size, so that the icon can offer a near match instead of scaling a
    // single one.
    for (int size : {16, 22, 32, 48}) {
        QPixmap pixmap = symbolPixmap("fan.fill", ink, size, 1.0);
        if (model.showsControlMarker) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // The diamond scales with the icon and touches its right and bottom edges: at size 16
            // it is 5.44 across and centred on 13.28, so it ends at 16.
            const qreal dot = size * 0.34;
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(QPalette::Highlight));
            // The marker as a small diamond in the corner.
            const QPointF c(size - dot / 2, size - dot / 2);
            const QPointF diamond[] = {{c.x(), c.y() - dot / 2}, {c.x() + dot / 2, c.y()}, {c.x(), c.y() + dot / 2},
                                       {c.x() - dot / 2, c.y()}};
            painter.drawPolygon(diamond, 4);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace tavelin
