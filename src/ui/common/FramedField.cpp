/*
 * Draws a faint one-pixel rounded frame in the primary tint, at half the strength for a disabled
 * field.
 */
#include "ui/common/FramedField.h"

#include <QPainter>
#include <QWidget>

#include "ui/style/Theme.h"

namespace tavelin {

QColor fieldFrameColour(const QPalette& palette, bool enabled)
{
    return theme::tintColor(Tint::primary, palette, enabled ? 0.3 : 0.15);
}

void drawFieldFrame(QWidget& field)
{
    QPainter painter(&field);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(fieldFrameColour(field.palette(), field.isEnabled()), 1));
    // Insetting by half a pixel centres the pen on the outermost pixels, so the line stays crisp
    // and inside the widget.
    painter.drawRoundedRect(QRectF(field.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

} // namespace tavelin
