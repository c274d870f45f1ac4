#pragma once

#include "app/model/MenuBarConfig.h"

#include <string>
#include <vector>

namespace tavelin {

class FanController;

// What the tray item shows: the fan symbol, the control marker and the readouts, in one line or
// packed into two small lines. Qt-free; MenuBarLabelIcon paints it and the tray's tooltip carries
// `toolTip`. Equal models paint the same icon, so the tray is redrawn only when this changes.
struct MenuBarLabelModel
{
    // Also shown when there are no readouts, so the tray item never shrinks to nothing.
    bool showsFanSymbol = true;
    bool showsControlMarker = false;
    // No lines, one line (ordinary font), or two right-aligned lines in the small stacked font.
    std::vector<std::string> lines;
    bool stacked = false;
    std::string toolTip;
    bool operator==(const MenuBarLabelModel&) const = default;
};

struct MenuBarLabelInput
{
    std::vector<std::string> menuBarItems;
    // The readouts joined by two spaces, as the controller keeps it.
    std::string menuBarText;
    MenuBarConfig config;
    // Read only when the layout shows the marker; the controller's "at least one fan is ours".
    bool controlling = false;
};

MenuBarLabelModel makeMenuBarLabelModel(const MenuBarLabelInput& input);
// Reads the control state only when the marker is on, so the label does not refresh when control
// starts or ends while it could not show it.
MenuBarLabelInput menuBarLabelInput(const FanController& controller);

// Two lines from n ≥ 2 readouts: the first (n + 1) / 2 over the rest, each joined by one space;
// one readout stays one line.
std::vector<std::string> stackedLines(const std::vector<std::string>& items);

inline constexpr const char* controlMarker = "◆";

} // namespace tavelin
