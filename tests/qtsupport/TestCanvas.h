#pragma once

// A blank image to paint on in a test, `size` in logical pixels at `ratio` device pixels each, as
// a widget's backing store would be.

#include <QColor>
#include <QImage>
#include <QSizeF>

namespace tavelin {

inline QImage testCanvas(QSizeF size, qreal ratio, const QColor& fill)
{
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(fill);
    return image;
}

} // namespace tavelin
