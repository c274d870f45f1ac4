/*
 * Shows an ActivationStatus as two rows, the status row above the paused row, and turns clicks on
 * their buttons into signals. render keeps the status it drew in m_model, and the button handlers
 * read that copy when clicked, so they are connected once, in the constructor. The resume menu is
 * filled from the same copy, which is why render stores the status before it rebuilds the menu.
 */
#include "ui/popover/ActivationBanner.h"

#include <chrono>

#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/common/ActivationRow.h"
#include "ui/presets/PresetChip.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

QString shortTime(WallTime time)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds).time(), QLocale::ShortFormat);
}

} // namespace

ActivationBanner::ActivationBanner(QWidget* parent)
    : QWidget(parent)
    , m_status(new ActivationRow(ActivationRow::Shape::banner, "bannerStatusRow", this))
    , m_paused(new ActivationRow(ActivationRow::Shape::banner, "bannerPausedRow", this))
    , m_resumeMenu(new QMenu(this))
{
    setObjectName("activationBanner");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_status);
    column->addWidget(m_paused);
    // Nothing shows until the first render decides which rows have content.
    m_status->hide();
    m_paused->hide();
    connect(m_status->action(), &QToolButton::clicked, this, [this] {
        if (!m_model.status)
            return;
        // An override comes first: its button ends it even if the row also carries a rule. A row
        // with neither an override nor a rule ignores the click.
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
    // m_rendered is needed because a first status equal to the default m_model would otherwise be
    // skipped.
    if (m_rendered && status == m_model)
        return;
    // Compared before m_model is overwritten. A change in the status row alone then leaves the
    // resume menu, which may be open, untouched.
    const bool pausedChanged = !m_rendered || status.paused != m_model.paused;
    m_rendered = true;
    m_model = status;

    if (const auto& row = status.status) {
        // The end time follows the trailing text directly, so any space between them has to be in
        // that text.
        const QString trailing = qText(row->trailing) + (row->endsAt ? shortTime(*row->endsAt) : QString());
        m_status->display(row->symbol, row->iconTint, row->tint, false, row->textTint, qText(row->title), trailing);
        m_status->setActionText(qText(row->actionText));
        // Qt draws a tooltip that looks like HTML as rich text; escaping keeps a "<" in the help
        // as a plain character.
        m_status->action()->setToolTip(qText(row->actionHelp).toHtmlEscaped());
        m_status->action()->setAccessibleName(qText(row->actionAccessibleName));
    } else {
        m_status->hide();
    }

    if (const auto& paused = status.paused) {
        m_paused->display(activationText::pausedSymbol, Tint::orange, Tint::orange, false, Tint::primary,
                          qText(paused->label), QString());
        m_paused->setActionText(activationText::resume);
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
    // Taking the menu off lets a click reach the clicked handler again; with a menu set,
    // InstantPopup opens it on press.
    m_paused->action()->setMenu(asMenu ? menu : nullptr);
    m_paused->action()->setPopupMode(QToolButton::InstantPopup);
    if (!asMenu)
        return;
    for (const ResumeItem& item : m_model.paused->items) {
        if (!item.ruleID)
            menu->addSeparator();
        // Copied so that the action does not depend on an item in m_model, which a later render
        // replaces.
        const auto ruleID = item.ruleID;
        connect(menu->addAction(menuText(item.title)), &QAction::triggered, this,
                [this, ruleID] { emit resumeRequested(ruleID); });
    }
}

} // namespace tavelin
