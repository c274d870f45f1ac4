#pragma once

namespace tavelin {

class ControllerBridge;
class DashboardPane;
class PreferencesStore;
struct ShellActions;

// Draws the controller's state into the pane on every change it read, and sends the pane's
// choices to the controller. The pattern every view follows: read through a Qt-free model, render,
// act through controller operations. The history card's and the detail sheets' choices are kept in
// `viewPreferences`, the standard store of view preferences.
void bindDashboard(DashboardPane& pane,
                   ControllerBridge& bridge,
                   const ShellActions& actions,
                   PreferencesStore& viewPreferences);

} // namespace tavelin
