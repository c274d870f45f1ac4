/*
 * Lays out the dashboard as one scrolling column and redraws its parts from models. The
 * constructor builds every notice card once, and renderFans and renderSystemHeader afterwards
 * change texts, looks and visibility. Fan cards are the exception: they are made as fan ids
 * arrive, and each is announced through fanCardCreated so that it can be bound. The pane carries
 * out no control action itself; it passes the users' choices on as signals and opens details
 * through a function set from outside.
 */
#include "ui/dashboard/DashboardPane.h"

#include "ui/common/CapsuleButton.h"
#include "ui/common/CardBackground.h"
#include "ui/common/ElidedLabel.h"
#include "ui/dashboard/OverviewGrid.h"
#include "ui/dashboard/QuickModePicker.h"
#include "ui/common/SafeModeNotice.h"
#include "ui/common/ThermalGuardNotice.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavelin {

namespace {

QLabel* sectionTitle(const char* objectName, const char* text, QWidget* parent)
{
    return makeStyledLabel(objectName, text, theme::TextStyle::title3, Tint::primary, parent, QFont::DemiBold);
}

// Makes the card the content's parent, so content may be created without one and is then owned by
// the card.
CardBackground* wrapInCard(QWidget* content, const char* objectName, QWidget* parent)
{
    auto* card = new CardBackground(12, parent);
    card->setObjectName(objectName);
    content->setParent(card);
    card->contentLayout()->addWidget(content);
    return card;
}

QWidget* noFansContent(QWidget* parent)
{
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(6);
    auto* symbol = makeSymbolLabel("fan.slash", Tint::secondary, 32, content);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(sectionTitle("noFansTitle", dashboardText::noFansTitle, content), 0, Qt::AlignHCenter);
    auto* message = makeStyledLabel("noFansMessage", dashboardText::noFansMessage, theme::TextStyle::callout,
                                    Tint::secondary, content);
    column->addWidget(message, 0, Qt::AlignHCenter);
    return content;
}

} // namespace

