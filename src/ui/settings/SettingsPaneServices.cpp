#include "ui/settings/SettingsPaneServices.h"

#include <QScrollArea>

#include "app/model/AppConfiguration.h"
#include "desktop/ControllerBridge.h"
#include "ui/settings/GlobalShortcutsSettings.h"
#include "ui/settings/HelperSettings.h"
#include "ui/settings/SupportSettings.h"
#include "ui/settings/WeeklyScheduleSettings.h"

namespace tavelin {

namespace {

QWidget* scrolled(QWidget* pane, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName("settingsPaneScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(pane);
    scroll->viewport()->setAutoFillBackground(false);
    pane->setAutoFillBackground(false);
    return scroll;
}

} // namespace

QWidget* makeSettingsPane(SettingsPane pane, ControllerBridge& bridge, const SettingsPaneServices& services,
                          QWidget* parent)
{
    switch (pane) {
    case SettingsPane::schedules:
        return scrolled(new WeeklyScheduleSettings(bridge, services.scheduleClock), parent);
    case SettingsPane::shortcuts:
        return scrolled(new GlobalShortcutsSettings(bridge, services.keyboardLayout), parent);
    case SettingsPane::helper: {
        auto* helper = new HelperSettings;
        if (services.helper)
            bindHelperSettings(*helper, bridge, *services.helper, AppConfiguration::current().allowsHelperTransport());
        return scrolled(helper, parent);
    }
    case SettingsPane::support:
        return scrolled(new SupportSettings(bridge.controller(), services.support ? services.support()
                                                                               : supportServices(services.showCrashReports)),
                        parent);
    default:
        return nullptr;
    }
}

} // namespace tavelin
