#pragma once

namespace tavelin {

class ControllerBridge;
class PresetBar;
class SheetHost;

// Draws the preset bar from the controller (one section, "presetBar") and sends its choices to
// controller operations. A duplicate is made before the editor is asked for, so the copy's chip
// already stands at the end of the strip. An override's time left is drawn again on the aligned
// beat while one is set. The preset editor the bar asks for is presented through `sheets` (none:
// nothing opens); while another sheet is up the request is dropped.
void bindPresetBar(PresetBar& bar, ControllerBridge& bridge, SheetHost* sheets = nullptr);

} // namespace tavelin
