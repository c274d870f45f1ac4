#pragma once

#include <QCheckBox>

namespace tavelin {

// The check box of every form and card. A desktop style draws the empty box in a shade of the
// window colour, which on a card in the dark palette is the card's own shade: the box vanishes.
// This one draws the box's frame again in the text colour, faint, so an unchecked box shows on a
// card and on a window in light and dark alike.
class CheckBox final : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);

    // The frame's colour in `palette`, enabled or not.
    static QColor frameColour(const QPalette& palette, bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavelin
