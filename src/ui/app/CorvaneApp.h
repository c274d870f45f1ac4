#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QList>
#include <QObject>
#include <QPointer>

#include "app/control/ApplicationShell.h"
#include "app/model/AppConfiguration.h"
#include "desktop/TrayHost.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/ApplicationDiagnosticsSource.h"
#include "ui/app/ControllerQuitSteps.h"
#include "ui/app/LaunchOptions.h"
#include "ui/common/DialogSeams.h"
#include "ui/settings/SettingsPaneServices.h"
#include "ui/shell/MenuBarLabelModel.h"

class QAction;
class QEvent;
class QPalette;
class QWidget;

namespace tavelin {

class Clock;
class ControllerBridge;
class CrashReportWindow;
class FanController;
class HelperTransport;
class KeyboardLayout;
class MainWindow;
class MenuBarPanel;
class PreferencesStore;
class ProcessIconCache;
class ProcessIconSource;
class SettingsWindow;
class SignalPipe;
class UpdateController;
class WorkspaceSource;

// The application on screen: the main window ("main", 1100 × 780), the tray item with its panel,
// and the settings window, all reading the one controller through one bridge; each reports its
// visibility to the controller's live-display gate. It also frames the run: the launch sequence
// once the event loop runs, and the quit sequence (every fan handed back) when the application
// quits, on SIGTERM or SIGINT too. Closing windows never ends it; the tray item stays.
// At launch it starts software updates, the read-only diagnostics recorder (stopped first thing at
// quit) and, outside the test channel, offers new crash reports two seconds later.
class CorvaneApp final : public QObject, public ApplicationShell
{
    Q_OBJECT
public:
    // Made by the composition root; every one outlives the application.
    struct Services
    {
        FanController& controller;
        HelperTransport& helper;
        MainQueue& mainQueue;
        const Clock& clock;
        // This build's: its channel, and what updates and the diagnostics recorder are started with.
        const AppConfiguration& configuration;
        // Started at launch; the settings window's "Updates" pane shows it.
        UpdateController& updates;
        // The offer after launch and the safe-mode notice's "Send Crash Report…" open it.
        CrashReportWindow& crashReports;
        // The standard store, where the windows keep their view preferences; without one they
        // last for the run.
        PreferencesStore* viewPreferences = nullptr;
        // The user's keyboard layout, for the Shortcuts pane's labels; the US legends without one.
        const KeyboardLayout* keyboardLayout = nullptr;
        // The icon the desktop entry of a user's running process names; empty: the process rows
        // show this application's own icon and "terminal" for every other process.
        std::function<std::optional<std::string>(std::int32_t pid)> processIconName = nullptr;
        // The desktop's running applications, for the settings' application pickers; none lists
        // none.
        std::shared_ptr<WorkspaceSource> workspace = nullptr;
    };

    CorvaneApp(Services services, LaunchOptions options, TrayHost::Mode trayMode, QObject* parent = nullptr);
    ~CorvaneApp() override;

    // Shows the main window; the launch sequence follows on the event loop. The tray item, its
    // panel and the settings window are built once the main window's first frame is painted, so
    // that nothing but that window stands between launch and the first picture on screen (or
    // after `secondaryWindowsAtLatest` if it is never painted); the tray item shows then. Asking
    // for any of them builds them at once.
    void start();
    // Opens the main window (again), restores it when minimised and brings it to the front.
    void openMainWindow();

    // Every window in a fixed order (main window, tray panel, settings window, stand-in tray
    // item, then the crash-report window once one was shown); window pictures are numbered by
    // this order.
    QList<QWidget*> windows();
    MainWindow* mainWindow() const { return m_mainWindow; }
    SettingsWindow* settingsWindow();
    MenuBarPanel* menuBarPanel();
    TrayHost* tray();
    // The process rows' icons, shared by the main window and the tray panel.
    ProcessIconCache* processIcons() const { return m_processIcons.get(); }
    ControllerBridge* bridge() const { return m_bridge; }
    AppDelegate* delegate() const { return m_delegate; }

    // ApplicationShell
    void setHidesDockIcon(bool hides) override;
    void bringMainWindowToFront() override;

    // Where the user left the stand-in tray item, in the standard user defaults.
    static constexpr const char* standInXKey = "standInMenuBarItemX";
    static constexpr const char* standInYKey = "standInMenuBarItemY";

    // The interface tests' scene selector: TAVELIN_UI_SCENE, read only in the test channel.
    static std::optional<std::string> fixtureScene(AppConfiguration::Channel channel, LaunchOptions::Lookup lookup);

    static constexpr std::chrono::milliseconds secondaryWindowsAtLatest{1000};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSecondaryWindows();
    // Tells the controller's live-display gate when a scene goes on or off screen.
    std::function<void(std::uintptr_t, bool)> liveDisplay();
    void bindTray();
    void paintTray(const QPalette& palette);
    // What the settings panes ask of the desktop: the live seams and the running applications.
    DialogSeams settingsSeams();
    void addApplicationShortcuts();
    void rememberStandInPosition();
    LaunchHooks launchHooks(const LaunchOptions& options);

    Services m_services;
    std::unique_ptr<ProcessIconSource> m_processIconSource;
    std::unique_ptr<ProcessIconCache> m_processIcons;
    // Before the settings window, which hands them to its panes.
    LiveDialogSeams m_dialogs;
    ControllerBridge* m_bridge;
    MainWindow* m_mainWindow;
    TrayHost::Mode m_trayMode;
    SettingsPaneServices m_paneServices;
    // The application's Settings and Quit actions, which every window carries.
    QList<QAction*> m_shortcuts;
    bool m_started = false;
    SettingsWindow* m_settingsWindow = nullptr;
    MenuBarPanel* m_panel = nullptr;
    TrayHost* m_tray = nullptr;
    ApplicationDiagnosticsSource m_diagnosticsSource;
    ControllerQuitSteps m_quitSteps;
    AppDelegate* m_delegate;
    SignalPipe* m_signals;
    std::optional<MenuBarLabelModel> m_trayModel;
};

} // namespace tavelin
