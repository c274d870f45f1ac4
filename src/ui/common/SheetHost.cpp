/*
 * Provides a dialog with a common frame and the object that attaches it to a window. A sheet
 * subclass calls makeFrame once, fills the returned parts and names its default button; the host
 * then takes the sheet over in present, makes the window its parent and watches that window's
 * events to move, hide or reopen it. Closing the sheet clears the host's pointer before dismissed
 * goes out. Both the window and the sheet are held by QPointer, so they may be destroyed elsewhere
 * without leaving a dangling pointer.
 */
#include "ui/common/SheetHost.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "ui/style/Symbols.h"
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

SheetFrame Sheet::makeFrame(const SheetChrome& chrome)
{
    // The braces set every pointer to null, and subtitle stays null when the chrome does not ask
    // for one.
    SheetFrame frame {};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    frame.header = new QHBoxLayout;
    frame.header->setContentsMargins(20, 14, 20, 14);
    frame.header->setSpacing(10);
    frame.header->addWidget(makeSymbolLabel(chrome.symbol, chrome.symbolTint, chrome.symbolSize, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    frame.title =
        makeStyledLabel("sheetTitle", chrome.title, theme::TextStyle::title3, Tint::primary, this, QFont::DemiBold);
    titles->addWidget(frame.title);
    if (chrome.subtitle) {
        frame.subtitle = makeStyledLabel("sheetSubtitle", {}, theme::TextStyle::caption, Tint::secondary, this);
        titles->addWidget(frame.subtitle);
    }
    frame.header->addLayout(titles);
    frame.header->addStretch(1);
    column->addLayout(frame.header);
    column->addWidget(makeDivider(this));

    frame.scroll = new QScrollArea(this);
    frame.scroll->setObjectName(QStringLiteral("sheetScroll"));
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget hands it to the scroll area.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    frame.body = new QVBoxLayout(content);
    frame.body->setContentsMargins(20, 20, 20, 20);
    frame.body->setSpacing(chrome.bodySpacing);
    frame.scroll->setWidget(content);
    frame.scroll->viewport()->setAutoFillBackground(false);
    // The body has the column's only stretch, so extra height goes to it and not to the header or
    // footer.
    column->addWidget(frame.scroll, 1);
    column->addWidget(makeDivider(this));

    frame.footer = new QHBoxLayout;
    frame.footer->setContentsMargins(20, 12, 20, 12);
    frame.footer->setSpacing(10);
    frame.status = new QWidget(this);
    auto* status = new QHBoxLayout(frame.status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(5);
    for (const QString& symbol : chrome.statusSymbols) {
        frame.statusSymbols.push_back(makeSymbolLabel(symbol, Tint::orange, 13, frame.status));
        status->addWidget(frame.statusSymbols.back(), 0, Qt::AlignTop);
    }
    frame.statusText = makeStyledLabel("sheetStatus", {}, theme::TextStyle::caption, Tint::orange, frame.status);
    frame.statusText->setWordWrap(true);
    // At most two lines of a profile's problem.
    frame.statusText->setMaximumHeight(QFontMetrics(frame.statusText->font()).lineSpacing() * 2 + 2);
    status->addWidget(frame.statusText, 1);
    // Hidden until setStatus is given a text.
    frame.status->hide();
    frame.footer->addWidget(frame.status, 1);
    // While the status is hidden it takes no room; this spacer then fills the gap and keeps
    // "Cancel" at the trailing edge.
    frame.footer->addStretch(0);
    frame.cancel = new QPushButton(QStringLiteral("Cancel"), this);
    frame.cancel->setObjectName(QStringLiteral("sheetCancel"));
    connect(frame.cancel, &QPushButton::clicked, this, &QDialog::reject);
    frame.footer->addWidget(frame.cancel);
    column->addLayout(frame.footer);
    return frame;
}

void SheetFrame::addLeading(QWidget* widget) const
{
    // Inserting at the status's own index pushes it along, so several leading widgets stand in the
    // order they were added.
    footer->insertWidget(footer->indexOf(status), widget);
    QWidget::setTabOrder(widget, cancel); // Tab goes along the footer as it reads
}

void SheetFrame::addTrailing(QWidget* widget) const
{
    // The last item is "Cancel" at first and later the widget added before this one, so the calls
    // link into one tab chain. It has to be read before addWidget changes what is last.
    QWidget* before = footer->itemAt(footer->count() - 1)->widget();
    footer->addWidget(widget);
    if (before)
        QWidget::setTabOrder(before, widget);
}

void SheetFrame::setStatus(const std::optional<QString>& text, std::size_t symbol) const
{
    status->setVisible(text.has_value());
    if (!text)
        return;
    // An index beyond the list hides every symbol and leaves the text alone.
    for (std::size_t i = 0; i < statusSymbols.size(); ++i)
        statusSymbols[i]->setVisible(i == symbol);
    setTextIfChanged(statusText, *text);
    // The whole text when two lines cut it.
    statusText->setToolTip(text->toHtmlEscaped());
}

// Runs over all buttons at any depth, so it can be repeated at will. With no default button set,
// none of them is the default.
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

// The sheet's parent is the window, not this object, so it would outlive the host if it were not
// deleted here. Deleting a null pointer, when no sheet is up, does nothing.
SheetHost::~SheetHost()
{
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_sheet;
}

bool SheetHost::present(Sheet* sheet)
{
    // Ownership passes to the host even when it refuses, so the caller must not touch the sheet
    // after a false result.
    if (m_sheet) {
        delete sheet;
        return false;
    }
    QWidget* window = m_anchor->window();
    // The anchor may have been moved to another window since the last sheet, so the window is
    // looked up each time and the filter follows it.
    if (m_window != window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_window->installEventFilter(this);
    }
    m_sheet = sheet;
    // The flags have to go in with the parent: setParent without them would clear the window type
    // and embed the sheet as an ordinary child.
    sheet->setParent(window, Qt::Dialog | Qt::FramelessWindowHint);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) {
        // Cleared before the signal, so a slot of dismissed can present the next sheet straight
        // away.
        if (m_sheet == sheet)
            m_sheet = nullptr;
        emit dismissed(result);
    });
    // The size has to be settled first, because place() centres by the sheet's width.
    sheet->adjustSize();
    place();
    // With a hidden window the sheet is kept as the current one, and the Show event in eventFilter
    // opens it.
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
    // With a window at x 100 that is 900 wide, a sheet of 500 goes to 100 + 400 / 2 = 300.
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
            // hide() does not emit finished, so the sheet stays current and undismissed, with its
            // contents kept, until the window shows again.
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
    // The window's events are only watched here, and the window still gets them.
    return QObject::eventFilter(watched, event);
}

} // namespace tavelin
