#include "ui/updates/UpdateSettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/UpdateController.h"

namespace tavelin {

UpdateSettings::UpdateSettings(UpdateController& updates, QWidget* parent)
    : QWidget(parent)
    , m_updates(updates)
{
    setObjectName("updateSettings");
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* form = new QVBoxLayout(group);
    m_automatic = new QCheckBox("Check for updates automatically", group);
    m_automatic->setObjectName("automaticUpdateChecks");
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool on) { m_updates.setAutomaticChecks(on); });
    m_check = new QPushButton("Check for Updates…", group);
    m_check->setObjectName("checkForUpdates");
    connect(m_check, &QPushButton::clicked, this, [this] { m_updates.checkForUpdates(); });
    m_note = new QLabel(group);
    m_note->setObjectName("updateNote");
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    form->addWidget(m_automatic);
    form->addWidget(m_check, 0, Qt::AlignLeft);
    form->addWidget(m_note);
    outer->addWidget(group);
    outer->addStretch(1);

    m_updates.setOnChange([this] { refresh(); });
    refresh();
}

UpdateSettings::~UpdateSettings()
{
    m_updates.setOnChange(nullptr);
}

void UpdateSettings::refresh()
{
    m_automatic->setChecked(m_updates.automaticChecks());
    m_automatic->setEnabled(m_updates.available());
    m_check->setEnabled(m_updates.canCheck());
    const QString note = QString::fromUtf8(m_updates.note().data(), static_cast<qsizetype>(m_updates.note().size()));
    if (m_note->text() != note)
        m_note->setText(note);
}

} // namespace tavelin
