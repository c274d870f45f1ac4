#include "ui/popover/ActivationBanner.h"

#include "ui/common/ElidedLabel.h"
#include "ui/presets/PresetChip.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tavelin {

namespace {

constexpr int iconSize = 13;

QString shortTime(WallTime time)
{
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), QLocale::ShortFormat);
}

} // namespace

BannerRow::BannerRow(const char* objectName, QWidget* parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new ElidedLabel(this))
    , m_trailing(makePlainLabel("bannerTrailing", this))
    , m_action(new QToolButton(this))
{
    setObjectName(objectName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    m_icon->setObjectName("bannerIcon");
    m_icon->setFixedSize(iconSize, iconSize);
    row->addWidget(m_icon);
    m_title->setObjectName("bannerTitle");
    row->addWidget(m_title, 0);
    styleText(m_trailing, theme::TextStyle::caption, Tint::secondary);
    row->addWidget(m_trailing);
    row->addStretch(1);
    row->addSpacing(4);
    m_action->setObjectName("bannerAction");
    m_action->setAutoRaise(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_action->setFont(theme::font(theme::TextStyle::caption, QFont::DemiBold));
    followPalette(m_action, [](QWidget& target, const QPalette& inherited) {
        QPalette colours = target.palette();
        colours.setColor(QPalette::ButtonText, theme::tintColor(Tint::accent, inherited));
        target.setPalette(colours);
    });
    row->addWidget(m_action);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followPalette(m_icon, [this](QWidget&, const QPalette& inherited) { drawIcon(inherited); });
}

void BannerRow::display(const std::string& symbol,
                        Tint iconTint,
                        Tint fill,
                        Tint textTint,
                        const QString& title,
                        const QString& trailing,
                        const QString& action)
{
    m_symbol = QString::fromStdString(symbol);
    m_iconTint = iconTint;
    m_fill = fill;
    m_title->setText(title);
    styleText(m_title, theme::TextStyle::caption, textTint, QFont::Medium);
    m_trailing->setVisible(!trailing.isEmpty());
    setTextIfChanged(m_trailing, trailing);
    m_action->setVisible(!action.isEmpty());
    m_action->setText(action);
    drawIcon(palette());
    update();
    setVisible(true);
}

void BannerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(shape, theme::tintColor(m_fill, palette(), 0.12));
}

void BannerRow::drawIcon(const QPalette& colours)
{
    if (!m_symbol.isEmpty())
        m_icon->setPixmap(
            symbolPixmap(m_symbol, theme::tintColor(m_iconTint, colours), iconSize, m_icon->devicePixelRatioF()));
    m_icon->setProperty("symbol", m_symbol);
}

ActivationBanner::ActivationBanner(QWidget* parent)
    : QWidget(parent)
    , m_status(new BannerRow("bannerStatusRow", this))
    , m_paused(new BannerRow("bannerPausedRow", this))
    , m_resumeMenu(new QMenu(this))
{
    setObjectName("activationBanner");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_status);
    column->addWidget(m_paused);
    m_status->hide();
    m_paused->hide();
    connect(m_status->action(), &QToolButton::clicked, this, [this] {
        if (!m_model.status)
            return;
        if (m_model.status->kind == ActivationStatusRow::Kind::temporaryOverride)
            emit endOverrideRequested();
        else if (m_model.status->ruleID)
            emit pauseRequested(*m_model.status->ruleID);
    });
    m_resumeMenu->setObjectName("resumeMenu");
    connect(m_paused->action(), &QToolButton::clicked, this, [this] {
        if (m_model.paused && !m_model.paused->asMenu && !m_model.paused->items.empty())
            emit resumeRequested(m_model.paused->items.front().ruleID);
    });
}

void ActivationBanner::render(const ActivationStatus& status)
{
    if (m_rendered && status == m_model)
        return;
    const bool pausedChanged = !m_rendered || status.paused != m_model.paused;
    m_rendered = true;
    m_model = status;

    if (const auto& row = status.status) {
        const QString trailing = qText(row->trailing) + (row->endsAt ? shortTime(*row->endsAt) : QString());
        m_status->display(row->symbol, row->iconTint, row->tint, row->textTint, qText(row->title), trailing,
                          qText(row->actionText));
        m_status->action()->setToolTip(qText(row->actionHelp).toHtmlEscaped());
        m_status->action()->setAccessibleName(qText(row->actionAccessibleName));
    } else {
        m_status->hide();
    }

    if (const auto& paused = status.paused) {
        m_paused->display(activationText::pausedSymbol, Tint::orange, Tint::orange, Tint::primary,
                          qText(paused->label), QString(), activationText::resume);
        m_paused->action()->setToolTip(qText(paused->help).toHtmlEscaped());
        m_paused->action()->setAccessibleName(qText(paused->accessibleName));
    } else {
        m_paused->hide();
    }
    if (pausedChanged)
        rebuildResumeMenu();
}

void ActivationBanner::rebuildResumeMenu()
{
    QMenu* menu = m_resumeMenu;
    menu->clear();
    // A single paused schedule resumes with a click; only several open the menu.
    const bool asMenu = m_model.paused && m_model.paused->asMenu;
    m_paused->action()->setMenu(asMenu ? menu : nullptr);
    m_paused->action()->setPopupMode(QToolButton::InstantPopup);
    if (!asMenu)
        return;
    for (const ResumeItem& item : m_model.paused->items) {
        if (!item.ruleID)
            menu->addSeparator();
        const auto ruleID = item.ruleID;
        connect(menu->addAction(menuText(item.title)), &QAction::triggered, this,
                [this, ruleID] { emit resumeRequested(ruleID); });
    }
}

} // namespace tavelin
