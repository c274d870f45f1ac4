#pragma once

#include <QToolButton>

namespace tavelin {

// A tool button that opens its menu on a press ("Add readout…", a symbol's "…" menu). The style
// draws a menu's arrow over the button's corner without making room for it, so a title's last
// characters sit under the arrow: this one widens the button by the arrow's room and draws the
// arrow beside the title, or draws none for a button whose symbol already says it opens a menu.
// No style sheet is involved, so the button follows the palette like any other.
class MenuButton final : public QToolButton
{
    Q_OBJECT
public:
    enum class Arrow
    {
        shown,
        hidden,
    };
    explicit MenuButton(Arrow arrow, QWidget* parent = nullptr);

    // The room the arrow takes at the trailing edge, none when hidden.
    int arrowRoom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Arrow m_arrow;
};

} // namespace tavelin
