#pragma once

#include <QWidget>

#include "ui/common/DialogSeams.h"
#include "ui/settings/SettingsPaneServices.h"
#include "ui/shell/SettingsPane.h"

class QListWidget;
class QScrollArea;
class QVBoxLayout;
class QWindow;

namespace tavelin {

class ControllerBridge;
class UpdateController;

// The settings content: a sidebar of the panes (184 wide) beside the selected pane, 740 × 560 in
// all at the default font and larger in proportion at a larger desktop font, whatever pane is
// shown, but never past the room its screen leaves the window; a pane that does not fit scrolls
// either way, with its scroll bars shown. It opens
// on General; a pane is built anew each time it is selected, so what a pane keeps for itself
// starts over while the settings it changed stay. The settings window shows it, and so does the
// main window in the interface tests' "settings" scene. Every pane follows the dashboard's
// pattern: a Qt-free model read from the controller through the bridge (the Updates pane: from
// the update controller), a widget that draws it, a binding between them. Panes reach file
// panels, the clipboard, the browser and confirmations only through `seams`. Bridge, update
// controller and the seams outlive it.
class SettingsView final : public QWidget
{
    Q_OBJECT
public:
    SettingsView(ControllerBridge& bridge, UpdateController& updates, DialogSeams seams, QWidget* parent = nullptr);

    SettingsPane selection() const { return m_selection; }
    void select(SettingsPane pane);
    // The selected pane's view, inside the scroll area that holds it.
    QWidget* paneView() const { return m_pane; }

    // For the panes built from now on.
    void setPaneServices(SettingsPaneServices services) { m_paneServices = std::move(services); }

    static constexpr QSize fixedSize{740, 560};
    static constexpr int sidebarWidth = 184;
    // The size for the application's font now: fixedSize at the default font or a smaller one,
    // within `room` when it is given.
    static QSize sizeForFont(QSize room = {});
    // The most this view may take: the available area (without panels) of the screen its window
    // is on, less the window's frame (an allowance for a title bar before the window manager has
    // framed it). The settings window holds the view alone.
    QSize room() const;
    // Sizes the view for the font and the screen now (the window's frame may be known by now), and
    // follows the window to another screen.
    void fitToScreen();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePane(SettingsPane pane);

    ControllerBridge& m_bridge;
    UpdateController& m_updates;
    DialogSeams m_seams;
    QListWidget* m_sidebar;
    QVBoxLayout* m_detail;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_pane = nullptr;
    SettingsPane m_selection = SettingsPane::general;
    SettingsPaneServices m_paneServices;
    QWindow* m_followedWindow = nullptr;
};

// The settings window ("settings"), opened from the main window's toolbar and the tray panel.
class SettingsWindow final : public QWidget
{
    Q_OBJECT
public:
    SettingsWindow(ControllerBridge& bridge, UpdateController& updates, DialogSeams seams, QWidget* parent = nullptr);

    SettingsView* view() const { return m_view; }
    // Shows the window, or brings it forward when it is already open; a window that reaches past
    // its screen's available area is moved into it.
    void present();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    SettingsView* m_view;
};

} // namespace tavelin
