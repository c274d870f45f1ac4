#pragma once

#include <QLineEdit>
#include <QPaintEvent>
#include <QTimeEdit>

class QWidget;

namespace tavelin {

// The frame a field shows in `palette` while it has no focus, enabled or not: as dark on a light
// card as the desktop style's own, and as plain on a dark one.
QColor fieldFrameColour(const QPalette& palette, bool enabled);
// Draws that frame over the style's, on the same pixel centres and with its rounding, so the field
// keeps its size and shape.
void drawFieldFrame(QWidget& field);

// The text fields of every form and card (a rule's name, a time). A desktop style frames a field
// in a shade of the window colour and fills it with the base colour, which on a card in the dark
// palette is the card's own: an unfocused field vanishes into the card. These draw the frame again
// in the text colour, faint, so a field shows on a card and on a window in light and dark alike;
// with focus the style's own focus frame shows.
template <class Field>
class FramedField : public Field
{
public:
    using Field::Field;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Field::paintEvent(event);
        if (Field::hasFrame() && !Field::hasFocus())
            drawFieldFrame(*this);
    }
};

using TextField = FramedField<QLineEdit>;
using TimeField = FramedField<QTimeEdit>;

} // namespace tavelin
