#pragma once

#include <functional>

#include "ui/detail/TileDetailView.h"

class QWidget;

namespace tavelin {

class ControllerBridge;
class FanController;
class PreferencesStore;
class ProcessIconCache;

// What a detail sheet of `kind` reads of the controller: its live figures, the statistics and
// series over `range` seconds, and the clock time `now` (the thermal share ends there).
TileDetailInput tileDetailInput(
    const FanController& controller, const TileKind& kind, const std::string& title, double range, WallTime now);

// Draws the controller into `view` on every applied reading and keeps the sheets' one window:
// read from "tileDetailRange" in `viewPreferences`, the standard store of view preferences (300 s
// on a fresh installation), written back when the user picks another, which every sheet opened
// later starts with.
void bindTileDetail(TileDetailView& view, ControllerBridge& bridge, PreferencesStore& viewPreferences);

// Opens the detail sheet of `subject` in a popover hanging under `anchor`, live while it is open
// and deleted once it closes; its process rows show applications' icons from `icons` when given.
// Returns the popover.
QWidget* openTileDetail(ControllerBridge& bridge,
                        PreferencesStore& viewPreferences,
                        const TileDetailSubject& subject,
                        QWidget* anchor,
                        ProcessIconCache* icons = nullptr);

} // namespace tavelin
