#pragma once

class QFrame;
class QWidget;

namespace tavelin {

class ControllerBridge;
class DiagnosticsCard;

// Draws the controller's health report and shutdown causes into the card while it lives (one
// section, "diagnostics": every reading, the helper's state and the shutdown-cause state redraw
// it), and sends its "Check Logs" / "Refresh" to the controller's shutdown-cause query.
void bindDiagnosticsCard(DiagnosticsCard& card, ControllerBridge& bridge);

// Opens the embedded card in a 440-point popover beside `anchor`'s leading edge, padded 16 on
// every side, bound as above; deleted when it closes. Returns the popover.
QFrame* showDiagnosticsPopover(QWidget& anchor, ControllerBridge& bridge);

} // namespace tavelin
