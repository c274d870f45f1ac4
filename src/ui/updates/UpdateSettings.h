#pragma once

#include <QWidget>

#include "app/shell/SoftwareUpdater.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavelin {

class UpdateController;

// The settings window's "Updates" pane: automatic checks, Check for Updates… and a note, all
// following the update controller (which outlives the pane).
class UpdateSettings : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateSettings(UpdateController& updates, QWidget* parent = nullptr);
    ~UpdateSettings() override;

private:
    void refresh();

    UpdateController& m_updates;
    QCheckBox* m_automatic = nullptr;
    QPushButton* m_check = nullptr;
    QLabel* m_note = nullptr;
    UpdaterSubscription m_observation;
};

} // namespace tavelin