// Members are initialised in declaration order, so m_column has to be declared ahead of the
// widgets that take it as parent. The thermal guard notice and the unsupported text start without
// a parent and get one when their cards are built below.
DashboardPane::DashboardPane(QWidget* parent)
    : QScrollArea(parent)
    , m_column(new QWidget)
    , m_subtitle(new ElidedLabel(m_column))
    , m_picker(new QuickModePicker(m_column))
    , m_thermalGuard(new ThermalGuardNotice)
    , m_unsupportedText(makePlainLabel("unsupportedExplanation", nullptr))
    , m_fanCards(new QVBoxLayout, [this](const FanId& fan) {
        auto* card = new FanCard(fan, m_column);
        // A directly connected slot runs inside this emit, so the card is already bound when the
        // factory returns it. A listener that connects later misses the cards made before.
        emit fanCardCreated(card);
        return card;
    })
    , m_lowPowerBadge(new CapsuleButton(m_column))
    , m_thermalPill(new CapsuleButton(m_column))
{
    setObjectName("dashboardPane");
    // The column follows the viewport's width, which is why no horizontal scroll bar is needed.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A permanent bar keeps the column's width steady when cards appear or vanish and the content
    // starts or stops overflowing.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column->setObjectName("dashboardColumn");
    auto* blocks = new QVBoxLayout(m_column);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(14);

    // Fans section.
    auto* fanCards = m_fanCards.layout();
    fanCards->setSpacing(10);
    auto* fans = new QVBoxLayout;
    fans->setSpacing(10);
    auto* fansHeader = new QHBoxLayout;
    fansHeader->setSpacing(8);
    fansHeader->addWidget(sectionTitle("fansTitle", dashboardText::fansTitle, m_column));
    m_subtitle->setObjectName("fansSubtitle");
    styleText(m_subtitle, theme::TextStyle::callout, Tint::secondary);
    // The stretch gives the subtitle the spare width and so holds the picker at the right edge.
    fansHeader->addWidget(m_subtitle, 1);
    fansHeader->addSpacing(8);
    fansHeader->addWidget(m_picker);
    fans->addLayout(fansHeader);

    auto* safeMode = new SafeModeNotice;
    m_safeModeCard = wrapInCard(safeMode, "safeModeCard", m_column);
    // The notice's two requests are only forwarded; whoever binds the pane decides what they do.
    connect(safeMode, &SafeModeNotice::sendCrashReportRequested, this, &DashboardPane::sendCrashReportRequested);
    connect(safeMode, &SafeModeNotice::restoreSavedProfileRequested, this,
            &DashboardPane::restoreSavedProfileRequested);
    // The notices go in ahead of the fan cards, so they appear above them. A box layout gives a
    // hidden widget neither room nor spacing, so an unused notice leaves no gap.
    fans->addWidget(m_safeModeCard);
    m_thermalGuardCard = wrapInCard(m_thermalGuard, "thermalGuardCard", m_column);
    fans->addWidget(m_thermalGuardCard);
    m_noFansCard = wrapInCard(noFansContent(nullptr), "noFansCard", m_column);
    fans->addWidget(m_noFansCard);

    auto* unsupported = new QWidget;
    auto* unsupportedRow = new QHBoxLayout(unsupported);
    unsupportedRow->setContentsMargins(0, 0, 0, 0);
    unsupportedRow->setSpacing(8);
    unsupportedRow->addWidget(
        makeSymbolLabel("exclamationmark.shield", Tint::secondary, 16, unsupported), 0,
        Qt::AlignTop);
    m_unsupportedText->setParent(unsupported);
    m_unsupportedText->setWordWrap(true);
    styleText(m_unsupportedText, theme::TextStyle::body, Tint::secondary);
    unsupportedRow->addWidget(m_unsupportedText, 1);
    m_unsupportedCard = wrapInCard(unsupported, "unsupportedCard", m_column);
    fans->addWidget(m_unsupportedCard);

    // The list's own layout is nested here, so cards added later land below the notices without
    // the rest of the section being touched.
    fans->addLayout(fanCards);
    blocks->addLayout(fans);

    // System section.
    auto* system = new QVBoxLayout;
    system->setSpacing(10);
    auto* systemHeader = new QHBoxLayout;
    systemHeader->setSpacing(8);
    systemHeader->addWidget(sectionTitle("systemTitle", dashboardText::systemTitle, m_column));
    systemHeader->addStretch();
    m_lowPowerBadge->setObjectName("lowPowerBadge");
    m_lowPowerBadge->setText(dashboardText::lowPower);
    // The badge is a button only for its looks: nothing is connected to it, so it stays out of the
    // tab order.
    m_lowPowerBadge->setFocusPolicy(Qt::NoFocus);
    CapsuleButton::Look badge;
    badge.tint = Tint::orange;
    badge.textTint = Tint::orange;
    badge.fillOpacity = 0.14;
    badge.leadingSymbol = "leaf.fill";
    badge.textStyle = theme::TextStyle::caption2;
    badge.weight = QFont::DemiBold;
    badge.horizontalPadding = 7;
    badge.verticalPadding = 2.5;
    m_lowPowerBadge->setLook(badge);
    systemHeader->addWidget(m_lowPowerBadge);
    m_thermalPill->setObjectName("thermalStatusPill");
    m_thermalPill->setToolTip(dashboardText::thermalPillHelp);
    m_thermalPill->setAccessibleName(dashboardText::thermalPillHelp);
    m_thermalPill->setCursor(Qt::PointingHandCursor);
    connect(m_thermalPill, &CapsuleButton::clicked, this, &DashboardPane::showThermalDetail);
    systemHeader->addWidget(m_thermalPill);
    system->addLayout(systemHeader);
    m_overviewGrid = new OverviewGrid(m_column);
    // A tile without a kind has no detail, and until an opener is set a click does nothing. The
    // tile itself is the anchor for what opens.
    connect(m_overviewGrid, &OverviewGrid::detailRequested, this, [this](const TileSpec& spec) {
        if (spec.kind && m_openDetail)
            m_openDetail({*spec.kind, spec.title, spec.symbol, spec.tint}, m_overviewGrid->tile(spec.id));
    });
    system->addWidget(m_overviewGrid);
    blocks->addLayout(system);

    m_historyCard = new HistoryCard(m_column);
    blocks->addWidget(m_historyCard);
    m_topProcessesCard = new TopProcessesCard(m_column);
    blocks->addWidget(m_topProcessesCard);
    // Takes up leftover height, so the blocks stay at the top of a tall window.
    blocks->addStretch();
    // Hands the column to the scroll area, which owns it from here on. QScrollArea needs the
    // widget's layout to be in place before this call.
    setWidget(m_column);

    connect(m_picker, &QuickModePicker::chosen, this, &DashboardPane::quickModeChosen);
    renderFans(FansSectionModel {});
    renderSystemHeader(SystemHeaderModel {});
}

