/*
 * Lays out the health checks and the shutdown causes as one widget and redraws them from a
 * DiagnosticsModel. The constructor builds the fixed frame once and ends by rendering an empty
 * model. From then on a changed model updates the badge, button and message row, and hands its two
 * lists to rows kept by id, which draw themselves. An equal model is dropped at once; a changed
 * one ends in contentChanged, when the rows are up to date and a host can measure. The card starts
 * no query: a click leaves as refreshRequested, and the answer comes back as another model.
 */
#include "ui/dashboard/DiagnosticsCard.h"

#include "ui/common/CapsuleButton.h"
#include "ui/common/CardBackground.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace tavelin {

// A small arc turning while it is on screen: the shutdown query runs.
class BusySpinner final : public QWidget
{
public:
    explicit BusySpinner(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("shutdownSpinner");
        setFixedSize(12, 12);
        // Twelve steps of 30 degrees at 80 ms each make a full turn in a little under a second.
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer follows visibility, so hiding the spinner or the row around it is enough to stop
    // the repaints; no caller has to start or stop it.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(theme::tintColor(Tint::secondary, palette()), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts angles in sixteenths of a degree, counter-clockwise, so the negated start
        // makes the arc turn clockwise; its span stays at 270 degrees. The inset of 1.5 leaves
        // room for half of the 1.6 wide pen, which would otherwise be cut at the widget's edge.
        painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

namespace {

// A capsule button used as a plain label: it takes no focus and lets the mouse through to what
// lies under it, so it can't be pressed. The tint is left to tintBadge, which runs on each render.
CapsuleButton* makeBadge(const char* objectName, qreal verticalPadding, QWidget* parent)
{
    auto* badge = new CapsuleButton(parent);
    badge->setObjectName(objectName);
    badge->setFocusPolicy(Qt::NoFocus);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    CapsuleButton::Look look;
    look.textStyle = theme::TextStyle::caption2;
    look.weight = QFont::DemiBold;
    look.horizontalPadding = 7;
    look.verticalPadding = verticalPadding;
    look.fillOpacity = 0.14;
    badge->setLook(look);
    return badge;
}

void tintBadge(CapsuleButton* badge, Tint tint)
{
    // Starts from the badge's current look, so the paddings and font set by makeBadge survive a
    // change of tint.
    CapsuleButton::Look look = badge->look();
    look.tint = tint;
    look.textTint = tint;
    badge->setLook(look);
    // The tint is also kept as a plain property, where it can be read from outside without the
    // look.
    badge->setProperty("tint", static_cast<int>(tint));
}

} // namespace

// One health item: severity symbol, title in a 108-point column, the detail wrapping beside it.
class DiagnosticsItemView final : public QWidget
{
public:
    explicit DiagnosticsItemView(QWidget* parent)
        : QWidget(parent)
        , m_row(new QHBoxLayout(this))
        , m_title(makePlainLabel("healthItemTitle", this))
        , m_detail(makePlainLabel("healthItemDetail", this))
    {
        setObjectName("healthItem");
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(8);
        styleText(m_title, theme::TextStyle::callout, Tint::primary, QFont::DemiBold);
        m_title->setFixedWidth(108);
        m_title->setWordWrap(true);
        styleText(m_detail, theme::TextStyle::callout, Tint::secondary);
        m_detail->setWordWrap(true);
        m_row->addWidget(m_title, 0, Qt::AlignTop);
        m_row->addWidget(m_detail, 1, Qt::AlignTop);
    }

    void render(const DiagnosticsItemRow& row)
    {
        // The symbol label is made anew when its name or tint changes, and otherwise left alone.
        // The null test forces the first build even if the row happens to match the initial empty
        // name and green tint.
        if (!m_symbol || m_symbolName != row.symbol || m_tint != row.tint) {
            // Deleting the old label also takes it out of the row's layout; on the first render it
            // is null and this does nothing.
            delete m_symbol;
            m_symbolName = row.symbol;
            m_tint = row.tint;
            m_symbol = makeSymbolLabel(QString::fromStdString(row.symbol), row.tint, 13, this);
            m_symbol->setFixedWidth(16);
            m_symbol->setAlignment(Qt::AlignCenter);
            m_symbol->setProperty("tint", static_cast<int>(row.tint));
            // Level with the first line of the title.
            m_symbol->setContentsMargins(0, 2, 0, 0);
            // Index 0 puts the symbol back in front of the title, which has been in the row since
            // construction.
            m_row->insertWidget(0, m_symbol, 0, Qt::AlignTop);
        }
        setTextIfChanged(m_title, qText(row.title));
        setTextIfChanged(m_detail, qText(row.detail));
        // A hidden label takes no space in the layout, so an item without detail is only as tall
        // as its title.
        m_detail->setVisible(!row.detail.empty());
    }

private:
    QHBoxLayout* m_row;
    QLabel* m_symbol = nullptr;
    std::string m_symbolName;
    Tint m_tint = Tint::green;
    QLabel* m_title;
    QLabel* m_detail;
};

// One shutdown: its category badge, the summary (two lines at most) and the date, never cut.
class ShutdownEventView final : public QWidget
{
public:
    explicit ShutdownEventView(QWidget* parent)
        : QWidget(parent)
        , m_badge(makeBadge("shutdownCategory", 2, this))
        , m_summary(makePlainLabel("shutdownSummary", this))
        , m_date(makePlainLabel("shutdownDate", this))
    {
        setObjectName("shutdownEvent");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(m_badge, 0, Qt::AlignTop);
        styleText(m_summary, theme::TextStyle::caption, Tint::primary);
        m_summary->setWordWrap(true);
        // Measured after the caption style is set, because the limit depends on that font: a line
        // spacing of 15 gives 31 pixels, two lines and one pixel to spare.
        m_summary->setMaximumHeight(2 * m_summary->fontMetrics().lineSpacing() + 1);
        m_summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(m_summary, 1, Qt::AlignTop);
        row->addSpacing(6);
        styleText(m_date, theme::TextStyle::caption2, Tint::secondary);
        // The fixed width policy holds the date at its size hint, so a narrow card takes the space
        // from the summary, the part that stretches.
        m_date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(m_date, 0, Qt::AlignTop);
    }

    void render(const ShutdownEventRow& event)
    {
        m_badge->setText(qText(event.badge));
        tintBadge(m_badge, event.badgeTint);
        // The category text and so the badge's width may have changed; this makes the layout ask
        // for its size again.
        m_badge->updateGeometry();
        setTextIfChanged(m_summary, qText(event.summary));
        setTextIfChanged(m_date, shutdownDateText(event.date, QLocale()));
    }

private:
    CapsuleButton* m_badge;
    QLabel* m_summary;
    QLabel* m_date;
};

// Gives the moment in the system's local time zone, while the order and the words come from the
// given locale, so a test can pass a fixed one.
QString shutdownDateText(WallTime date, const QLocale& locale)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    // The long form without its weekday and with the month abbreviated ("MMMM d, yyyy" → "MMM d,
    // yyyy"): Qt has no medium date format of its own.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // For US English "dddd, MMMM d, yyyy" first becomes "MMMM d, yyyy", then "MMM d, yyyy". The
    // optional comma or dot and the spaces after the weekday go with it. Where a locale puts the
    // weekday last, the space before it is left over, and the trim below removes that.
    format.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(local.date(), format.trimmed()) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

// The order of the steps matters: the surface is chosen first, because it is the parent of the
// widgets made after it, and the render at the end touches the badge, button, message and spinner,
// so these must all exist by then.
DiagnosticsCard::DiagnosticsCard(bool embedded, QWidget* parent)
    : QWidget(parent)
    , m_embedded(embedded)
    , m_warningBadge(nullptr)
    , m_items(new QVBoxLayout, [this](const std::string&) { return new DiagnosticsItemView(this); })
    , m_events(new QVBoxLayout, [this](const std::string&) { return new ShutdownEventView(this); })
{
    setObjectName("diagnosticsCard");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* surface = this;
    QBoxLayout* column = nullptr;
    // Embedded, the content sits directly in this widget without margins, as the host pads it;
    // otherwise it goes into the content layout of a card background. The rest of the constructor
    // is the same for both.
    if (embedded) {
        column = new QVBoxLayout;
        outer->addLayout(column);
    } else {
        auto* card = new CardBackground(12, this);
        card->setObjectName("diagnosticsCardBackground");
        outer->addWidget(card);
        surface = card;
        column = card->contentLayout();
    }
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(makeSymbolLabel("waveform.path.ecg", Tint::primary, 15, surface));
    header->addWidget(makeStyledLabel("diagnosticsTitle", diagnosticsText::title, theme::TextStyle::headline,
                                      Tint::primary, surface, QFont::DemiBold));
    header->addStretch();
    m_warningBadge = makeBadge("warningBadge", 2.5, surface);
    header->addWidget(m_warningBadge);
    column->addLayout(header);

    m_items.layout()->setSpacing(7);
    column->addLayout(m_items.layout());
    column->addWidget(makeDivider(surface));

    auto* shutdown = new QVBoxLayout;
    shutdown->setSpacing(6);
    auto* shutdownHeader = new QHBoxLayout;
    shutdownHeader->addWidget(makeStyledLabel("shutdownTitle", diagnosticsText::shutdownTitle,
                                              theme::TextStyle::callout, Tint::primary, surface, QFont::DemiBold));
    shutdownHeader->addStretch();
    m_shutdownButton = new QPushButton(surface);
    m_shutdownButton->setObjectName("shutdownButton");
    m_shutdownButton->setFont(theme::font(theme::TextStyle::caption));
    connect(m_shutdownButton, &QPushButton::clicked, this, &DiagnosticsCard::refreshRequested);
    shutdownHeader->addWidget(m_shutdownButton);
    shutdown->addLayout(shutdownHeader);

    m_messageRow = new QWidget(surface);
    auto* messageRow = new QHBoxLayout(m_messageRow);
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->setSpacing(6);
    // The spinner lives inside the message row, so it disappears with the row as soon as there are
    // events to list.
    m_spinner = new BusySpinner(m_messageRow);
    messageRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_message = makePlainLabel("shutdownMessage", m_messageRow);
    styleText(m_message, theme::TextStyle::caption, Tint::secondary);
    m_message->setWordWrap(true);
    messageRow->addWidget(m_message, 1);
    shutdown->addWidget(m_messageRow);
    m_events.layout()->setSpacing(5);
    shutdown->addLayout(m_events.layout());
    column->addLayout(shutdown);
    column->addStretch();
    // Puts the empty model on screen, so the parts agree with each other before the first real one
    // arrives: no rows, no spinner, and the message row shown but blank.
    render({});
}

void DiagnosticsCard::render(const DiagnosticsModel& model)
{
    // The stored model is empty until the constructor's render, so that first call always gets
    // through, even with a default model. Later calls compare every field, and an unchanged model
    // causes no layout work and no contentChanged.
    if (m_model == model)
        return;
    m_model = model;
    m_warningBadge->setText(qText(model.warningBadge));
    tintBadge(m_warningBadge, model.warningTint);
    m_warningBadge->updateGeometry();
    m_items.sync(
        model.items, [](const DiagnosticsItemRow& row) { return row.id; },
        [](DiagnosticsItemView& view, const DiagnosticsItemRow& row) { view.render(row); });

    m_shutdownButton->setText(qText(model.shutdownButton));
    m_shutdownButton->setEnabled(model.shutdownButtonEnabled);
    // The message and the event list exclude each other: one event is enough to hide the row,
    // whatever text the model carries.
    m_messageRow->setVisible(model.events.empty());
    m_spinner->setVisible(model.loading);
    setTextIfChanged(m_message, qText(model.shutdownMessage));
    m_events.sync(
        model.events, [](const ShutdownEventRow& row) { return row.id; },
        [](ShutdownEventView& view, const ShutdownEventRow& row) { view.render(row); });
    // Comes last, after both lists are synced, so that a host measuring the card in its slot sees
    // the new rows.
    emit contentChanged();
}

} // namespace tavelin
