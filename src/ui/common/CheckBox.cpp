#include "ui/common/CheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "ui/style/Theme.h"

namespace tavelin {

CheckBox::CheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

CheckBox::CheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
}

QColor CheckBox::frameColour(const QPalette& palette, bool enabled)
{
    return theme::tintColor(Tint::primary, palette, enabled ? 0.42 : 0.18);
}

void CheckBox::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Over the style's own frame, on the same pixel centres, so the box keeps its size and shape.
    painter.setPen(QPen(frameColour(palette(), isEnabled()), 1));
    painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tavelin
