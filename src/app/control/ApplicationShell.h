#pragma once

namespace tavelin {

// The running application as the controller reaches it: its presence in the Dock (on Linux: in
// the task bar and window switcher) and its main window. Live: the Qt application of the desktop
// layer, installed once the application object exists; the controller does nothing without one.
// Main queue only.
class ApplicationShell
{
public:
    virtual ~ApplicationShell() = default;
    // Accessory (no Dock icon) when true, regular when false.
    virtual void setHidesDockIcon(bool hides) = 0;
    // Unhides and activates the application, then de-miniaturises the main window and brings it to
    // the front; only activates when no main window exists.
    virtual void bringMainWindowToFront() = 0;
};

} // namespace tavelin
