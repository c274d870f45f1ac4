#include "ui/shell/MainWindowBinding.h"

#include "app/hardware/MachineInfo.h"
#include "app/model/AppConfiguration.h"
#include "desktop/ControllerBridge.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/presets/PresetBarBinding.h"
#include "ui/shell/ContentSections.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/common/ShellActions.h"

namespace tavelin {

void bindMainWindow(MainWindow& window, ControllerBridge& bridge, const ShellActions& actions)
{
    FanController& controller = bridge.controller();
    const MachineInfo& machine = MachineInfo::current();
    window.setTitles(QString::fromStdString(mainWindowTitle(machine.name)), QString::fromStdString(machine.chip));

    ContentView& content = *window.content();
    const bool allowsHelper = AppConfiguration::current().allowsHelperTransport();
    bridge.observe(&content, [&content, &controller, allowsHelper] {
        content.render({helperBanner(controller.helperState(), allowsHelper), controller.lastError()});
    });
    QObject::connect(&content, &ContentView::installHelperRequested, &content,
                     [&controller] { controller.installHelper(); });
    QObject::connect(&content, &ContentView::errorDismissed, &content, [&controller] {
        if (controller.lastError())
            controller.setLastError(std::nullopt);
    });
    QObject::connect(&window, &MainWindow::settingsRequested, &window, [open = actions.openSettings] {
        if (open)
            open();
    });
    bridge.observeSection<SensorsInput>(
        content.sensorsPane(), "sensors", [&controller] { return sensorsInput(controller); },
        [](const SensorsInput&) {});
    bindPresetBar(*content.presetBar(), bridge);
    bridge.observeSection<StatusBarInput>(
        content.statusBar(), "statusBar", [&controller] { return statusBarInput(controller); },
        [](const StatusBarInput&) {});
    bindDashboard(*content.dashboard(), bridge, actions);
}

} // namespace tavelin
