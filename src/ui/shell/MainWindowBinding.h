#pragma once

namespace tavelin {

class ControllerBridge;
class MainWindow;
class PreferencesStore;
struct ShellActions;

// Binds the main window to the controller: titles, helper banner and error alert of the shell,
// the dashboard and sensors panes, and the toolbar's and alert's actions. The panes keep their
// own preferences in `viewPreferences` (the standard store), where those once kept in the
// controller's settings are moved first; without one they last for the run.
void bindMainWindow(MainWindow& window,
                    ControllerBridge& bridge,
                    const ShellActions& actions,
                    PreferencesStore* viewPreferences = nullptr);

} // namespace tavelin
