/*
 * Paints a button as a rounded capsule and sizes it to fit. setLook() stores the look, and both
 * sizeHint() and paintEvent() then read it, going through the same sequence from left to right:
 * padding, leading mark, text, trailing symbol. The two work out these widths separately, so a
 * change to one needs the same change in the other.
 */
#include "ui/common/CapsuleButton.h"

#include "ui/style/Symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tavelin {

CapsuleButton::CapsuleButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleButton::setLook(const Look& look)
{
    if (look == m_look)
        return;
    m_look = look;
    // The font is set before updateGeometry() because sizeHint() measures the text with it.
    setFont(theme::font(m_look.textStyle, m_look.weight));
    updateGeometry();
    update();
}

// The dot wins when a symbol is set too, as in paintEvent(). For a symbol, the font height less 2
// is the glyph size drawn there: a height of 16 gives 14 + 5 = 19.
int CapsuleButton::markWidth() const
{
    if (m_look.leadingDot)
        return dotSize + spacing;
    if (!m_look.leadingSymbol.isEmpty())
        return fontMetrics().height() + spacing - 2;
    return 0;
}

int CapsuleButton::trailingWidth() const
{
    return m_look.trailingSymbol.isEmpty() ? 0 : spacing + 8;
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With padding 8, a dot, 40 pixels of text and a trailing symbol: 16 + 11 + 40 + 13 = 80.
    const int width = qCeil(2 * m_look.horizontalPadding) + markWidth() + metrics.horizontalAdvance(text()) +
                      trailingWidth();
    const int height = qCeil(2 * m_look.verticalPadding) + metrics.height();
    return {width, height};
}

void CapsuleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const qreal half = theme::hairline / 2;
    // Half a line in, so the border's outer edge stays within the widget.
    const QRectF shape = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath capsule;
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    // Pressing deepens the fill, 0.14 to 0.252 for instance, and the cap keeps the opacity valid.
    qreal fill = m_look.fillOpacity;
    if (isDown())
        fill = qMin(1.0, fill * 1.8);
    painter.fillPath(capsule, theme::tintColor(m_look.tint, pal, fill));
    if (m_look.borderOpacity > 0)
        painter.strokePath(capsule, QPen(theme::tintColor(m_look.tint, pal, m_look.borderOpacity), theme::hairline));
    if (hasFocus()) {
        painter.strokePath(capsule, QPen(pal.color(QPalette::Highlight), 1.5));
    }

    qreal x = m_look.horizontalPadding;
    const qreal midY = height() / 2.0;
    const int glyph = fontMetrics().height() - 2;
    if (m_look.leadingDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::tintColor(m_look.tint, pal));
        painter.drawEllipse(QRectF(x, midY - dotSize / 2.0, dotSize, dotSize));
        x += dotSize + spacing;
    } else if (!m_look.leadingSymbol.isEmpty()) {
        const QPixmap symbol =
            symbolPixmap(m_look.leadingSymbol, theme::tintColor(m_look.textTint, pal), glyph, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, midY - glyph / 2.0), symbol);
        x += glyph + spacing;
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    painter.setPen(theme::tintColor(m_look.textTint, pal));
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth;
    if (!m_look.trailingSymbol.isEmpty()) {
        const QPixmap chevron =
            symbolPixmap(m_look.trailingSymbol, theme::tintColor(Tint::secondary, pal), 8, devicePixelRatioF());
        painter.drawPixmap(QPointF(x + spacing, midY - 4), chevron);
    }
}

} // namespace tavelin
