#include "desktop/TrayHost.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace tavelin {

TrayHost::TrayHost(QWidget* panel, Mode mode, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
{
    const bool tray =
        mode == Mode::trayIcon || (mode == Mode::automatic && QSystemTrayIcon::isSystemTrayAvailable());
    if (tray) {
        m_tray = new QSystemTrayIcon(this);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                togglePanel();
        });
    } else {
        // Created without a parent widget, so the destructor has to delete it; the tray icon is a
        // child object and goes with the host.
        m_standIn = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        m_standIn->setObjectName("menuBarItem");
        m_standIn->setWindowTitle("Tavelin");
        m_standIn->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(m_standIn);
        row->setContentsMargins(8, 2, 8, 2);
        m_standInLabel = new QLabel(m_standIn);
        m_standInLabel->setObjectName("menuBarItemLabel");
        row->addWidget(m_standInLabel);
        m_standIn->installEventFilter(this);
    }
    // A popup closes itself on an outside click, and that click reaches the item too: remember
    // when the panel closed so the same click does not reopen it.
    if (m_panel)
        m_panel->installEventFilter(this);
}

TrayHost::~TrayHost()
{
    // Null in tray mode, where the delete does nothing.
    delete m_standIn;
}

void TrayHost::setLabel(const QPixmap& label, const QIcon& icon, const QString& toolTip)
{
    m_toolTip = toolTip;
    if (m_tray) {
        m_tray->setIcon(icon);
        m_tray->setToolTip(toolTip);
    } else {
        m_standInLabel->setPixmap(label);
        m_standIn->setToolTip(toolTip.toHtmlEscaped());
        m_standIn->adjustSize();
        if (m_standIn->isVisible())
            show();
    }
}

void TrayHost::show()
{
    if (m_tray) {
        m_tray->show();
        return;
    }
    m_standIn->adjustSize();
    // Placed once: a new label must not take the window back from where the user put it.
    if (!m_standInPlaced) {
        m_standInPlaced = true;
        // A position set after this first placement has no effect, because the flag above is
        // already set.
        if (m_standInPosition) {
            m_standIn->move(*m_standInPosition);
        } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            m_standIn->move(area.right() - m_standIn->width() - 8, area.top() + 4);
        }
    }
    m_standIn->show();
}

void TrayHost::togglePanel()
{
    if (!m_panel)
        return;
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    // A click 100 ms after the panel hid is taken as the one that closed it and is ignored; one
    // after 300 ms opens it again. The stored time starts at 0, so the first click is not held
    // back.
    if (QDateTime::currentMSecsSinceEpoch() - m_panelClosedAtMs < 250)
        return;
    // Sized before it is placed, since panelPosition() centres and clamps using the panel's
    // current size.
    m_panel->adjustSize();
    m_panel->move(panelPosition());
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

QPoint TrayHost::panelPosition() const
{
    QRect anchor;
    if (m_tray)
        anchor = m_tray->geometry();
    else
        anchor = m_standIn->frameGeometry();
    // A tray may not report where its icon is; the pointer, which has just clicked it, then serves
    // as a one-pixel anchor.
    if (!anchor.isValid())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize size = m_panel->size();
    // Centred below the item: an anchor centred at x 1811 and a panel 300 wide give x 1661. On an
    // area from 0 to 1919 the clamp below lowers that to 1619, so the right edge stays on screen.
    QPoint position(anchor.center().x() - size.width() / 2, anchor.bottom() + 4);
    // A tray at the bottom of the screen opens the panel upwards.
    if (position.y() + size.height() > area.bottom())
        position.setY(anchor.top() - size.height() - 4);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A panel larger than the area is aligned to its left or top edge.
    position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    return position;
}

bool TrayHost::eventFilter(QObject* watched, QEvent* event)
{
    // Every hide is stamped, including the one made by togglePanel() itself.
    if (watched == m_panel && event->type() == QEvent::Hide)
        m_panelClosedAtMs = QDateTime::currentMSecsSinceEpoch();
    // The panel grew or shrank with its content while open: it stays beside the tray item and on
    // the screen.
    if (watched == m_panel && event->type() == QEvent::Resize && m_panel->isVisible())
        m_panel->move(panelPosition());
    if (watched != m_standIn)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // Where in the window the pointer took hold. A press at (1500, 10) on a window at
            // (1490, 4) stores (10, 6), and a move to (1530, 20) then puts the window at (1520,
            // 14).
            m_pressOffset = press->globalPosition().toPoint() - m_standIn->pos();
            m_dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (!m_pressOffset || !(move->buttons() & Qt::LeftButton))
            break;
        const QPoint target = move->globalPosition().toPoint() - *m_pressOffset;
        // Small jitters during a click don't move the window. Once the drag has begun the
        // threshold no longer applies, so the window can follow short moves.
        if (!m_dragging && (target - m_standIn->pos()).manhattanLength() < QApplication::startDragDistance())
            break;
        m_dragging = true;
        m_standIn->move(target);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            break;
        // A release ends either a drag or a click, so dropping the window never toggles the panel.
        if (m_dragging)
            emit standInMoved(m_standIn->pos());
        else
            togglePanel();
        m_pressOffset.reset();
        m_dragging = false;
        break;
    default:
        break;
    }
    // Events are only observed: both widgets still handle them as usual.
    return false;
}

} // namespace tavelin
