/*
 * Offers the user crash reports to read, save or send, with an optional note. The constructor
 * hands the reports to the sender and reads them back from there for the text shown, as save()
 * does for the file. send() starts the upload, and the sender's state changes come back through
 * showState(), which sets the status line and the buttons. The Send button is built only when both
 * a product and a service are configured, so code that uses it has to allow for its absence.
 */
#include "ui/crash/CrashReportView.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/files/FileIO.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int contentWidth = 560;
constexpr int margin = 20;
constexpr int rowSpacing = 12;
constexpr int reportHeight = 180;

// Passed to shownText() as its date formatter, so dates in the report text follow the user's
// system locale. QDateTime counts in milliseconds, hence the cast from the clock's own unit.
std::string shortDateTime(WallTime date)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale::system()
        .toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QLocale::ShortFormat)
        .toStdString();
}

} // namespace

CrashReportView::CrashReportView(std::vector<CrashReport> reports,
                                 HttpClient& http,
                                 Settings settings,
                                 std::function<void()> close,
                                 QWidget* parent)
    : QWidget(parent)
    , m_sender(std::move(reports), http)
    , m_settings(std::move(settings))
    , m_close(std::move(close))
{
    setObjectName("crashReportView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(rowSpacing);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setObjectName("crashTitleIcon");
    icon->setProperty("symbol", "exclamationmark.triangle");
    // The desktop theme may have no such icon; the widget style's warning icon then takes its
    // place.
    const QIcon warning = QIcon::fromTheme("dialog-warning", style()->standardIcon(QStyle::SP_MessageBoxWarning));
    icon->setPixmap(warning.pixmap(20, 20));
    auto* title = makePlainLabel("crashTitle", this);
    title->setText("Tavelin quit unexpectedly");
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* explanation = makePlainLabel("crashExplanation", this);
    explanation->setText(
        "You can send a crash report so the problem can be fixed. It contains the Tavelin and macOS versions, your "
        "Mac model and where in Tavelin's code the crash happened. It does not contain your name, your files, your "
        "serial number or any identifier of your machine. Fans are returned to Automatic whenever Tavelin stops.");
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    m_note = new QPlainTextEdit(this);
    m_note->setObjectName("crashNote");
    m_note->setPlaceholderText("What were you doing? (optional)");
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { fitNoteHeight(); });
    column->addWidget(m_note);

    const auto count = m_sender.reports().size();
    m_disclosure = new QToolButton(this);
    m_disclosure->setObjectName("crashDisclosure");
    m_disclosure->setText(QString("Show the report (%1)").arg(count));
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    column->addWidget(m_disclosure);

    m_reportText = new QPlainTextEdit(this);
    m_reportText->setObjectName("crashReportText");
    m_reportText->setReadOnly(true);
    // Keyboard selection is asked for as well, so the read-only text can be selected and copied
    // without a mouse.
    m_reportText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_reportText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A 10-point font becomes 8.5, while an 8-point one would become 6.8 and is held at 7. The
    // floor also covers a font sized in pixels, whose point size reads as -1.
    mono.setPointSizeF(std::max(7.0, mono.pointSizeF() * 0.85));
    m_reportText->setFont(mono);
    m_reportText->setFixedHeight(reportHeight);
    m_reportText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_reportText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Filled once, while still hidden; the disclosure button only shows and hides it.
    m_reportText->setPlainText(
        QString::fromStdString(CrashReportUpload::shownText(m_sender.reports(), shortDateTime)));
    m_reportText->setVisible(false);
    column->addWidget(m_reportText);
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_reportText->setVisible(open);
    });

    m_status = makePlainLabel("crashStatus", this);
    m_status->setWordWrap(true);
    m_status->setVisible(false);
    column->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    auto* saveButton = new QPushButton("Save Report…", this);
    saveButton->setObjectName("crashSave");
    // Keeps this button from becoming a dialog's default when it gets the focus, so Enter does not
    // trigger it that way.
    saveButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    m_dismiss = new QPushButton("Don't Send", this);
    m_dismiss->setObjectName("crashDismiss");
    m_dismiss->setAutoDefault(false);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape goes through the button's click, so both ways out run the same close callback.
    connect(escape, &QShortcut::activated, m_dismiss, &QPushButton::click);
    buttons->addWidget(m_dismiss);
    // Without both settings m_send is not created, and the view offers saving alone.
    if (m_settings.product && m_settings.service) {
        m_send = new QPushButton("Send Report", this);
        m_send->setObjectName("crashSend");
        m_send->setDefault(true);
        connect(m_send, &QPushButton::clicked, this, [this] { send(); });
        // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            connect(shortcut, &QShortcut::activated, m_send, [this] {
                // click() ignores a disabled button but not a hidden one. After a successful send
                // the button is hidden yet enabled, so the visibility test is what stops Return
                // from sending again.
                if (m_send->isVisible() && m_send->isEnabled())
                    m_send->click();
            });
        }
        buttons->addWidget(m_send);
    }
    column->addLayout(buttons);

    // 560 plus a margin of 20 on each side makes the view 600 wide.
    setFixedWidth(contentWidth + 2 * margin);
    // No text change has happened yet, so the empty note gets its first height here.
    fitNoteHeight();
    // Connected last, because showState() uses the status label and buttons built above.
    m_sender.setOnStateChanged([this](CrashReportSender::SendState state) { showState(state); });
}

