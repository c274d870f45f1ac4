/*
 * Connects a main window to the controller in a single pass. State flows outward through the
 * bridge, whose observers render the content's banner and error and the status bar; user actions
 * flow back through Qt signals to the controller or to the shell's actions. The controller,
 * machine info and clock are held by reference in these closures, so they must outlive the window.
 * Order matters in two places: view preferences are settled before a pane is bound to them, and
 * the fan control sheet is connected before the dashboard.
 */
#include "ui/shell/MainWindowBinding.h"

#include "app/hardware/MachineInfo.h"
#include "app/model/AppConfiguration.h"
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "ui/common/SheetHost.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/dashboard/FanCard.h"
#include "ui/editors/FanControlSheet.h"
#include "ui/presets/PresetBarBinding.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ShellModel.h"
#include "ui/shell/StatusBar.h"
#include "ui/common/ShellActions.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "ui/sensors/SensorsBinding.h"

#include <memory>

namespace tavelin {

namespace {

// A card's "Control…" sets the window's editing fan; while it holds one, that fan's control sheet
// is up, and closing the sheet clears it. Connected before the dashboard makes its first cards.
void bindFanControlSheet(ContentView& content, ControllerBridge& bridge)
{
    FanController& controller = bridge.controller();
    // The card's id is copied, and the fan is looked up among the live fans at the time of the
    // click, so the sheet opens on current values. A fan that has gone by then matches nothing and
    // the click has no effect.
    QObject::connect(content.dashboard(), &DashboardPane::fanCardCreated, &content,
                     [&content, &controller](FanCard* card) {
                         card->setEditable(true);
                         QObject::connect(card, &FanCard::editRequested, card,
                                          [&content, &controller, id = card->fanID()] {
                                              for (const Fan& fan : controller.liveFans())
                                                  if (fan.id == id)
                                                      content.setEditingFan(fan);
                                          });
                     });
    // Clearing the editing fan may bring control back here, and the empty case returns at once.
    // The check for a current sheet comes first so that no FanControlSheet is constructed when
    // another is up.
    QObject::connect(&content, &ContentView::editingFanChanged, &content, [&content, &bridge] {
        const std::optional<Fan>& fan = content.editingFan();
        if (!fan)
            return;
        // Another sheet is up (the preset editor): this one is not shown, so nothing is editing.
        if (content.sheets()->current() || !content.sheets()->present(new FanControlSheet(bridge, *fan)))
            content.setEditingFan(std::nullopt);
    });
    QObject::connect(content.sheets(), &SheetHost::dismissed, &content,
                     [&content] { content.setEditingFan(std::nullopt); });
}

} // namespace

void bindMainWindow(MainWindow& window,
                    ControllerBridge& bridge,
                    const ShellActions& actions,
                    PreferencesStore* viewPreferences)
{
    FanController& controller = bridge.controller();
    const MachineInfo& machine = MachineInfo::current();
    window.setTitles(QString::fromStdString(mainWindowTitle(machine.name)), QString::fromStdString(machine.chip));

    ContentView& content = *window.content();
    const bool allowsHelper = AppConfiguration::current().allowsHelperTransport();
    bridge.observe(&content, [&content, &controller, allowsHelper] {
        content.render({helperBanner(controller.helperState(), allowsHelper), controller.lastError()});
    });
    QObject::connect(&content, &ContentView::installHelperRequested, &content,
                     [&controller] { controller.installHelper(); });
    // The controller is written to only when it holds an error, so dismissing an alert whose error
    // is already gone changes nothing.
    QObject::connect(&content, &ContentView::errorDismissed, &content, [&controller] {
        if (controller.lastError())
            controller.setLastError(std::nullopt);
    });
    // The callback is copied, so it does not depend on `actions` outliving this call; it may be
    // empty, and then the request is ignored.
    QObject::connect(&window, &MainWindow::settingsRequested, &window, [open = actions.openSettings] {
        if (open)
            open();
    });
    if (viewPreferences) {
        // This must run before the sensors pane and the dashboard are bound below, or they would
        // start from a store that lacks the moved values.
        moveViewPreferences(controller.defaults(), *viewPreferences);
    } else {
        auto* kept = new MemoryPreferencesStore;
        // QWidget deletes its child widgets before QObject emits destroyed, so the store outlasts
        // the panes inside the window.
        QObject::connect(&window, &QObject::destroyed, [kept] { delete kept; });
        viewPreferences = kept;
    }
    bindSensorsPane(*content.sensorsPane(), bridge, *viewPreferences);
    bindPresetBar(*content.presetBar(), bridge, content.sheets());
    StatusBar& statusBar = *content.statusBar();
    const Clock& clock = bridge.clock();
    // Shared by the observer and the ticker: the first stores each new input, the second renders
    // it again with a later time without reading the controller. Both closures own it, so it lives
    // as long as either.
    auto lastStatus = std::make_shared<StatusBarInput>();
    bridge.observeSection<StatusBarInput>(
        &statusBar, "statusBar", [&controller] { return statusBarInput(controller); },
        [&statusBar, &machine, &clock, lastStatus](const StatusBarInput& input) {
            *lastStatus = input;
            statusBar.render(statusBarModel(input, machine, clock.wallNow()));
        });
    // The session length advances a minute at a time; the ticker's longest beat keeps it within
    // seconds of the minute.
    auto* sessionTicker = new AlignedTicker(&statusBar, bridge.queue(), clock, [&statusBar, &machine, &clock, lastStatus] {
        statusBar.render(statusBarModel(*lastStatus, machine, clock.wallNow()));
    });
    sessionTicker->setInterval(10);
    bindFanControlSheet(content, bridge);
    bindDashboard(*content.dashboard(), bridge, actions, *viewPreferences);
}

} // namespace tavelin
