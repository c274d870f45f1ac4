#pragma once

#include <QColor>
#include <QPixmap>

class QLabel;
class QString;
class QWidget;

namespace tavelin {

// The system's symbol names ("fan.fill", "gearshape") drawn as small tinted icons of our own, so
// they look the same on every desktop and in offscreen pictures. An unknown name draws a hollow
// square rather than nothing, which a picture makes easy to spot.
QPixmap symbolPixmap(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio);

// A label showing a symbol. The name stays on the widget as the dynamic property "symbol", which
// is what tests read.
QLabel* makeSymbolLabel(const QString& name, const QColor& color, int logicalSize, QWidget* parent);

} // namespace tavelin
