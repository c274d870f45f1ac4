#pragma once

namespace tavelin {

class ControllerBridge;
class DashboardPane;
struct ShellActions;

// Draws the controller's state into the pane on every change it read, and sends the pane's
// choices to the controller. The pattern every view follows: read through a Qt-free model, render,
// act through controller operations.
void bindDashboard(DashboardPane& pane, ControllerBridge& bridge, const ShellActions& actions);

} // namespace tavelin
