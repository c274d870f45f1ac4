/*
 * Shows one line of text, shortened with an ellipsis when the widget is narrower than the text.
 * The full string is kept and elided afresh on each paint, so resizing needs no extra handling.
 */
#include "ui/common/ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavelin {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Tooltips guess rich text; outside names must not be read as markup.
    setToolTip(text.toHtmlEscaped());
    updateGeometry();
    update();
}

// Neither size hint depends on the mode, so a repaint is enough.
void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
}

// Room for three ellipses, whatever the text, lets a layout squeeze long names.
QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 3, metrics.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QString shown = fontMetrics().elidedText(m_text, m_mode, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

} // namespace tavelin
