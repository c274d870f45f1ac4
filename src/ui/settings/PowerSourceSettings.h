#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "ui/common/FormBinding.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/settings/AppTriggerRow.h"
#include "ui/settings/AutomationSettingsModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStringListModel;
class QVBoxLayout;

namespace tavelin {

class ControllerBridge;
struct DialogSeams;
class FormSection;
class LabelledStepper;

// The settings window's "Automation" pane: power-source switching, the low-battery fallback and
// the app trigger rules. It draws a PowerSourceModel and an AppTriggersModel and hands the user's
// edits to its actions; bindPowerSourceSettings() joins it to the controller. Rule rows are kept
// by rule id.
class PowerSourceSettings final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(bool)> enabled;
        std::function<void(int pickerIndex)> acPreset;
        std::function<void(int pickerIndex)> batteryPreset;
        std::function<void(bool fromAC)> copy;
        std::function<void(bool)> lowBattery;
        std::function<void(int)> threshold;
        std::function<void(int pickerIndex)> lowBatteryPreset;
        std::function<void()> addRule;
        AppTriggerRow::Actions rule;
    };

    explicit PowerSourceSettings(QWidget* parent = nullptr);
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void renderPowerSource(const PowerSourceModel& model);
    void renderAppTriggers(const AppTriggersModel& model);
    AppTriggerRow* ruleRow(const Uuid& id) const { return m_rows.find(id); }

private:
    Actions m_actions;
    QCheckBox* m_enabled;
    QComboBox* m_ac;
    QComboBox* m_battery;
    QPushButton* m_copyToBattery;
    QPushButton* m_copyToAdapter;
    FormSection* m_lowSection;
    QCheckBox* m_lowBattery;
    QWidget* m_thresholdRow;
    LabelledStepper* m_threshold;
    QWidget* m_lowPresetRow;
    QComboBox* m_lowPreset;
    FormSection* m_triggers;
    QLabel* m_emptyRules;
    QPushButton* m_addRule;
    QStringListModel* m_presetTitles;
    KeyedWidgets<Uuid, AppTriggerRow> m_rows;
    FormBinding<PowerSourceModel> m_form;
};

// Renders the controller's rules into the pane whenever they change and sends each edit to the
// controller, one write of the setting per edit (two where the edit is two steps). Running
// applications come from `seams.userApps`; "Choose App…" asks `seams.files` for a desktop entry in
// the application folders.
void bindPowerSourceSettings(PowerSourceSettings& pane, ControllerBridge& bridge, const DialogSeams& seams);

} // namespace tavelin
