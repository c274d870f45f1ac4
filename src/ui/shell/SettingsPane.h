#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavelin {

// The settings window's panes, in sidebar order. A pane's title is also its identity. Qt-free.
enum class SettingsPane
{
    general,
    automation,
    schedules,
    shortcuts,
    alertsLogs,
    menuBar,
    helper,
    updates,
    support,
};

inline constexpr std::array<SettingsPane, 9> allSettingsPanes = {
    SettingsPane::general,   SettingsPane::automation, SettingsPane::schedules,
    SettingsPane::shortcuts, SettingsPane::alertsLogs, SettingsPane::menuBar,
    SettingsPane::helper,    SettingsPane::updates,    SettingsPane::support,
};

// The title shown in the sidebar, verbatim; it is the pane's id too.
std::string_view settingsPaneTitle(SettingsPane pane);
// The symbol beside the title.
std::string_view settingsPaneSymbol(SettingsPane pane);
// The pane whose title is exactly `title` (case and blanks count); none otherwise.
std::optional<SettingsPane> settingsPaneFromTitle(std::string_view title);

} // namespace tavelin
