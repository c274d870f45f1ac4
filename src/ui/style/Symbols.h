#pragma once

#include "ui/style/Tint.h"

#include <QColor>
#include <QPixmap>

class QLabel;
class QString;
class QWidget;

namespace tavelin {

// The system's symbol names ("fan.fill", "gearshape") drawn as small tinted icons of our own, so
// they look the same on every desktop and in offscreen pictures. An unknown name draws a hollow
// square rather than nothing, which a picture makes easy to spot.
// Cached by name, colour, size and device pixel ratio: painting a symbol again parses and renders
// nothing, so painters may call it from paintEvent.
QPixmap symbolPixmap(const QString& name, const QColor& color, int logicalSize, qreal devicePixelRatio);

// How often SVG sources were parsed and masks rendered since the start of the run.
struct SymbolCacheStatistics
{
    int parses = 0;
    int renders = 0;
};
SymbolCacheStatistics symbolCacheStatistics();

// A label showing a symbol. The name stays on the widget as the dynamic property "symbol", which
// is what tests read.
// The symbol is drawn again in its tint when the palette changes (light to dark).
QLabel* makeSymbolLabel(const QString& name, Tint tint, int logicalSize, QWidget* parent);

} // namespace tavelin
