/*
 * Wires the windows and the tray item to one controller and carries the run from start() to quit.
 * The main window exists from construction. The settings window, panel and tray item are built
 * together by buildSecondaryWindows(): after the main window's first paint, after a timeout, or at
 * once when an accessor asks. start() queues the launch sequence, and the routes to quitting meet
 * in aboutToQuit, where the delegate runs the quit sequence.
 */
#include "ui/app/CorvaneApp.h"

#include <csignal>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include "app/automation/AppActivityMonitor.h"
#include "app/control/FanController.h"
#include "app/shell/UpdateController.h"
#include "desktop/ControllerBridge.h"
#include "desktop/LinuxProcessIconSource.h"
#include "desktop/SignalPipe.h"
#include "desktop/WindowVisibilityObserver.h"
#include "platform/settings/PreferencesStore.h"
#include "ui/common/ShellActions.h"
#include "ui/crash/CrashReportWindow.h"
#include "ui/popover/MenuBarBinding.h"
#include "ui/popover/MenuBarView.h"
#include "ui/popover/PopoverSections.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowBinding.h"
#include "ui/shell/MenuBarLabelIcon.h"
#include "ui/shell/MenuBarPanel.h"
#include "ui/shell/SettingsWindow.h"
#include "ui/style/Theme.h"

