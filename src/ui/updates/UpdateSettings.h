#pragma once

#include <QWidget>

#include "ui/common/FormBinding.h"
#include "ui/updates/UpdateSettingsModel.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavelin {

class UpdateController;

// The settings window's "Updates" pane: automatic checks, Check for Updates… and a note. It draws
// an UpdateSettingsModel and emits the user's choices; bindUpdateSettings() joins it to the update
// controller.
class UpdateSettings : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateSettings(QWidget* parent = nullptr);

    void render(const UpdateSettingsModel& model);

signals:
    void automaticChecksChosen(bool enabled);
    void checkRequested();

private:
    QCheckBox* m_automatic = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_note = nullptr;
    FormBinding<UpdateSettingsModel> m_form;
};

// Renders the controller's state into the pane after every change, and sends the pane's choices to
// it, for as long as the pane lives. The controller outlives the pane.
void bindUpdateSettings(UpdateSettings& pane, UpdateController& updates);

} // namespace tavelin
