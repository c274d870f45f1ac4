#pragma once

#include "ui/style/Tint.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <string_view>

class QLabel;
class QObject;
class QPalette;
class QString;
class QWidget;

namespace tavelin {

// One place for the looks every view shares: tints, text styles, spacing and radii (logical
// pixels). Colours that depend on light or dark come from the palette, so both desktops work.
namespace theme {

constexpr int cardRadius = 12;
constexpr qreal hairline = 0.5;

QColor tintColor(Tint tint, const QPalette& palette);
// The tint with its alpha replaced, for fills and borders drawn "at N % opacity".
QColor tintColor(Tint tint, const QPalette& palette, qreal opacity);

// Text styles named after the platform's type scale, scaled from the application font.
enum class TextStyle
{
    body,
    callout,
    headline,
    title3,
    caption,
    caption2,
};
// The desktop font size the windows' fixed sizes are laid out for; a larger font grows them.
constexpr qreal defaultPointSize = 10.0;
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

} // namespace theme

// A label for text the view does not own (names, error messages): never read as rich text, and
// with the object name tests find it by.
QLabel* makePlainLabel(const char* objectName, QWidget* parent);
// A plain label (as above) showing `text` in a style's font and a tint.
QLabel* makeStyledLabel(const char* objectName,
                        const QString& text,
                        theme::TextStyle style,
                        Tint tint,
                        QWidget* parent,
                        QFont::Weight weight = QFont::Normal);
// Text the models hold (UTF-8, not necessarily terminated) as a Qt string.
QString qText(std::string_view text);
// Sets the text only when it differs, so a refresh with the same text neither repaints nor
// re-lays out the window.
void setTextIfChanged(QLabel* label, const QString& text);
// For a widget whose text follows the readings (a speed, a temperature): pins its size to its size
// hint, so a new text of the same size neither invalidates the window's layout nor lays it out
// again, and a text of another size re-pins it, one relayout. Call it after each new text. Sides
// that were fixed before the first call are left alone. In a cell wider than the pinned widget a
// layout centres it: give it an alignment there.
void keepSizeHint(QWidget* widget);
// Applies a style's font and a tint to a widget's text. The tint is resolved again whenever the
// palette the widget inherits changes (a desktop switching between light and dark).
void styleText(QWidget* widget, theme::TextStyle style, Tint tint, QFont::Weight weight = QFont::Normal);
// Runs `apply` now and again after every change of the palette `widget` inherits (its parent's,
// or the application's for a window), with that palette: for colours a widget keeps rather than
// resolves while painting (its own palette roles, a tinted pixmap). `apply` may set the widget's
// palette; that change does not call it again. The returned follower belongs to `widget`.
QObject* followPalette(QWidget* widget, std::function<void(QWidget& widget, const QPalette& inherited)> apply);
// A button of the destructive role: its title in red, in light and dark alike, and in the
// palette's disabled colour while it is disabled.
void styleDestructive(QWidget* button);
// A one-pixel separator in the palette's separator colour, horizontal unless asked otherwise.
QWidget* makeDivider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);

} // namespace tavelin
