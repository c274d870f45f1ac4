/*
 * Wires the dashboard's widgets to the controller. For each section it registers a pair of
 * functions with the bridge: one reads an input from the controller, the other turns that input
 * into a draw. In the other direction, the widgets' signals become controller calls or stored view
 * preferences. The lambdas hold the bridge, the controller and the preferences by reference, so
 * these must outlive the pane and its cards.
 */
#include "ui/dashboard/DashboardBinding.h"

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "platform/settings/PreferencesStore.h"
#include "ui/chart/SeriesChart.h"
#include "ui/common/HistorySparkline.h"
#include "ui/common/ShellActions.h"
#include "ui/common/SpinningFan.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/dashboard/FanCard.h"
#include "ui/detail/TileDetailBinding.h"

#include <QLocale>
#include "ui/dashboard/OverviewGrid.h"

namespace tavelin {

namespace {

// How many speeds a fan card's sparkline shows, and the smallest range it stretches to fill.
constexpr std::size_t fanSparklineLimit = 120;
constexpr double fanSparklineMinSpan = 400;
constexpr int fanSparklineHeight = 20;
// A tile's sparkline: the last 90 values, 18 points high.
constexpr std::size_t overviewSparklineLimit = 90;
constexpr int overviewSparklineHeight = 18;

// Runs once for each new card, from the pane's fanCardCreated signal. The observation and the
// connection are both tied to the card, so a card removed later takes its wiring with it.
void bindFanCard(FanCard& card, ControllerBridge& bridge)
{
    FanController& controller = bridge.controller();
    const FanId fan = card.fanID();
    card.gauge()->icon()->followWindow(bridge.queue());
    card.setSparkline(new HistorySparkline(bridge, "fan." + std::to_string(fan), fanSparklineLimit,
                                           fanSparklineMinSpan, fanSparklineHeight));
    // Read once and captured by value, which keeps fanCardInput free of Qt. A card keeps the
    // separator it was bound with even if the default locale changes later.
    const std::string groupSeparator = QLocale().groupSeparator().toStdString();
    bridge.observeSection<FanCardInput>(
        &card, "fanCard", [&controller, fan, groupSeparator] { return fanCardInput(controller, fan, groupSeparator); },
        [&card](const FanCardInput& input) {
            // A fan that left the reading keeps its last look until the fans section drops its card.
            if (input.fan)
                card.render(makeFanCard(*input.fan, input));
        });
    // The list names this fan alone. A commit of 1800 on fan 0, for example, sends the single pair
    // of fan 0 and Constant {1800}.
    QObject::connect(&card, &FanCard::speedCommitted, &card, [&controller, fan](double rpm) {
        controller.setModes({{fan, FanMode::Constant {rpm}}}, true, false);
    });
}

// Restores the stored metric and range, then draws the history and saves later choices. With no
// stored metric the card starts on temperatures.
void bindHistoryCard(HistoryCard& card, ControllerBridge& bridge, PreferencesStore& defaults)
{
    FanController& controller = bridge.controller();
    // The choices are the card's own; a stored text that names no metric stays as stored until the
    // user picks one.
    card.setChoices(defaults.stringForKey(historyText::metricKey).value_or(rawValue(HistoryMetric::temperatures)),
                    storedRange(defaults.objectForKey(historyText::rangeKey)));
    card.setChart(new SeriesChart(bridge));
    bridge.observeSection<HistoryInput>(
        &card, "history", [&controller] { return historyInput(controller); },
        [&card](const HistoryInput& input) { card.render(input); });
    // Connected after setChoices, so nothing the card might emit while restoring is written back
    // to the store. The choice goes to the preferences alone; the controller is not told.
    QObject::connect(&card, &HistoryCard::metricChosen, &card, [&defaults](HistoryMetric metric) {
        defaults.set(PreferenceValue {std::string(rawValue(metric))}, historyText::metricKey);
    });
    QObject::connect(&card, &HistoryCard::rangeChosen, &card,
                     [&defaults](double seconds) { defaults.set(PreferenceValue {seconds}, historyText::rangeKey); });
}

} // namespace

void bindDashboard(DashboardPane& pane,
                   ControllerBridge& bridge,
                   const ShellActions& actions,
                   PreferencesStore& viewPreferences)
{
    FanController& controller = bridge.controller();
    // Before the first fans render, so every card is bound from its start.
    QObject::connect(&pane, &DashboardPane::fanCardCreated, &pane,
                     [&bridge](FanCard* card) { bindFanCard(*card, bridge); });
    bridge.observeSection<FansSectionInput>(
        &pane, "fans", [&controller] { return fansSectionInput(controller); },
        [&pane](const FansSectionInput& input) { pane.renderFans(makeFansSection(input)); });
    bridge.observeSection<SystemHeaderInput>(
        &pane, "systemHeader", [&controller] { return systemHeaderInput(controller); },
        [&pane](const SystemHeaderInput& input) { pane.renderSystemHeader(makeSystemHeader(input)); });
    // The icons are copied into the lambda because `actions` is a reference that need not outlive
    // this call, while the opener stays with the pane. The opener hands back what openTileDetail
    // returns, which the pane uses to tell whether the thermal detail is open.
    pane.setDetailOpener(
        [&bridge, &viewPreferences, icons = actions.processIcons](const TileDetailSubject& subject, QWidget* anchor) {
            return openTileDetail(bridge, viewPreferences, subject, anchor, icons);
        });
    OverviewGrid& grid = *pane.overviewGrid();
    // Set before the overview section is observed, so the grid has its factory by the first
    // render. Here the grid supplies the smallest range for each key, where the fan cards use one
    // fixed value.
    grid.setSparklineFactory([&bridge](const std::string& key, double minSpan) {
        return new HistorySparkline(bridge, key, overviewSparklineLimit, minSpan, overviewSparklineHeight);
    });
    bridge.observeSection<OverviewTilesInput>(
        &grid, "overview", [&controller] { return overviewTilesInput(controller); },
        [&grid](const OverviewTilesInput& input) { grid.render(buildTiles(input)); });
    bindHistoryCard(*pane.historyCard(), bridge, viewPreferences);
    TopProcessesCard& processes = *pane.topProcessesCard();
    // The icon support is in place before the first list of processes can be rendered.
    processes.setIconSupport(actions.processIcons, &bridge.queue());
    bridge.observeSection<TopProcessesInput>(
        &processes, "processes", [&controller] { return topProcessesInput(controller); },
        [&processes](const TopProcessesInput& input) { processes.render(makeTopProcesses(input)); });

    QObject::connect(&pane, &DashboardPane::quickModeChosen, &pane,
                     [&controller](QuickMode mode) { controller.setQuickMode(mode); });
    QObject::connect(&pane, &DashboardPane::restoreSavedProfileRequested, &pane, [&controller] {
        // Puts back the modes saved at the last launch and lifts the suspension of fan control.
        controller.setModes(controller.savedModes(), true, false);
    });
    // `send` is a copy for the same reason as the icons above. It may be empty, in which case the
    // request does nothing.
    QObject::connect(&pane, &DashboardPane::sendCrashReportRequested, &pane, [send = actions.sendCrashReport] {
        if (send)
            send();
    });
}

} // namespace tavelin
