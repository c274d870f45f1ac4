/*
 * Lays out the updates pane and joins it to the update controller. State flows one way: the
 * controller reports a change, a fresh model is built from it and render() puts that into the
 * widgets. The user's choices flow back as signals, which bindUpdateSettings() turns into
 * controller calls. The pane itself never touches the controller, so it can be drawn from any
 * model.
 */
#include "ui/updates/UpdateSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/UpdateController.h"
#include "ui/common/CardBackground.h"
#include "ui/common/CheckBox.h"
#include "ui/common/FormRow.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int paneMargin = 20;

// Keeps the pane's subscription to the update controller for the pane's lifetime.
class UpdatesObservation final : public QObject
{
public:
    // Being a child of the pane, this object is deleted with it, and the subscription it holds
    // goes at the same time.
    UpdatesObservation(QObject* pane, UpdaterSubscription subscription)
        : QObject(pane)
        , m_subscription(std::move(subscription))
    {
    }

private:
    UpdaterSubscription m_subscription;
};

} // namespace

UpdateSettings::UpdateSettings(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("updateSettings");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(paneMargin, paneMargin, paneMargin, paneMargin);
    outer->setSpacing(8);

    auto* group = new CardBackground(0, this);
    group->setObjectName("updateSettingsGroup");
    group->contentLayout()->setSpacing(0);
    m_automatic = new CheckBox(group);
    m_automatic->setObjectName("automaticUpdateChecks");
    m_automatic->setAccessibleName("Check for updates automatically");
    // One binding covers both directions: the first function reads the box's state from a model,
    // the second passes the user's choice on as a signal.
    m_form.checkBox(
        m_automatic, [](const UpdateSettingsModel& m) { return m.automaticChecks; },
        [this](bool on) { emit automaticChecksChosen(on); });
    m_check = new QPushButton("Check for Updates…", group);
    m_check->setObjectName("checkForUpdates");
    // Signal to signal: a click is passed on without changing anything in the pane.
    connect(m_check, &QPushButton::clicked, this, &UpdateSettings::checkRequested);
    group->contentLayout()->addWidget(formRow("Check for updates automatically", m_automatic, group));
    group->contentLayout()->addWidget(formRowDivider(group));
    // The empty label keeps the button in the same row layout as the check box.
    group->contentLayout()->addWidget(formRow({}, m_check, group));
    outer->addWidget(group);

    m_note = makePlainLabel("updateNote", this);
    m_note->setWordWrap(true);
    m_note->setContentsMargins(formRowPadding + 2, 0, formRowPadding + 2, 0);
    styleText(m_note, theme::TextStyle::callout, Tint::secondary);
    outer->addWidget(m_note);
    outer->addStretch(1);
}

// Needs no earlier state, so it may be called with any model at any time.
void UpdateSettings::render(const UpdateSettingsModel& model)
{
    m_form.render(model);
    m_automatic->setEnabled(model.automaticEnabled);
    m_check->setEnabled(model.checkEnabled);
    setTextIfChanged(m_note, qText(model.note));
}

void bindUpdateSettings(UpdateSettings& pane, UpdateController& updates)
{
    // Nothing keeps this pointer because the pane owns the object. The callback builds a new model
    // on each change instead of holding an old one.
    new UpdatesObservation(&pane, updates.observe([&pane, &updates] { pane.render(updateSettingsModel(updates)); }));
    // Fills the pane at once, without waiting for the first change.
    pane.render(updateSettingsModel(updates));
    // The pane is also the context object, so both connections end when it is destroyed.
    QObject::connect(&pane, &UpdateSettings::automaticChecksChosen, &pane,
                     [&updates](bool on) { updates.setAutomaticChecks(on); });
    QObject::connect(&pane, &UpdateSettings::checkRequested, &pane, [&updates] { updates.checkForUpdates(); });
}

} // namespace tavelin
