#pragma once

namespace tavelin {

class ControllerBridge;
class MenuBarView;

// Connects the popover to the controller: one observed section each for the header, the list of
// sections (with the status row and helper line) and every shown section, the override's time
// left counting down while the popover is on screen, and the user's choices sent to controller
// operations. Opening the main window, the settings and quitting are the host's (the view's
// signals).
void bindMenuBarView(MenuBarView& view, ControllerBridge& bridge);

} // namespace tavelin
