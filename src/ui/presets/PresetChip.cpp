/*
 * Shows one preset as a painted capsule button. render() stores a PresetChipModel, and sizing,
 * painting, the click handler and the context menu all read that stored copy, so a change of look
 * or behaviour has to arrive through render(); hovering is the one state the widget tracks by
 * itself. Choices leave as signals that carry the preset, and nothing here applies, edits or
 * deletes one.
 */
#include "ui/presets/PresetChip.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tavelin {

namespace {

constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 4;
constexpr qreal disabledOpacity = 0.45;

} // namespace

// Qt reads a single "&" as a mnemonic mark, so each one is doubled: "Duplicate & Edit…" becomes
// "Duplicate && Edit…" and is drawn with one ampersand.
QString menuText(const std::string& text)
{
    return QString::fromStdString(text).replace('&', "&&");
}

PresetChip::PresetChip(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName("presetChip");
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, but a click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // canApply and the preset are read at the moment of the click, so this single connection
    // follows every later render().
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model.canApply)
            emit applyRequested(m_model.preset);
    });
}

void PresetChip::render(const PresetChipModel& model)
{
    if (model == m_model)
        return;
    // Must be worked out before m_model is overwritten. The name and the active flag are the model
    // fields the size depends on, since labelFont() turns demi-bold for an active chip.
    const bool resized = model.preset.name != m_model.preset.name || model.active != m_model.active;
    m_model = model;
    setText(QString::fromStdString(model.preset.name));
    setToolTip(QString::fromStdString(model.help));
    setAccessibleName(QString::fromStdString(model.preset.name));
    setAccessibleDescription(QString::fromStdString(model.help));
    // With a Fixed policy the layout goes by sizeHint(), and it asks again only once told that the
    // hint has changed.
    if (resized)
        updateGeometry();
    update();
}

QFont PresetChip::labelFont() const
{
    return theme::font(theme::TextStyle::callout, m_model.active ? QFont::DemiBold : QFont::Normal);
}

QSize PresetChip::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // Padding, symbol, gap, label: a label 60 wide gives 20 + 14 + 5 + 60 = 99. paintEvent() lays
    // the parts out with the same constants, so the two must change together.
    const int width = qCeil(horizontalPadding * 2) + symbolSize + spacing + metrics.horizontalAdvance(text());
    const int height = qCeil(verticalPadding * 2) + qMax(symbolSize, metrics.height());
    return {width, height};
}

void PresetChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_model.canApply)
        painter.setOpacity(disabledOpacity);
    // The outline is 0.5 wide and centred on its path, so a quarter pixel of inset on each side
    // keeps it from being cut off at the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const qreal radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    const QPalette& colours = palette();
    if (m_model.active) {
        painter.fillPath(capsule, theme::tintColor(Tint::accent, colours));
    } else {
        painter.fillPath(capsule, theme::tintColor(Tint::secondary, colours, m_hovering ? 0.2 : 0.12));
        painter.setPen(QPen(theme::tintColor(Tint::secondary, colours, 0.22), 0.5));
        painter.drawPath(capsule);
    }
    const QColor foreground = m_model.active ? QColor(Qt::white) : theme::tintColor(Tint::primary, colours);
    const qreal left = horizontalPadding;
    const QPixmap symbol =
        symbolPixmap(QString::fromStdString(m_model.symbol), foreground, symbolSize, devicePixelRatioF());
    painter.drawPixmap(QPointF(left, (height() - symbolSize) / 2.0), symbol);
    painter.setFont(labelFont());
    painter.setPen(foreground);
    // What is left for the label after the symbol and both paddings; at the hinted width of 99
    // that is 99 - 10 - 14 - 5 - 10 = 60, exactly the measured label.
    const QRectF textArea(left + symbolSize + spacing, 0, width() - left - symbolSize - spacing - horizontalPadding,
                          height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

void PresetChip::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PresetChip::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PresetChip::contextMenuEvent(QContextMenuEvent* event)
{
    openMenu(event->globalPos());
    event->accept();
}

void PresetChip::openMenu(const QPoint& globalPosition)
{
    // m_menu is a QPointer and turns null once the closed menu is deleted, so a second request is
    // ignored only while a menu still exists.
    if (m_model.menu.empty() || m_menu)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName("presetChipMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions capture this copy, because render() may replace m_model while the menu is open;
    // a choice then still concerns the preset the menu was opened for.
    const Preset preset = m_model.preset;
    for (const ChipMenuItem item : m_model.menu) {
        switch (item) {
        case ChipMenuItem::applyTemporarily: {
            QMenu* timed = menu->addMenu(menuText(presetBarText::applyTemporarily));
            timed->setObjectName("applyTemporarilyMenu");
            if (m_fillTemporaryMenu)
                m_fillTemporaryMenu(*timed, preset);
            // Greyed out when no filler is set or the filler added nothing.
            timed->setEnabled(!timed->isEmpty());
            break;
        }
        case ChipMenuItem::divider:
            menu->addSeparator();
            break;
        case ChipMenuItem::edit:
            connect(menu->addAction(menuText(presetBarText::edit)), &QAction::triggered, this,
                    [this, preset] { emit editRequested(preset); });
            break;
        case ChipMenuItem::duplicate:
            connect(menu->addAction(menuText(presetBarText::duplicate)), &QAction::triggered, this,
                    [this, preset] { emit duplicateRequested(preset); });
            break;
        case ChipMenuItem::duplicateAndEdit:
            // Sends the same signal as the plain duplicate entry; the two differ in title only.
            connect(menu->addAction(menuText(presetBarText::duplicateAndEdit)), &QAction::triggered, this,
                    [this, preset] { emit duplicateRequested(preset); });
            break;
        case ChipMenuItem::remove:
            connect(menu->addAction(menuText(presetBarText::remove)), &QAction::triggered, this,
                    [this, preset] { emit deleteRequested(preset); });
            break;
        }
    }
    // Stored before popup(), which returns at once while the menu stays open, so openedMenu() and
    // the check above already see it.
    m_menu = menu;
    menu->popup(globalPosition);
}

} // namespace tavelin
