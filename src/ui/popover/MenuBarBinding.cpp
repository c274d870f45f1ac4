/*
 * Wires the popover to the controller in both directions. Going out, each observed section has one
 * function that reads an input from the controller and another that turns the input into a model
 * and renders it. Coming back, the widgets' signals call controller operations. Section widgets
 * are bound one at a time, as the view announces them, while the header, layout and banner are
 * bound once. What the controller does not hold, the current time and the "show all" choice, is
 * added when rendering, from the last input kept.
 */
#include "ui/popover/MenuBarBinding.h"

#include "app/control/FanController.h"
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "ui/popover/ActivationBanner.h"
#include "ui/popover/MenuBarView.h"
#include "ui/presets/TemporaryPresetMenu.h"

#include <memory>

namespace tavelin {

namespace {

// The longest beat the ticker keeps; an override's minutes left lag by no more than this.
constexpr double overrideRefreshSeconds = 10;

// The section decides which type the widget is cast to, with no check at run time, so the view
// must announce each widget with its own section. The widget is also the context of its
// connections, so Qt drops them when it is destroyed.
void bindSection(MenuBarView& view, ControllerBridge& bridge, PopoverConfig::Section section, QWidget* widget)
{
    // The handlers capture this reference by reference, which binds the controller itself and not
    // the local name. They can run after this function returns, but the controller must outlive
    // them.
    FanController& controller = bridge.controller();
    switch (section) {
    case PopoverConfig::Section::fans: {
        auto& fans = static_cast<PopoverFansSection&>(*widget);
        bridge.observeSection<PopoverFansInput>(
            &fans, "popoverFans", [&controller] { return popoverFansInput(controller); },
            [&fans](const PopoverFansInput& input) { fans.render(makePopoverFans(input)); });
        QObject::connect(&fans, &PopoverFansSection::quickModeChosen, &fans,
                         [&controller](QuickMode mode) { controller.setQuickMode(mode); });
        // The slider's speed becomes a constant mode, in a request that names this fan alone.
        QObject::connect(&fans, &PopoverFansSection::speedCommitted, &fans, [&controller](FanId fan, double rpm) {
            controller.setModes({{fan, FanMode::Constant {rpm}}}, true, false);
        });
        return;
    }
    case PopoverConfig::Section::systemMetrics: {
        auto& metrics = static_cast<PopoverMetricsSection&>(*widget);
        bridge.observeSection<SystemSnapshot>(
            &metrics, "popoverMetrics", [&controller] { return metricsSectionInput(controller); },
            [&metrics](const SystemSnapshot& stats) { metrics.render(metricItems(stats)); });
        return;
    }
    case PopoverConfig::Section::topProcesses: {
        auto& processes = static_cast<PopoverProcessesSection&>(*widget);
        bridge.observeSection<PopoverProcessesInput>(
            &processes, "popoverProcesses", [&controller] { return popoverProcessesInput(controller); },
            [&processes](const PopoverProcessesInput& input) { processes.render(input); });
        return;
    }
    case PopoverConfig::Section::temperatures: {
        auto& temperatures = static_cast<PopoverTemperaturesSection&>(*widget);
        // Shared by the observer, which stores each input here, and the toggle handler, which
        // draws from it. Both run after this function has returned, so they share ownership. A
        // toggle before the first input draws an empty section.
        auto last = std::make_shared<TemperaturesSectionInput>();
        bridge.observeSection<TemperaturesSectionInput>(
            &temperatures, "popoverTemperatures", [&controller] { return temperaturesSectionInput(controller); },
            [&temperatures, &view, last](const TemperaturesSectionInput& input) {
                *last = input;
                temperatures.render(makeTemperaturesSection(input, view.showAllTemps()));
            });
        QObject::connect(&temperatures, &PopoverTemperaturesSection::toggleRequested, &temperatures,
                         [&temperatures, &view, last] {
                             // The choice lives in the view and not in this widget, so a section
                             // created later starts with it. It is no part of the observed input,
                             // so changing it must be followed by a render here.
                             view.setShowAllTemps(!view.showAllTemps());
                             temperatures.render(makeTemperaturesSection(*last, view.showAllTemps()));
                         });
        return;
    }
    case PopoverConfig::Section::presets: {
        auto& presets = static_cast<PopoverPresetsSection&>(*widget);
        presets.setTemporaryMenuFiller(temporaryPresetMenuFiller(temporaryPresetMenuSource(controller, bridge.clock())));
        bridge.observeSection<PopoverPresetsInput>(
            &presets, "popoverPresets", [&controller] { return popoverPresetsInput(controller); },
            [&presets](const PopoverPresetsInput& input) { presets.render(makePresetsSection(input)); });
        QObject::connect(&presets, &PopoverPresetsSection::presetChosen, &presets, [&controller](const Uuid& id) {
            // Looked up in the whole list, hidden presets too.
            for (const Preset& preset : popoverPresetList(controller)) {
                // Checked again at the moment of choice, since the controller may have changed
                // after the picker was drawn. An unknown identifier, or a preset that cannot be
                // applied now, does nothing.
                if (preset.id == id && controller.canApply(preset)) {
                    controller.apply(preset, true);
                    return;
                }
            }
        });
        return;
    }
    }
}

} // namespace

void bindMenuBarView(MenuBarView& view, ControllerBridge& bridge)
{
    FanController& controller = bridge.controller();
    const Clock& clock = bridge.clock();
    // Before the first layout renders, so every section is bound from its start.
    QObject::connect(&view, &MenuBarView::sectionCreated, &view,
                     [&view, &bridge](PopoverConfig::Section section, QWidget* widget) {
                         bindSection(view, bridge, section, widget);
                     });

    // Lets the ticker redraw the header without reading the controller again.
    auto lastHeader = std::make_shared<MenuBarHeaderInput>();
    bridge.observeSection<MenuBarHeaderInput>(
        &view, "popoverHeader", [&controller] { return menuBarHeaderInput(controller); },
        [&view, &clock, lastHeader](const MenuBarHeaderInput& input) {
            *lastHeader = input;
            // The time is taken here and kept out of the input, so that its passing alone does not
            // make two inputs differ.
            view.renderHeader(makeMenuBarHeader(input, clock.wallNow()));
        });
    // The override's time left counts down on the beat, only while the popover is on screen.
    auto* ticker = new AlignedTicker(view.banner(), bridge.queue(), clock, [&view, &clock, lastHeader] {
        // Without an override the beat has nothing to update and the header is left as it is.
        if (lastHeader->activation.temporaryOverride)
            view.renderHeader(makeMenuBarHeader(*lastHeader, clock.wallNow()));
    });
    ticker->setInterval(overrideRefreshSeconds);

    bridge.observeSection<MenuBarLayoutInput>(
        &view, "popoverLayout", [&controller] { return menuBarLayoutInput(controller); },
        [&view](const MenuBarLayoutInput& input) { view.renderLayout(makeMenuBarLayout(input)); });

    // Automatic is applied as a preset, by the same call as one chosen in the presets section.
    QObject::connect(&view, &MenuBarView::returnToAutomaticRequested, &view,
                     [&controller] { controller.apply(Preset::automatic(), true); });
    ActivationBanner* banner = view.banner();
    QObject::connect(banner, &ActivationBanner::endOverrideRequested, banner,
                     [&controller] { controller.cancelTemporaryOverride(); });
    QObject::connect(banner, &ActivationBanner::pauseRequested, banner,
                     [&controller](const Uuid& ruleID) { controller.pauseCurrentScheduleOccurrence(ruleID); });
    // The controller's one way to resume; it does nothing while a factory reset runs.
    QObject::connect(banner, &ActivationBanner::resumeRequested, banner,
                     [&controller](const std::optional<Uuid>& ruleID) { controller.resumeScheduleOccurrences(ruleID); });
}

} // namespace tavelin
