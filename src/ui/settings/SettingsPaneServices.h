#pragma once

#include <functional>
#include <vector>

#include "app/shell/CrashReport.h"
#include "ui/common/DialogSeams.h"
#include "ui/settings/SupportSettings.h"
#include "ui/settings/WeeklyOverviewStrip.h"
#include "ui/shell/SettingsPane.h"

class QWidget;

namespace tavelin {

class ControllerBridge;
class HelperTransport;
class KeyboardLayout;

// What the Schedules, Shortcuts, Helper and Support panes need beyond the controller: the helper's
// transport (the Helper pane installs and removes through it), the keyboard layout and the
// crash-report window. All outlive the settings window; without them the Helper pane's buttons are off and "Crash Reports…"
// opens nothing.
struct SettingsPaneServices
{
    HelperTransport* helper = nullptr;
    // Shortcut labels follow it (the US legends without one).
    const KeyboardLayout* keyboardLayout = nullptr;
    std::function<void(std::vector<CrashReport>)> showCrashReports;
    // The overview strip's clock (the system's when empty).
    WeeklyOverviewStrip::Now scheduleClock;
    // File panels, clipboard, browser and confirmations (the settings window's).
    DialogSeams seams;
    // The Support pane's services (supportServices(seams, showCrashReports) when empty).
    std::function<SupportServices()> support;
};

// The Schedules, Shortcuts, Helper or Support pane; null for the other panes. The settings view
// puts it in its scroll area.
QWidget* makeSettingsPane(SettingsPane pane, ControllerBridge& bridge, const SettingsPaneServices& services);

} // namespace tavelin
