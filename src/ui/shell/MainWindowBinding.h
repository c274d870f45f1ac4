#pragma once

namespace tavelin {

class ControllerBridge;
class MainWindow;
struct ShellActions;

// Binds the main window to the controller: titles, helper banner and error alert of the shell,
// the dashboard pane, and the toolbar's and alert's actions.
void bindMainWindow(MainWindow& window, ControllerBridge& bridge, const ShellActions& actions);

} // namespace tavelin
