#pragma once

namespace tavelin {

class ControllerBridge;
class PresetBar;

// Draws the preset bar from the controller (one section, "presetBar") and sends its choices to
// controller operations. A duplicate is made before the editor is asked for, so the copy's chip
// already stands at the end of the strip. An override's time left is drawn again on the aligned
// beat while one is set.
void bindPresetBar(PresetBar& bar, ControllerBridge& bridge);

} // namespace tavelin
