#pragma once

#include <functional>

#include <QWidget>

#include "ui/common/FormBinding.h"
#include "ui/settings/GeneralSettingsModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace tavelin {

class ControllerBridge;

// The settings window's "General" pane: login, Dock icon, unit, sampling and chart intervals, raw
// SMC keys. It draws a GeneralSettingsModel and hands each of the user's edits to its actions;
// bindGeneralSettings() joins it to the controller.
class GeneralSettings final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(bool)> launchAtLogin;
        std::function<void(bool)> hideDockIcon;
        std::function<void(TemperatureUnit)> unit;
        std::function<void(double)> updateInterval;
        std::function<void(double)> chartRefreshInterval;
        std::function<void(bool)> showAllSensors;
    };

    explicit GeneralSettings(QWidget* parent = nullptr);
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void render(const GeneralSettingsModel& model);

private:
    Actions m_actions;
    QCheckBox* m_login;
    QCheckBox* m_hideDock;
    QComboBox* m_unit;
    QComboBox* m_sampling;
    QSlider* m_chart;
    QLabel* m_chartReadout;
    QCheckBox* m_showAll;
    FormBinding<GeneralSettingsModel> m_form;
};

// Renders the controller's settings into the pane whenever they change and sends the pane's edits
// to the controller's setters, one call per edit, for as long as the pane lives.
void bindGeneralSettings(GeneralSettings& pane, ControllerBridge& bridge);

} // namespace tavelin
