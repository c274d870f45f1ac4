#pragma once

namespace tavelin {

class ControllerBridge;
class PreferencesStore;
class SensorsPane;

// The stored preference that keeps the pane's category across launches.
inline constexpr const char* sensorCategoryKey = "sensorCategory";

// Draws the sensors pane from the controller (one section, "sensors": a reading, a unit change
// or a peaks reset redraws it) and sends its one controller action, the peaks reset. The health
// footer opens the diagnostics card in a popover. The category
// is read from and written to `viewPreferences`, the standard store of view preferences.
void bindSensorsPane(SensorsPane& pane, ControllerBridge& bridge, PreferencesStore& viewPreferences);

} // namespace tavelin
