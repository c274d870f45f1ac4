/*
 * Maps each settings pane to its fixed title and symbol, and a title back to its pane. The reverse
 * lookup compares against the same titles, so the two directions cannot drift apart, but changing
 * a title also changes the pane's identity.
 */
#include "ui/shell/SettingsPane.h"

namespace tavelin {

std::string_view settingsPaneTitle(SettingsPane pane)
{
    // There is no default case, so a compiler can warn when a new pane is left out.
    switch (pane) {
    case SettingsPane::general:
        return "General";
    case SettingsPane::automation:
        return "Automation";
    case SettingsPane::schedules:
        return "Schedules";
    case SettingsPane::shortcuts:
        return "Shortcuts";
    case SettingsPane::alertsLogs:
        return "Alerts & Logs";
    case SettingsPane::menuBar:
        return "Menu & Popover";
    case SettingsPane::helper:
        return "Helper";
    case SettingsPane::updates:
        return "Updates";
    case SettingsPane::support:
        return "Support";
    }
    // Reached only by a value outside the enumeration, which gets an empty title.
    return {};
}

std::string_view settingsPaneSymbol(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return "gearshape";
    case SettingsPane::automation:
        return "bolt.badge.clock";
    case SettingsPane::schedules:
        return "calendar.badge.clock";
    case SettingsPane::shortcuts:
        return "command.square";
    case SettingsPane::alertsLogs:
        return "bell.badge";
    case SettingsPane::menuBar:
        return "menubar.rectangle";
    case SettingsPane::helper:
        return "lock.shield";
    case SettingsPane::updates:
        return "arrow.down.circle";
    case SettingsPane::support:
        return "questionmark.circle";
    }
    return {};
}

std::optional<SettingsPane> settingsPaneFromTitle(std::string_view title)
{
    // The first match wins, so titles must stay unique, and a pane left out of the array cannot be
    // found.
    for (const SettingsPane pane : allSettingsPanes) {
        if (settingsPaneTitle(pane) == title)
            return pane;
    }
    return std::nullopt;
}

} // namespace tavelin
