#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "ui/common/FormBinding.h"
#include "ui/settings/AutomationSettingsModel.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tavelin {

class SidewaysStrip;

// One app trigger rule in the Automation pane: switch, name, order and delete; preset, mode and
// "+ Add App"; the applications as chips. It draws an AppTriggerRowModel and hands the user's
// edits, with the row's position, to the actions. Kept while its rule exists, so a name being typed
// survives every refresh.
class AppTriggerRow final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int index, bool)> enabled;
        std::function<void(int index, const std::string&)> name;
        std::function<void(int index, int by)> move;
        std::function<void(int index)> remove;
        std::function<void(int index, int presetIndex)> preset;
        std::function<void(int index, int modeIndex)> mode;
        // Read when the menu opens: the applications it may offer.
        std::function<std::vector<RunningAppInfo>()> userApps;
        std::function<void(int index, const std::string& bundleID, const std::string& name)> addApp;
        std::function<void(int index)> chooseApp;
        std::function<void(int index, const std::string& bundleID)> removeApp;
    };

    // `presetTitles` lists the pane's presets, shared by every row's picker; it outlives the row.
    AppTriggerRow(const Actions& actions, QAbstractItemModel* presetTitles, QWidget* parent);
    void render(const AppTriggerRowModel& model);
    const AppTriggerRowModel& model() const { return m_model; }
    // "+ Add App"'s menu; its items are read from the running applications each time it opens.
    QMenu* addMenu();

private:
    void fillMenu();

    const Actions& m_actions;
    AppTriggerRowModel m_model;
    QCheckBox* m_enabled;
    QLineEdit* m_name;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_delete;
    QComboBox* m_preset = nullptr;
    QComboBox* m_mode = nullptr;
    QToolButton* m_add = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_caption;
    QWidget* m_chips;
    SidewaysStrip* m_strip = nullptr;
    QHBoxLayout* m_chipRow;
    FormBinding<AppTriggerRowModel> m_form;
};

} // namespace tavelin
