/*
 * Reserves room for the menu arrow in the size hint, then paints the button in separate steps so
 * that the title and the arrow each get their own place. arrowRoom() supplies the same width to
 * both, which keeps the layout and the painting in agreement.
 */
#include "ui/common/MenuButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tavelin {

MenuButton::MenuButton(Arrow arrow, QWidget* parent)
    : QToolButton(parent)
    , m_arrow(arrow)
{
    setPopupMode(QToolButton::InstantPopup);
}

int MenuButton::arrowRoom() const
{
    if (m_arrow == Arrow::hidden)
        return 0;
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
}

QSize MenuButton::sizeHint() const
{
    return QToolButton::sizeHint() + QSize(arrowRoom(), 0);
}

QSize MenuButton::minimumSizeHint() const
{
    // The full hint is also the minimum, so a layout does not squeeze the title to fit a narrow
    // row.
    return sizeHint();
}

void MenuButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style's own arrow would sit over the title's end.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    const int room = arrowRoom();
    if (room == 0) {
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        return;
    }
    // The panel covers the full width without text or icon, as the label is drawn separately in
    // the narrower rectangle.
    QStyleOptionToolButton panel = option;
    panel.text.clear();
    panel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);
    QStyleOptionToolButton label = option;
    label.rect = option.rect.adjusted(0, 0, -room, 0);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);
    QStyleOption arrow = option;
    // With a width of 100 and room 12, the arrow spans x = 86 to 98, two pixels short of the edge.
    arrow.rect = QRect(width() - room - 2, 0, room, height());
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

} // namespace tavelin
