/*
 * Draws single lines of text from kept layouts, falling back to QPainter for what it does not
 * handle. A draw first empties a full cache, then finds the painter's font record, the elided text
 * if asked for, and the shaped entry, and finally places the line itself. The order matters:
 * clearing destroys the records that the later steps hold references to.
 */
#include "ui/style/ShapedTextCache.h"

#include <QPaintDevice>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

constexpr int handledFlags = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;

// True means the caller must hand the text to QPainter. That includes flags without vertical
// centring, since the placement in draw assumes it.
bool drawsAsItStands(int flags, const QString& text)
{
    if ((flags & ~handledFlags) != 0 || !(flags & Qt::AlignVCenter))
        return true;
    for (const QChar c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

} // namespace

ShapedTextCache::ShapedTextCache(int capacity)
    : m_capacity(capacity)
{
}

ShapedTextCache::~ShapedTextCache() = default;

// The reference points into a vector, so it is valid only until another font is added or the cache
// is cleared.
ShapedTextCache::Font& ShapedTextCache::font(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const int dpi = device ? device->logicalDpiY() : 0;
    for (Font& font : m_fonts)
        if (font.dpi == dpi && font.direction == painter.layoutDirection() && font.font == painter.font())
            return font;
    Font& added = m_fonts.emplace_back();
    added.font = painter.font();
    added.dpi = dpi;
    added.direction = painter.layoutDirection();
    return added;
}

const ShapedTextCache::Entry& ShapedTextCache::entry(const QPainter& painter, Font& font, const QString& text)
{
    if (const auto found = font.shaped.constFind(text); found != font.shaped.constEnd())
        return **found;
    ++m_shapings;
    // QTextLayout cannot be copied but QHash values must be, hence the shared pointer. It also
    // keeps the entry's address stable when the hash grows.
    auto made = std::make_shared<Entry>();
    QTextLayout& layout = made->layout;
    layout.setText(text);
    layout.setFont(font.font);
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    // Keeps the shaping result after endLayout, which is what makes a later draw cheap.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        // Wide enough, at 16777216, that ordinary text does not wrap; alignment is left to the
        // drawing code.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        made->width = line.naturalTextWidth();
        made->height = line.ascent() + line.descent();
    }
    layout.endLayout();
    ++m_size;
    return *font.shaped.insert(text, std::move(made)).value();
}

void ShapedTextCache::drawAt(QPainter& painter, const QPointF& baseline, const QString& text)
{
    if (text.isEmpty())
        return;
    if (m_size >= m_capacity) {
        m_fonts.clear();
        m_size = 0;
    }
    // The flag is passed only to satisfy the flags test, so here the characters alone decide.
    if (drawsAsItStands(Qt::AlignVCenter, text)) {
        painter.drawText(baseline, text);
        return;
    }
    const Entry& shaped = entry(painter, font(painter), text);
    if (shaped.layout.lineCount() != 1) {
        painter.drawText(baseline, text);
        return;
    }
    // The line's top, a whole number of its 64ths above the baseline: the baseline it draws at is
    // the one given, to the same 64th.
    const QTextLine line = shaped.layout.lineAt(0);
    line.draw(&painter, QPointF(baseline.x(), baseline.y() - line.ascent()));
}

void ShapedTextCache::draw(QPainter& painter, const QRectF& box, int flags, const QString& whole,
                           Qt::TextElideMode elide)
{
    // Checked once per draw, while an elided draw can add two entries: from 511 of 512 the size
    // can reach 513 before the next call clears it.
    if (m_size >= m_capacity) {
        m_fonts.clear();
        m_size = 0;
    }
    Font& font = this->font(painter);
    QString text = whole;
    if (elide != Qt::ElideNone) {
        const double boxWidth = box.width();
        // A width that is not finite counts as 0, and the clamp keeps the conversion to int
        // defined. A box 120.7 wide elides to 120.
        const int width = std::isfinite(boxWidth) ? int(std::clamp(boxWidth, -1e6, 1e6)) : 0;
        // The separators keep the numbers apart, and the text comes last, so its own characters
        // cannot make two keys collide.
        const QString key = QString::number(width) + u'\x1f' + QString::number(int(elide)) + u'\x1f' + whole;
        auto found = font.elided.constFind(key);
        if (found == font.elided.constEnd()) {
            ++m_size;
            found = font.elided.insert(key, QFontMetrics(font.font).elidedText(whole, elide, width));
        }
        text = *found;
    }
    if (text.isEmpty())
        return;
    if (drawsAsItStands(flags, text)) {
        painter.drawText(box, flags, text);
        return;
    }
    const Entry& shaped = entry(painter, font, text);
    if (shaped.layout.lineCount() != 1) {
        painter.drawText(box, flags, text);
        return;
    }
    const QTextLine line = shaped.layout.lineAt(0);
    // A box at 10 with height 20 and text 14 high gives 13. Taller text starts above the box and
    // is clipped below.
    const qreal top = box.y() + (box.height() - shaped.height) / 2;
    qreal left = box.x();
    // Placed by the advance: with a box from 0 to 100 and an advance of 40, right gives 60 and
    // centre 30. Right wins if both flags are set.
    if (flags & Qt::AlignRight)
        left = box.x() + box.width() - line.horizontalAdvance();
    else if (flags & Qt::AlignHCenter)
        left = box.x() + (box.width() - line.horizontalAdvance()) / 2;
    // Text wider or taller than its box is clipped to it, as drawText does.
    qreal boundsLeft = box.x();
    if (flags & Qt::AlignRight)
        boundsLeft = box.x() + box.width() - shaped.width;
    else if (flags & Qt::AlignHCenter)
        boundsLeft = box.x() + (box.width() - shaped.width) / 2;
    // Uses the natural width, not the advance that places the line, so the two left edges can
    // differ.
    const QRectF bounds(boundsLeft, top, shaped.width, shaped.height);
    const bool clips = bounds.left() < box.left() || bounds.top() < box.top() || bounds.right() > box.right() ||
                       bounds.bottom() > box.bottom();
    if (clips) {
        painter.save();
        // Intersecting keeps the caller's own clip in force; the save before it lets the restore
        // below bring that clip back.
        painter.setClipRect(box, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(left, top));
    if (clips)
        painter.restore();
}

} // namespace tavelin