CrashReportView::~CrashReportView() = default;

std::string CrashReportView::note() const
{
    return m_note->toPlainText().toStdString();
}

void CrashReportView::save()
{
    // No chooser, or a chooser that returns no location, ends the save without writing anything.
    if (!m_settings.chooseSaveLocation)
        return;
    const auto location = m_settings.chooseSaveLocation();
    if (!location)
        return;
    // A failed save is not reported: the window stays, and the user can try another place.
    (void)writeFileAtomically(*location, CrashReportUpload::savedText(note(), m_sender.reports()));
}

void CrashReportView::send()
{
    // Both settings are dereferenced below, so the check is made here too and not left to the
    // button's absence.
    if (!m_settings.product || !m_settings.service)
        return;
    // The note is passed as a function, which leaves it to the sender when to read the text.
    m_sender.send([this] { return note(); }, *m_settings.product, *m_settings.service);
}

void CrashReportView::showState(CrashReportSender::SendState state)
{
    using SendState = CrashReportSender::SendState;
    // Starts from the label's present palette, so states without a message leave its colour as it
    // was.
    QPalette palette = m_status->palette();
    if (state == SendState::failed) {
        m_status->setText(QString::fromStdString("The report couldn't be sent. Save it and email it to "
                                                 + m_settings.supportEmail + "."));
        palette.setColor(QPalette::WindowText, QColor(0xD7, 0x26, 0x1E));
    } else if (state == SendState::sent) {
        m_status->setText("Thank you. The report was sent.");
        palette.setColor(QPalette::WindowText, QColor(0x24, 0x8A, 0x3D));
    }
    m_status->setPalette(palette);
    // Sending again after a failure hides the old message while the new attempt runs, though its
    // text stays in the label.
    m_status->setVisible(state == SendState::failed || state == SendState::sent);
    m_dismiss->setText(state == SendState::sent ? "Close" : "Don't Send");
    if (m_send) {
        // After a failure the button is visible and enabled again, so the user can retry; while
        // sending it is disabled against a second click.
        m_send->setVisible(state != SendState::sent);
        m_send->setEnabled(state != SendState::sending);
    }
}

void CrashReportView::fitNoteHeight()
{
    // Grows with its text from two to four lines, then scrolls.
    const int lineHeight = m_note->fontMetrics().lineSpacing();
    int lines = 0;
    // Counts lines as wrapped, not paragraphs: one paragraph wrapped onto three lines plus an
    // empty one makes four. A block with no layout, or none of its lines laid out yet, still
    // counts as one.
    for (QTextBlock block = m_note->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 2, 4);
    // The frame and the document's margin both take room above and below the text. Three lines of
    // 17 pixels with a frame of 1 and a margin of 4 need 51 + 2 + 8 = 61 pixels.
    const int frame = 2 * m_note->frameWidth() + static_cast<int>(m_note->document()->documentMargin() * 2);
    m_note->setFixedHeight(lines * lineHeight + frame);
}

} // namespace tavelin
