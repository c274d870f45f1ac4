#include "ui/common/SheetHost.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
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

SheetFrame Sheet::makeFrame(int headerSpacing, int bodySpacing)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(headerSpacing);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(bodySpacing);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(makeDivider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    footer->setSpacing(10);
    column->addLayout(footer);
    return {header, body, scroll, footer};
}

void Sheet::layOutStatus(QWidget* status, std::initializer_list<QWidget*> symbols, QLabel* text)
{
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    for (QWidget* symbol : symbols)
        row->addWidget(symbol, 0, Qt::AlignTop);
    text->setWordWrap(true);
    // At most two lines of a profile's problem.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    row->addWidget(text, 1);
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
