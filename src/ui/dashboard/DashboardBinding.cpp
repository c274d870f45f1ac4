#include "ui/dashboard/DashboardBinding.h"

#include "desktop/ControllerBridge.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/common/ShellActions.h"

namespace tavelin {

void bindDashboard(DashboardPane& pane, ControllerBridge& bridge, const ShellActions& actions)
{
    FanController& controller = bridge.controller();
    bridge.observe(&pane, [&pane, &controller] { pane.render(makeDashboardModel(dashboardInput(controller))); });
    QObject::connect(&pane, &DashboardPane::quickModeChosen, &pane,
                     [&controller](QuickMode mode) { controller.setQuickMode(mode); });
    QObject::connect(&pane, &DashboardPane::restoreSavedProfileRequested, &pane, [&controller] {
        // Puts back the modes saved at the last launch and lifts the suspension of fan control.
        controller.setModes(controller.savedModes(), true, false);
    });
    QObject::connect(&pane, &DashboardPane::sendCrashReportRequested, &pane, [send = actions.sendCrashReport] {
        if (send)
            send();
    });
}

} // namespace tavelin
