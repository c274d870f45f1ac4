#pragma once

#include <functional>

#include <QWidget>

#include "ui/common/FormBinding.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/settings/AlertRuleRow.h"
#include "ui/settings/AlertsAndLogsSettingsModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tavelin {

class ControllerBridge;
class ElidedLabel;
class FormSection;
class LabelledStepper;
struct DialogSeams;

// The settings window's "Alerts & Logs" pane: the alert rules, CSV telemetry logging, and the
// 24-hour history with recorded peaks. It draws an AlertRulesModel and a LogsModel and hands the
// user's edits to its actions; bindAlertsAndLogsSettings() joins it to the controller. Rule rows
// are kept by rule id.
class AlertsAndLogsSettings final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        AlertRuleRow::Actions rule;
        std::function<void(std::size_t templateIndex)> addTemplate;
        std::function<void(bool)> csvEnabled;
        std::function<void()> chooseFolder;
        std::function<void(int rotationIndex)> rotation;
        std::function<void(int megabytes)> maxFileSize;
        std::function<void()> resetPeaks;
        // Asks first; clears only once the user confirmed.
        std::function<void()> clearHistory;
    };

    explicit AlertsAndLogsSettings(QWidget* parent = nullptr);
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void renderAlertRules(const AlertRulesModel& model);
    void renderLogs(const LogsModel& model);
    AlertRuleRow* ruleRow(const Uuid& id) const { return m_rows.find(id); }
    QMenu* templateMenu() const { return m_templates; }

private:
    Actions m_actions;
    FormSection* m_alerts;
    QWidget* m_deniedRow;
    QLabel* m_notificationError;
    QLabel* m_emptyRules;
    QToolButton* m_addRule;
    QMenu* m_templates;
    KeyedWidgets<Uuid, AlertRuleRow> m_rows;
    FormSection* m_csv;
    QCheckBox* m_csvEnabled;
    ElidedLabel* m_folder;
    QComboBox* m_rotation;
    LabelledStepper* m_maxSize;
    QWidget* m_writingRow;
    ElidedLabel* m_writingTo;
    QLabel* m_csvError;
    FormSection* m_history;
    QLabel* m_historyError;
    FormBinding<LogsModel> m_form;
};

// Renders the controller's rules, logging settings and status into the pane whenever they change
// and sends each edit to the controller, one write per edit. The folder panel and the
// clear-history confirmation go through `seams`.
void bindAlertsAndLogsSettings(AlertsAndLogsSettings& pane, ControllerBridge& bridge, const DialogSeams& seams);

} // namespace tavelin
