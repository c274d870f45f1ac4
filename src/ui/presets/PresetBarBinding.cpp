/*
 * Connects the bar to the controller in both directions. Controller state is read into a
 * PresetBarInput, turned into a model with the current time and rendered; the bar's signals call
 * controller operations, whose effect comes back through the observed section. The last input is
 * shared with a ticker, so the time left on an override can advance without a new reading. The
 * handlers hold references into the bridge, so the bridge must outlive the bar.
 */
#include "ui/presets/PresetBarBinding.h"

#include "app/control/FanController.h"
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/SheetHost.h"
#include "ui/editors/PresetEditorSheet.h"
#include "ui/presets/PresetBar.h"
#include "ui/presets/TemporaryPresetMenu.h"

#include <memory>

namespace tavelin {

namespace {

// The longest beat the ticker keeps; an override's minutes left lag by no more than this.
constexpr double overrideRefreshSeconds = 10;

} // namespace

void bindPresetBar(PresetBar& bar, ControllerBridge& bridge, SheetHost* sheets)
{
    FanController& controller = bridge.controller();
    const Clock& clock = bridge.clock();
    // Shared by the observer, which writes it, and the ticker, which reads it. It outlives this
    // function because both closures hold a reference count.
    auto last = std::make_shared<PresetBarInput>();
    bridge.observeSection<PresetBarInput>(
        &bar, "presetBar", [&controller] { return presetBarInput(controller); },
        [&bar, &clock, last](const PresetBarInput& input) {
            *last = input;
            bar.render(makePresetBar(input, clock.wallNow()));
        });
    // The model depends on the time as well as the input, so the same input can give a new text
    // later. Without an override the beat does nothing; with one, render() still drops a model
    // that has not changed.
    auto* ticker = new AlignedTicker(&bar, bridge.queue(), clock, [&bar, &clock, last] {
        if (last->temporaryOverride)
            bar.render(makePresetBar(*last, clock.wallNow()));
    });
    ticker->setInterval(overrideRefreshSeconds);
    // Also reaches chips that have been drawn by now, since the setter hands the filler on to them
    // and rebuilds the timed menu.
    bar.setTemporaryMenuFiller(temporaryPresetMenuFiller(temporaryPresetMenuSource(controller, clock)));

    QObject::connect(&bar, &PresetBar::applyRequested, &bar,
                     [&controller](const Preset& preset) { controller.apply(preset, true); });
    QObject::connect(&bar, &PresetBar::automaticRequested, &bar,
                     [&controller] { controller.apply(Preset::automatic(), true); });
    QObject::connect(&bar, &PresetBar::duplicateRequested, &bar, [&controller, &bar, &bridge](const Preset& preset) {
        // The copy is captured by value because the handler runs later, after this slot has
        // returned. The single-shot connection fires for the next refresh and then removes itself;
        // without that, every later refresh would open the editor again.
        const Preset copy = controller.duplicatePreset(preset);
        // The editor opens once the bar has drawn the copy's chip at the end of the strip.
        QObject::connect(&bridge, &ControllerBridge::refreshed, &bar, [&bar, copy] { bar.openEditor(copy); },
                         Qt::SingleShotConnection);
    });
    QObject::connect(&bar, &PresetBar::deleteRequested, &bar,
                     [&controller](const Preset& preset) { controller.deletePreset(preset); });
    QObject::connect(&bar, &PresetBar::cancelOverrideRequested, &bar,
                     [&controller] { controller.cancelTemporaryOverride(); });
    QObject::connect(&bar, &PresetBar::pauseRequested, &bar,
                     [&controller](const Uuid& ruleID) { controller.pauseCurrentScheduleOccurrence(ruleID); });
    QObject::connect(&bar, &PresetBar::resumeRequested, &bar, [&controller](const std::optional<Uuid>& ruleID) {
        controller.resumeScheduleOccurrences(ruleID);
    });
    // The null test is made once, here, so the handler can use `sheets` without checking. An empty
    // preset is passed on as it is and asks for a new one.
    if (sheets)
        QObject::connect(&bar, &PresetBar::editorRequested, &bar,
                         [sheets, &bridge](const std::optional<Preset>& preset) {
                             sheets->present(new PresetEditorSheet(bridge, PresetEditorRequest {preset}));
                         });
}

} // namespace tavelin
