/*
 * Checks that a change in the controller redraws just the sections of the main window that depend
 * on it, by comparing the bridge's draw counters before and after. Each case gets its own fixture,
 * bridge and window, lets them come to rest, applies one change and collects the sections whose
 * counter moved. The table of expected sets thus records which section reads which value.
 */
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "ui/common/ShellActions.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowBinding.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The names under which the bridge counts draws. A section that isn't listed here is never
// compared, so a needless redraw of it would go unnoticed.
const char* const sections[] = {"fans",       "fanCard",   "systemHeader", "overview",      "history",
                                "processes",  "sensors",   "presetBar",    "statusBar",     "sparklineBeat",
                                "chartBeat",  "diagnostics"};

// Which sections of the main window drew again after one change of the controller: a fan reading
// draws the fan's card, not the history or the process list.
TEST(SectionRendersTest, EachChangeRedrawsOnlyTheSectionsThatReadIt)
{
    // The sets are compared as a whole, so a section that fails to draw is as wrong as one that
    // draws without need. An empty set means that none of the listed sections may draw, as for a
    // repeated reading or an error to show.
    const struct
    {
        const char* change;
        std::function<void(TestFixtureController&)> apply;
        std::set<std::string> redrawn;
    } cases[] = {
        {"the same reading again", [](TestFixtureController& f) { f.nextReading(); }, {}},
        {"a fan's speed",
         [](TestFixtureController& f) {
             // The poller's reading is edited in place and reaches the controller only with
             // nextReading(). Adding to the value makes it differ from the one before, whatever
             // that was.
             f.poller.reading.fans[0].currentRPM += 150;
             f.nextReading();
         },
         {"fanCard"}},
        {"a sensor's temperature",
         [](TestFixtureController& f) {
             f.poller.reading.sensors[0].value += 3;
             f.nextReading();
         },
         {"overview", "sensors"}},
        {"the busiest processes",
         [](TestFixtureController& f) {
             f.poller.reading.topProcesses = {ProcessSample {.id = 42, .name = "make", .cpuPercent = 90}};
             f.nextReading();
         },
         {"processes"}},
        {"thermal pressure",
         [](TestFixtureController& f) {
             f.poller.reading.stats.thermalState = ThermalState::fair;
             f.nextReading();
         },
         // The sensors pane's health footer counts the pressure warning.
         {"systemHeader", "overview", "sensors", "diagnostics"}},
        {"low power mode",
         [](TestFixtureController& f) {
             f.poller.reading.stats.isLowPowerMode = true;
             f.nextReading();
         },
         // The health report's thermal line names Low Power Mode.
         {"systemHeader", "overview", "diagnostics"}},
        {"the temperature unit", [](TestFixtureController& f) { f.controller->setUnit(TemperatureUnit::fahrenheit); },
         {"overview", "sensors", "history"}},
        {"the chart refresh interval", [](TestFixtureController& f) { f.controller->setChartRefreshInterval(5); },
         {"sparklineBeat", "chartBeat"}},
        {"an error to show", [](TestFixtureController& f) { f.controller->setLastError("refused"); }, {}},
        {"the helper state", [](TestFixtureController& f) { f.controller->installHelper(); },
         {"fans", "sensors", "presetBar", "statusBar", "diagnostics"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TestFixtureController fixture(true);
        ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
        MainWindow window;
        bindMainWindow(window, bridge, ShellActions {});
        window.show();
        // The diagnostics card is drawn only while its popover is open.
        window.findChild<QAbstractButton*>("healthFooter")->click();
        // Opening the popover, turning on the live display and taking a first reading can each
        // cause draws. All of it happens before the counters are noted, so that none of it is put
        // down to the change.
        fixture.controller->setLiveDisplay(1, true);
        fixture.nextReading();
        // A wait of zero still runs the events that are pending, which lets draws left over from
        // the set-up finish first.
        QTest::qWait(0);
        std::map<std::string, int> before;
        for (const char* section : sections)
            before[section] = bridge.sectionRenders(section);

        c.apply(fixture);
        // Some changes come with a reading and others only alter the controller. Settling runs the
        // posted work in both cases, and the wait after it gives the window its turn to draw.
        fixture.settle();
        QTest::qWait(0);
        std::set<std::string> redrawn;
        for (const char* section : sections) {
            // Any difference counts once, so the test limits which sections draw and not how often
            // one of them does.
            if (bridge.sectionRenders(section) != before[section])
                redrawn.insert(section);
        }
        EXPECT_EQ(redrawn, c.redrawn);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
