#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "ui/settings/AlertsAndLogsSettingsModel.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tavelin {

class LabelledStepper;

// One alert rule in the "Alerts & Logs" pane: switch, name and summary, "Sound", delete, and while
// it is on, the editor of its kind's parameters. It draws an AlertRuleRowModel and hands the
// user's edits, with the row's position and the kind it showed, to the actions. Kept while its
// rule exists.
class AlertRuleRow final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int index, bool)> enabled;
        std::function<void(int index, bool)> sound;
        std::function<void(int index)> remove;
        std::function<void(int index, const AlertRule::Kind& shown, AlertParameter, int value)> parameter;
        std::function<void(int index, const AlertRule::Kind& shown, AlertRule::ThermalLevel)> level;
    };

    AlertRuleRow(const Actions& actions, QWidget* parent);
    void render(const AlertRuleRowModel& model, TemperatureUnit unit);
    const AlertRuleRowModel& model() const { return m_model; }

private:
    void rebuildEditor(const AlertRuleRowModel& model);

    const Actions& m_actions;
    AlertRuleRowModel m_model;
    TemperatureUnit m_unit = TemperatureUnit::celsius;
    QCheckBox* m_enabled;
    QLabel* m_name;
    QLabel* m_summary;
    QCheckBox* m_sound;
    QToolButton* m_delete;
    QWidget* m_editor;
    QHBoxLayout* m_editorRow;
    QComboBox* m_level = nullptr;
    std::vector<LabelledStepper*> m_steppers;
    // The editor's shape: which controls it has.
    std::vector<AlertParameter> m_shape;
    bool m_hasLevel = false;
};

} // namespace tavelin
