/*
 * Builds the widget for one settings pane, handing each constructor just the parts of the shared
 * services it uses. No pane is given a parent here, so the caller has to take ownership of the
 * returned widget.
 */
#include "ui/settings/SettingsPaneServices.h"

#include "app/model/AppConfiguration.h"
#include "desktop/ControllerBridge.h"
#include "ui/settings/GlobalShortcutsSettings.h"
#include "ui/settings/HelperSettings.h"
#include "ui/settings/SupportSettings.h"
#include "ui/settings/WeeklyScheduleSettings.h"

namespace tavelin {

QWidget* makeSettingsPane(SettingsPane pane, ControllerBridge& bridge, const SettingsPaneServices& services)
{
    switch (pane) {
    case SettingsPane::schedules:
        return new WeeklyScheduleSettings(bridge, services.scheduleClock);
    case SettingsPane::shortcuts:
        return new GlobalShortcutsSettings(bridge, services.keyboardLayout);
    case SettingsPane::helper: {
        auto* helper = new HelperSettings;
        // Without a transport the pane is still returned, only unbound. The test must come first
        // because the pointer is dereferenced in the call.
        if (services.helper)
            bindHelperSettings(*helper, bridge, *services.helper, AppConfiguration::current().allowsHelperTransport());
        return helper;
    }
    case SettingsPane::support:
        // A supplied factory wins, and it is called again for each Support pane built.
        return new SupportSettings(bridge.controller(), services.support
                                                            ? services.support()
                                                            : supportServices(services.seams, services.showCrashReports));
    default:
        return nullptr;
    }
}

} // namespace tavelin
