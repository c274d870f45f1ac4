#include "ui/sensors/SensorsBinding.h"

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "platform/settings/PreferencesStore.h"
#include "ui/common/CapsuleButton.h"
#include "ui/dashboard/DiagnosticsBinding.h"
#include "ui/detail/TileDetailBinding.h"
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
    // The chip's ranking sheet, one at a time, in the chip's tint.
    auto ranking = std::make_shared<QPointer<QWidget>>();
    QObject::connect(&pane, &SensorsPane::hottestDetailRequested, &pane, [&bridge, &viewPreferences, &pane, ranking] {
        if (*ranking)
            return;
        TileKind hottest;
        hottest.value = TileKind::Case::hottest;
        CapsuleButton* chip = pane.hottestChip();
        *ranking = openTileDetail(bridge, viewPreferences,
                                  {hottest, "Hottest Sensors", "flame.fill", chip->look().tint}, chip);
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
