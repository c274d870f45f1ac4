#include "ui/sensors/SensorsBinding.h"

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "platform/settings/PreferencesStore.h"
#include "ui/dashboard/DiagnosticsBinding.h"
#include "ui/sensors/SensorsPane.h"

#include <QFrame>
#include <QPointer>

#include <memory>

namespace tavelin {

void bindSensorsPane(SensorsPane& pane, ControllerBridge& bridge, PreferencesStore& viewPreferences)
{
    FanController& controller = bridge.controller();
    // Any stored text is kept as it is, even one no option matches: the picker then shows none.
    pane.setCategory(viewPreferences.stringForKey(sensorCategoryKey).value_or("All"));
    QObject::connect(&pane, &SensorsPane::categoryChosen, &pane, [&viewPreferences](const QString& category) {
        viewPreferences.set(PreferenceValue(category.toStdString()), sensorCategoryKey);
    });
    QObject::connect(&pane, &SensorsPane::resetPeaksRequested, &pane, [&controller] { controller.resetPeaks(); });
    bridge.observeSection<SensorsPaneInput>(
        &pane, "sensors", [&controller] { return sensorsPaneInput(controller); },
        [&pane](const SensorsPaneInput& input) { pane.render(input); });
    // The footer opens the diagnostics card beside it, one at a time.
    auto diagnostics = std::make_shared<QPointer<QFrame>>();
    QObject::connect(&pane, &SensorsPane::healthDetailRequested, &pane, [&pane, &bridge, diagnostics] {
        if (*diagnostics)
            return;
        if (auto* footer = pane.findChild<QWidget*>("healthFooter"))
            *diagnostics = showDiagnosticsPopover(*footer, bridge);
    });
}

} // namespace tavelin