namespace tavelin {

CorvaneApp::CorvaneApp(Services services, LaunchOptions options, TrayHost::Mode trayMode, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_processIconSource(std::make_unique<LinuxProcessIconSource>(
          "/", static_cast<std::int32_t>(::getpid()), services.processIconName))
    , m_processIcons(std::make_unique<ProcessIconCache>(*m_processIconSource))
    , m_bridge(new ControllerBridge(services.controller, services.mainQueue, services.clock, this))
    , m_mainWindow(new MainWindow)
    , m_trayMode(trayMode)
    , m_diagnosticsSource(services.controller, [this] { return windows(); })
    , m_quitSteps(services.controller,
                  services.helper,
                  [this] {
                      // Looked up when the step runs: the delegate is made after the quit steps it
                      // is given, and the destructor sets the pointer back to null.
                      if (m_delegate)
                          m_delegate->stopDiagnostics();
                  })
    , m_delegate(nullptr)
    , m_signals(new SignalPipe({SIGTERM, SIGINT}, this))
{
    // By default Qt quits once the last visible window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    FanController& controller = services.controller;

    ShellActions actions;
    actions.openSettings = [this] { settingsWindow()->present(); };
    actions.openMainWindow = [this] { openMainWindow(); };
    actions.quit = [] { QCoreApplication::quit(); };
    actions.processIcons = m_processIcons.get();
    actions.sendCrashReport = [this] {
        m_services.crashReports.showRecentReports(m_services.clock.wallNow(), CrashReportWindow::safeModePeriod);
    };

    m_paneServices.helper = &services.helper;
    m_paneServices.keyboardLayout = services.keyboardLayout;
    m_paneServices.showCrashReports = [this](std::vector<CrashReport> reports) {
        m_services.crashReports.show(std::move(reports));
    };
    const AppConfiguration::Channel channel = services.configuration.channel;
    // The test scene "settings" shows a settings view in place of the usual contents, and the main
    // window's bindings are then left out. Without a scene the optional is empty, the comparison
    // is false and the normal window is bound.
    if (fixtureScene(channel, processEnvironment) == std::optional<std::string>("settings")) {
        auto* settings = new SettingsView(*m_bridge, services.updates, settingsSeams());
        settings->setPaneServices(m_paneServices);
        m_mainWindow->showInstead(settings);
    } else
        bindMainWindow(*m_mainWindow, *m_bridge, actions, services.viewPreferences);
    addApplicationShortcuts();
    reportsWindowVisibility(m_mainWindow->centralWidget(), services.mainQueue, liveDisplay());

    controller.setApplicationShell(this);
    controller.setOnRequestOpenMainWindow([this] { openMainWindow(); });

    // Has to come before `options` is moved into the delegate, because launchHooks() reads the
    // metrics path from it. As an argument of the same call it could be evaluated after the move.
    LaunchHooks hooks = launchHooks(options);
    m_delegate = new AppDelegate(
        services.mainQueue, m_quitSteps, std::move(options), channel == AppConfiguration::Channel::test,
        [this] { return windows(); }, std::move(hooks), this);
    // Qt emits this as the event loop ends, so the panel, the shortcut and a signal share one quit
    // sequence by calling quit().
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate, &AppDelegate::applicationWillTerminate);
    connect(m_signals, &SignalPipe::received, this, [] { QCoreApplication::quit(); });
}

CorvaneApp::~CorvaneApp()
{
    // The delegate's recorder reads the windows through the diagnostics source: both go first.
    delete m_delegate;
    // Code that still runs during destruction may test this pointer, so it must not keep the
    // deleted address.
    m_delegate = nullptr;
    // The controller outlives this object and would otherwise call into it after it is gone.
    m_services.controller.setApplicationShell(nullptr);
    m_services.controller.setOnRequestOpenMainWindow({});
    // These windows are made without a parent, so nothing else deletes them. The last two are null
    // if they were never built, which delete accepts.
    delete m_mainWindow;
    delete m_settingsWindow;
    delete m_panel;
}

void CorvaneApp::start()
{
    // From here on buildSecondaryWindows() shows the tray item itself. If an accessor built it
    // before start(), the branch below shows it instead.
    m_started = true;
    m_mainWindow->show();
    if (m_tray)
        m_tray->show();
    else {
        // The tray item, its panel and the settings window come once the main window is painted
        // (a queued call, so after its first frame is on screen), or after a while if it never is.
        m_mainWindow->installEventFilter(this);
        // The first paint and this timer can both lead to a build; the later one finds m_tray set
        // and returns. With `this` as context, the timer does nothing once the application is
        // destroyed.
        QTimer::singleShot(secondaryWindowsAtLatest, this, [this] { buildSecondaryWindows(); });
    }
    // The launch sequence belongs after launching has finished: once the event loop runs.
    QMetaObject::invokeMethod(m_delegate, &AppDelegate::applicationDidFinishLaunching, Qt::QueuedConnection);
}

void CorvaneApp::openMainWindow()
{
    // Clears only the minimised bit, so a maximised window comes back maximised: state 3
    // (minimised 1, maximised 2) becomes 2.
    if (m_mainWindow->isMinimized())
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

bool CorvaneApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::Paint) {
        // Removing the filter makes the first paint the only one that triggers a build. The filter
        // runs before the window handles the event, so building right here would hold up that
        // first frame; the queued call lets it finish.
        m_mainWindow->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &CorvaneApp::buildSecondaryWindows, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void CorvaneApp::buildSecondaryWindows()
{
    // The tray item stands for the whole set: once it exists, the settings window and panel do
    // too. This makes repeated calls harmless, and the accessors rely on it.
    if (m_tray)
        return;
    m_settingsWindow = new SettingsWindow(*m_bridge, m_services.updates, settingsSeams());
    m_panel = new MenuBarPanel;
    m_tray = new TrayHost(m_panel, m_trayMode, this);
    m_settingsWindow->view()->setPaneServices(m_paneServices);
    connect(m_panel, &MenuBarPanel::openMainWindowRequested, this, [this] { openMainWindow(); });
    connect(m_panel, &MenuBarPanel::settingsRequested, this, [this] { m_settingsWindow->present(); });
    connect(m_panel, &MenuBarPanel::quitRequested, this, [] { QCoreApplication::quit(); });
    m_panel->view()->setProcessRowHooks(compactProcessRows(m_processIcons.get(), &m_services.mainQueue));
    bindMenuBarView(*m_panel->view(), *m_bridge);
    bindTray();
    QList<QWidget*> windows{m_settingsWindow, m_panel};
    if (QWidget* standIn = m_tray->standInWindow())
        windows.append(standIn);
    // The main window has carried these actions since construction.
    for (QWidget* window : windows)
        window->addActions(m_shortcuts);
    rememberStandInPosition();
    reportsWindowVisibility(m_panel->body(), m_services.mainQueue, liveDisplay());
    reportsWindowVisibility(m_settingsWindow->view(), m_services.mainQueue, liveDisplay());
    // Before start() the tray item is built but stays hidden.
    if (m_started)
        m_tray->show();
}

// The returned function captures the controller, not `this`, so it stays valid for as long as the
// controller does, even in a widget that outlasts this object.
std::function<void(std::uintptr_t, bool)> CorvaneApp::liveDisplay()
{
    // Each scene is one live display while it is on screen.
    return [&controller = m_services.controller](std::uintptr_t identity, bool visible) {
        controller.setLiveDisplay(identity, visible);
    };
}

SettingsWindow* CorvaneApp::settingsWindow()
{
    buildSecondaryWindows();
    return m_settingsWindow;
}

MenuBarPanel* CorvaneApp::menuBarPanel()
{
    buildSecondaryWindows();
    return m_panel;
}

TrayHost* CorvaneApp::tray()
{
    buildSecondaryWindows();
    return m_tray;
}

QList<QWidget*> CorvaneApp::windows()
{
    buildSecondaryWindows();
    QList<QWidget*> windows{m_mainWindow, m_panel, m_settingsWindow, m_tray->standInWindow()};
    if (QWidget* crashReport = m_services.crashReports.window())
        windows.append(crashReport);
    return windows;
}

void CorvaneApp::setHidesDockIcon(bool)
{
    // Linux desktops list every normal window in their task bar and have no per-application
    // switch for it; the tray item is what stays when the windows are closed.
}

void CorvaneApp::bringMainWindowToFront()
{
    openMainWindow();
}

std::optional<std::string> CorvaneApp::fixtureScene(AppConfiguration::Channel channel, LaunchOptions::Lookup lookup)
{
    // The channel is checked first, so outside the test channel the lookup is not even called.
    if (channel != AppConfiguration::Channel::test)
        return std::nullopt;
    return lookup("TAVELIN_UI_SCENE");
}

void CorvaneApp::rememberStandInPosition()
{
    if (!m_tray->standInWindow())
        return;
    PreferencesStore& defaults = m_services.controller.defaults();
    // A position is restored only when both coordinates are stored; with one missing, the tray
    // item's own placement stands.
    if (defaults.objectForKey(standInXKey) && defaults.objectForKey(standInYKey))
        m_tray->setStandInPosition(QPoint(static_cast<int>(defaults.integerForKey(standInXKey)),
                                          static_cast<int>(defaults.integerForKey(standInYKey))));
    // Connected after the restore, so a move reported while restoring is not written back. The
    // store is captured by reference and belongs to the controller, which outlives the tray item.
    connect(m_tray, &TrayHost::standInMoved, this, [&defaults](const QPoint& position) {
        defaults.set(std::int64_t{position.x()}, standInXKey);
        defaults.set(std::int64_t{position.y()}, standInYKey);
    });
}

void CorvaneApp::addApplicationShortcuts()
{
    // One action each, in every window: a window's shortcuts work while it is the active one, so
    // Settings and Quit answer wherever the user is.
    auto* settings = new QAction("Settings…", this);
    settings->setObjectName("settingsShortcut");
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { settingsWindow()->present(); });
    auto* quit = new QAction("Quit", this);
    quit->setObjectName("quitShortcut");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
    // Kept because buildSecondaryWindows() gives the same two actions to the windows it makes, so
    // this list must be filled before the first build.
    m_shortcuts = {settings, quit};
    m_mainWindow->addActions(m_shortcuts);
}

LaunchHooks CorvaneApp::launchHooks(const LaunchOptions& options)
{
    LaunchHooks hooks;
    hooks.startSoftwareUpdates = [this] { m_services.updates.start(m_services.configuration); };
    // The path is copied into the hook: `options` is a reference that may be gone by the time the
    // delegate calls it.
    hooks.startDiagnostics = [this, path = options.qaMetricsPath] {
        return ReadOnlyDiagnostics::fromEnvironment(m_diagnosticsSource, m_services.configuration, m_services.mainQueue,
                                                    m_services.clock, path);
    };
    hooks.offerCrashReports = [this] {
        m_services.crashReports.offerNewReports(m_services.controller.defaults(), m_services.clock.wallNow());
    };
    return hooks;
}

void CorvaneApp::bindTray()
{
    // A change of palette brings no new model, so the last one is kept in m_trayModel and both
    // callbacks paint from it: the first after storing a new model, the second with new colours.
    FanController& controller = m_services.controller;
    m_bridge->observeSection<MenuBarLabelModel>(
        m_tray, "trayLabel", [&controller] { return makeMenuBarLabelModel(menuBarLabelInput(controller)); },
        [this](const MenuBarLabelModel& model) {
            // Read on every change it depends on; painted only when it looks different.
            m_trayModel = model;
            paintTray(QApplication::palette());
        });
    // The label's colours are the desktop's: paint it again when it turns light or dark.
    followPalette(m_panel, [this](QWidget&, const QPalette& application) { paintTray(application); });
}

DialogSeams CorvaneApp::settingsSeams()
{
    DialogSeams seams = m_dialogs.seams();
    // Without a workspace the dialogs' own userApps seam is left as it is. With one, the lambda
    // holds a shared pointer, so the workspace lives as long as the seams do; the queue is only
    // borrowed.
    if (std::shared_ptr<WorkspaceSource> workspace = m_services.workspace) {
        MainQueue& queue = m_services.mainQueue;
        // A monitor that is never started only reads the workspace when asked.
        seams.userApps = [workspace, &queue] { return AppActivityMonitor(workspace, queue, {}).userApps(); };
    }
    return seams;
}

void CorvaneApp::paintTray(const QPalette& palette)
{
    // A palette change can arrive before the first model, when there is nothing to paint yet.
    if (!m_trayModel)
        return;
    // The application's pixel ratio is the highest of its screens, so the label is painted for the
    // sharpest one.
    m_tray->setLabel(paintMenuBarLabel(*m_trayModel, palette, qApp->devicePixelRatio()),
                     menuBarTrayIcon(*m_trayModel, palette), QString::fromStdString(m_trayModel->toolTip));
}

} // namespace tavelin
