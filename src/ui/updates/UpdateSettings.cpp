#include "ui/updates/UpdateSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/UpdateController.h"
#include "ui/common/CardBackground.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int paneMargin = 20;
constexpr int rowPadding = 10;

// One row of a grouped form: a label at the leading edge and its control at the trailing one, or
// a control alone at the leading edge.
QWidget* formRow(const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowPadding + 2, rowPadding, rowPadding + 2, rowPadding);
    if (title.isEmpty()) {
        layout->addWidget(control, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addStretch(1);
        return row;
    }
    auto* label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(control);
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

} // namespace

UpdateSettings::UpdateSettings(UpdateController& updates, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
{
    setObjectName("updateSettings");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(paneMargin, paneMargin, paneMargin, paneMargin);
    outer->setSpacing(8);

    auto* group = new CardBackground(0, this);
    group->setObjectName("updateSettingsGroup");
    group->contentLayout()->setSpacing(0);
    m_automatic = new QCheckBox(group);
    m_automatic->setObjectName("automaticUpdateChecks");
    m_automatic->setAccessibleName("Check for updates automatically");
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool on) { m_updates.setAutomaticChecks(on); });
    m_check = new QPushButton("Check for Updates…", group);
    m_check->setObjectName("checkForUpdates");
    connect(m_check, &QPushButton::clicked, this, [this] { m_updates.checkForUpdates(); });
    group->contentLayout()->addWidget(formRow("Check for updates automatically", m_automatic, group));
    // Inset like a grouped form's row separators.
    auto* separator = new QHBoxLayout;
    separator->setContentsMargins(rowPadding + 2, 0, 0, 0);
    separator->addWidget(makeDivider(group));
    group->contentLayout()->addLayout(separator);
    group->contentLayout()->addWidget(formRow({}, m_check, group));
    outer->addWidget(group);

    m_note = makePlainLabel("updateNote", this);
    m_note->setWordWrap(true);
    m_note->setContentsMargins(rowPadding + 2, 0, rowPadding + 2, 0);
    styleText(m_note, theme::TextStyle::callout, Tint::secondary);
    outer->addWidget(m_note);
    outer->addStretch(1);

    m_observation = m_updates.observe([this] { refresh(); });
    refresh();
}

UpdateSettings::~UpdateSettings() = default;

void UpdateSettings::refresh()
{
    m_automatic->setChecked(m_updates.automaticChecks());
    m_automatic->setEnabled(m_updates.available());
    m_check->setEnabled(m_updates.canCheck());
    setTextIfChanged(m_note, qText(m_updates.note()));
}

} // namespace tavelin