void DashboardPane::renderFans(const FansSectionModel& model)
{
    // An equal model ends here. Speeds are not part of this model, so a change in them does not
    // pass through here; the cards observe their own input.
    if (m_fans == model)
        return;
    m_fans = model;
    m_subtitle->setText(QString::fromStdString(model.fansSubtitle));
    m_picker->render(model.quickModePicker);
    m_safeModeCard->setVisible(model.showsSafeModeNotice);
    m_thermalGuardCard->setVisible(model.thermalGuardNotice.has_value());
    // The notice is rendered only when it has content; when hidden it keeps its last text. The
    // explanation below works the same way.
    if (model.thermalGuardNotice)
        m_thermalGuard->render(*model.thermalGuardNotice);
    m_noFansCard->setVisible(model.showsNoFansPlaceholder);
    m_unsupportedCard->setVisible(model.unsupportedExplanation.has_value());
    if (model.unsupportedExplanation)
        setTextIfChanged(m_unsupportedText, QString::fromStdString(*model.unsupportedExplanation));
    // New ids go through the factory given to m_fanCards, so fanCardCreated can be emitted from
    // within this call.
    m_fanCards.sync(model.fanIDs);
}

void DashboardPane::renderSystemHeader(const SystemHeaderModel& model)
{
    // The flag lets the first call through. Without it, a first model equal to the stored initial
    // one would be skipped, leaving the badge's visibility and the pill's look unset.
    if (m_systemHeaderRendered && model == m_systemHeader)
        return;
    m_systemHeaderRendered = true;
    m_systemHeader = model;
    m_lowPowerBadge->setVisible(model.showsLowPowerBadge);
    m_thermalPill->setText(QString::fromStdString(model.thermalPill.text));
    CapsuleButton::Look pill;
    // Only the tint and the fill opacity vary with the state. The text keeps the primary tint, so
    // the colour shows in the dot, fill and border rather than the wording.
    pill.tint = model.thermalPill.tint;
    pill.textTint = Tint::primary;
    pill.fillOpacity = model.thermalPill.fillOpacity;
    pill.borderOpacity = 0.28;
    pill.leadingDot = true;
    pill.trailingSymbol = "chevron.right";
    m_thermalPill->setLook(pill);
    // The text may have changed length, so the header row is told to ask for the pill's size
    // again.
    m_thermalPill->updateGeometry();
}

void DashboardPane::showThermalDetail()
{
    // A second click while the detail is still held opens nothing more, and neither does a click
    // before an opener is set.
    if (m_thermalDetail || !m_openDetail)
        return;
    TileKind thermal;
    thermal.value = TileKind::Case::thermal;
    // The tint is the one last rendered on the pill, so both match at the moment of opening.
    // Unlike the tiles' details, the result is kept, for the check above.
    m_thermalDetail = m_openDetail({thermal, "Thermal Pressure", "thermometer.variable", m_systemHeader.thermalPill.tint},
                                   m_thermalPill);
}

} // namespace tavelin
