#pragma once

#include <functional>

#include <QWidget>

#include "ui/common/FormBinding.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/settings/MenuBarSettingsModel.h"
#include "ui/shell/MenuBarLabelModel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace tavelin {

class ControllerBridge;
class FormSection;

// The settings window's "Menu & Popover" pane: the menu-bar label's look with a live preview, its
// readouts in order and their sources, the popover's sections and its presets. It draws a
// MenuBarSettingsModel and hands the user's edits to its actions; bindMenuBarSettings() joins it
// to the controller. List rows are kept by readout, section and preset.
class MenuBarSettings final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(bool)> showIcon;
        std::function<void(bool)> showControlMarker;
        std::function<void(int layoutIndex)> layout;
        std::function<void(int index, int by)> moveReadout;
        std::function<void(int index)> removeReadout;
        std::function<void(MenuBarConfig::Readout)> addReadout;
        std::function<void(int pickerIndex)> fan;
        std::function<void(int pickerIndex)> sensor;
        std::function<void(PopoverConfig::Section, bool shown)> sectionShown;
        std::function<void(int index, int by)> moveSection;
        std::function<void(const Uuid&, bool shown)> presetShown;
    };

    explicit MenuBarSettings(QWidget* parent = nullptr);
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void render(const MenuBarSettingsModel& model);
    void renderPreview(const MenuBarLabelModel& label);
    QMenu* addReadoutMenu() const { return m_addMenu; }

private:
    Actions m_actions;
    MenuBarSettingsModel m_model;
    QWidget* m_preview;
    QCheckBox* m_showIcon;
    QCheckBox* m_showMarker;
    QComboBox* m_layout;
    FormSection* m_readoutSection;
    QLabel* m_noReadouts;
    KeyedWidgets<int, QWidget> m_readouts;
    QToolButton* m_addReadout;
    QMenu* m_addMenu;
    FormSection* m_sources;
    QWidget* m_fanRow;
    QComboBox* m_fan;
    QWidget* m_sensorRow;
    QComboBox* m_sensor;
    KeyedWidgets<int, QWidget> m_sections;
    KeyedWidgets<Uuid, QWidget> m_presets;
    FormBinding<MenuBarSettingsModel> m_form;
};

// Renders the controller's two layouts (and the live label) into the pane whenever they change and
// sends each edit to the controller, one write of the setting per edit.
void bindMenuBarSettings(MenuBarSettings& pane, ControllerBridge& bridge);

} // namespace tavelin
