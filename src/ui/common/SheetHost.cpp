#include "ui/common/SheetHost.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "ui/style/Theme.h"

namespace tavelin {

Sheet::Sheet(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("sheet");
}

void Sheet::setDefaultButton(QPushButton* button)
{
    if (m_default)
        m_default->setDefault(false);
    m_default = button;
    keepReturnForTheDefault();
}

void Sheet::keepReturnForTheDefault()
{
    // A dialog's buttons take Return for themselves while they have focus (auto-default); a sheet's
    // Return belongs to its default button alone.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(button == m_default);
    }
}

void Sheet::showEvent(QShowEvent* event)
{
    keepReturnForTheDefault(); // buttons added after setDefaultButton()
    QDialog::showEvent(event);
}

void Sheet::paintEvent(QPaintEvent*)
{
    // No window frame: the sheet draws its own edge so it stands apart from the window behind it.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

SheetHost::SheetHost(QWidget* anchor)
    : QObject(anchor)
    , m_anchor(anchor)
{
}

SheetHost::~SheetHost()
{
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_sheet;
}

bool SheetHost::present(Sheet* sheet)
{
    if (m_sheet) {
        delete sheet;
        return false;
    }
    QWidget* window = m_anchor->window();
    if (m_window != window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_window->installEventFilter(this);
    }
    m_sheet = sheet;
    sheet->setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) {
        if (m_sheet == sheet)
            m_sheet = nullptr;
        emit dismissed(result);
    });
    sheet->adjustSize();
    place();
    if (window->isVisible())
        sheet->open();
    return true;
}

void SheetHost::place()
{
    if (!m_sheet || !m_window)
        return;
    // Centred on the window, its top edge on the top of the anchor's content.
    const QPoint top = m_anchor->mapToGlobal(QPoint(0, 0));
    const QRect frame = m_window->geometry();
    m_sheet->move(frame.x() + (frame.width() - m_sheet->width()) / 2, top.y());
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && m_sheet) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            place();
            break;
        case QEvent::Hide:
            m_sheet->hide();
            break;
        case QEvent::Show:
            place();
            m_sheet->open();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavelin
