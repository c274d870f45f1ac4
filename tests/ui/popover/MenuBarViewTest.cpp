/*
 * Puts the menu bar popover on screen and checks its widgets, their sizes and what their buttons
 * do. Most tests use the Popover struct, where a fixture controller feeds the view through a
 * bridge: a change goes into the controller or its readings, flush() carries it to the widgets,
 * and clicks travel the other way. The remaining tests skip the controller and hand models
 * straight to a view or section. Widgets are found by object name, so those names are part of what
 * is tested. Reading a widget after a controller change without flush() may show the old state.
 */
#include "desktop/AlignedTicker.h"
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/ActivationRow.h"
#include "ui/common/ProcessRow.h"
#include "ui/popover/ActivationBanner.h"
#include "ui/popover/MenuBarBinding.h"
#include "ui/popover/MenuBarView.h"
#include "ui/shell/MenuBarPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <set>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;
using Section = PopoverConfig::Section;

// The fixture controller in the tray's panel, bound and on screen.
struct Popover
{
    // The order of these members matters: the bridge refers to the fixture, and the view is taken
    // from the panel, so each must come after what it uses. Destruction runs in reverse and takes
    // the bridge down before the controller.
    TestFixtureController fixture {true};
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    MenuBarPanel panel;
    MenuBarView& view = *panel.view();

    Popover()
    {
        // Binding comes before the panel is shown, and the first reading is taken at the end, so a
        // test starts with a view already filled from the fixture.
        bindMenuBarView(view, bridge);
        panel.show();
        fixture.controller->setLiveDisplay(1, true);
        fixture.nextReading();
        flush();
    }
    // The controller's pending work runs first and Qt's event loop second, so events posted while
    // the widgets were updated are handled before the test looks at them.
    void flush()
    {
        fixture.settle();
        QTest::qWait(0);
    }
    // Replaces the set of hidden sections instead of adding to it: a section missing from the new
    // set comes back. The rest of the configuration is read first and kept.
    void hide(std::set<Section> sections)
    {
        PopoverConfig config = fixture.controller->popoverConfig();
        config.hiddenSections = std::move(sections);
        fixture.controller->setPopoverConfig(config);
        flush();
    }
    // Gives the first match below the panel, or null if there is none. Where a name occurs in
    // several rows, a test has to search within the section instead.
    template <class T>
    T* find(const char* name) const
    {
        return panel.findChild<T*>(name);
    }
};

// Separators become a dash so that their position can be compared too. Texts are taken raw, which
// leaves an escaped ampersand doubled.
QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? "—" : action->text());
    return texts;
}

TEST(MenuBarViewTest, FixturePopoverShowsEverySection)
{
    Popover popover;
    EXPECT_EQ(popover.panel.width(), 344);
    EXPECT_FALSE(popover.find<QWidget>("popoverHeader")->isVisible()) << "no guard, no banner: no header";
    EXPECT_FALSE(popover.find<QWidget>("headerDivider")->isVisible());
    EXPECT_FALSE(popover.find<QWidget>("statusRow")->isVisible()) << "fans and presets shown";
    EXPECT_FALSE(popover.find<QWidget>("helperRow")->isVisible()) << "helper connected";

    EXPECT_EQ(popover.find<QLabel>("fanName")->text(), "Example Fan");
    EXPECT_EQ(popover.find<QLabel>("fanSpeed")->text(), "2400 rpm");
    EXPECT_EQ(popover.find<QLabel>("measuringLabel")->text(), "Measuring process activity…");
    EXPECT_TRUE(popover.find<QLabel>("measuringLabel")->isVisible());
    QStringList sensors;
    for (const QLabel* value : popover.view.section(Section::temperatures)->findChildren<QLabel*>("sensorValue"))
        sensors << value->text();
    EXPECT_EQ(sensors, QStringList({"48°C", "42°C"}));
    QStringList metrics;
    // A metrics row may contain hidden pills, whose labels are still children of the section.
    // Asking for visibility relative to the panel leaves them out.
    for (const QLabel* label : popover.view.section(Section::systemMetrics)->findChildren<QLabel*>("metricLabel"))
        if (label->isVisibleTo(&popover.panel))
            metrics << label->text();
    EXPECT_TRUE(metrics.contains("Thermal"));

    // The height is checked twice: against its limits of 44 and the room, and then against the
    // model's own formula, rounded up because widgets have whole-pixel heights.
    const int scroll = popover.find<QScrollArea>("popoverScrollArea")->height();
    EXPECT_GE(scroll, 44);
    EXPECT_LE(scroll, popover.view.scrollRoom());
    EXPECT_EQ(scroll,
              static_cast<int>(std::ceil(scrollAreaHeight(popover.view.contentHeight(), popover.view.scrollRoom()))))
        << "the scroll area follows its measured content";
    // Without this, the comparison above could also hold for a view that never measured anything
    // and still used its starting height.
    EXPECT_NE(popover.view.contentHeight(), popoverHeight::initial);
    writePictures(&popover.panel, "popover-fixture");
}

// At a larger desktop font the panel is as tall as its content, as far as the screen has room:
// only content taller than that scrolls, and the panel stays on the screen.
TEST(MenuBarViewTest, PanelGrowsWithItsContentWithinTheScreen)
{
    const QFont standard = QApplication::font();
    // The font belongs to the whole application. The destructor puts it back however the test
    // ends, so later tests measure with the standard one.
    const struct Restore
    {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{standard};
    QFont large = standard;
    large.setPointSizeF(11);
    // Set before the popover is built, so its widgets take their first measurements in the larger
    // font.
    QApplication::setFont(large);
    Popover popover;
    auto* scroll = popover.find<QScrollArea>("popoverScrollArea");
    const int room = popover.view.scrollRoom();
    const QRect area = popover.panel.screen()->availableGeometry();
    // The room is what the screen leaves after the parts of the panel outside the scroll area and
    // the clearance. With 1000 available, a panel of 700 and a scroll area of 500, those parts
    // take 200, which leaves 800 less the clearance.
    EXPECT_EQ(room, area.height() - (popover.panel.height() - scroll->height()) - MenuBarView::trayClearance);
    const int content = static_cast<int>(std::ceil(popover.view.contentHeight()));
    // The outcome depends on the screen the test runs on, so both cases are allowed for: content
    // that fits gets its own height, and taller content gets the room and a scroll bar.
    EXPECT_EQ(scroll->height(), std::clamp(content, 44, room));
    EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), content > room);
    EXPECT_LE(popover.panel.height(), area.height());
    writePictures(&popover.panel, "popover-11pt");

    // Content a little taller than the room: the panel takes all the room and scrolls the rest.
    popover.view.contentHeightReported(room + 17);
    // A reported height takes effect at once, so no flush is needed. 17 over the room is cut to
    // the room, and 17 under it is used as it stands.
    EXPECT_EQ(scroll->height(), room);
    EXPECT_LE(popover.panel.height(), area.height());
    popover.view.contentHeightReported(room - 17);
    EXPECT_EQ(scroll->height(), room - 17);
}

TEST(MenuBarViewTest, StatusRowAndReturnToAutomatic)
{
    Popover popover;
    popover.hide({Section::fans, Section::systemMetrics, Section::topProcesses, Section::temperatures, Section::presets});
    EXPECT_FALSE(popover.find<QWidget>("panelSection-fans")) << "a hidden section has no place";
    // Row and button are looked up once and used again after the next layout, so the view has to
    // keep these widgets while sections come and go.
    auto* row = popover.find<QWidget>("statusRow");
    ASSERT_TRUE(row->isVisible());
    EXPECT_FALSE(popover.find<QWidget>("statusDivider")->isVisible()) << "no section above it";
    auto* back = popover.find<QPushButton>("returnToAutomaticButton");
    EXPECT_EQ(popover.find<QLabel>("statusRowText")->text(), "Fans on Automatic");
    EXPECT_FALSE(back->isEnabled()) << "nothing controlled, every mode automatic";
    // The view measures its content when the content's layout request arrives, a turn or more
    // after the sections went: wait for the scroll area, then for the window that follows it.
    auto* scroll = popover.find<QScrollArea>("popoverScrollArea");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return scroll->height() == popover.view.scrollContent()->layout()->totalSizeHint().height(); }, 2000))
        << "the scroll area shrinks to its content";
    // The panel is compared with its own size hint, which is right only after the scroll area has
    // its final height; that is why this wait comes second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popover.panel.height() == popover.panel.sizeHint().height(); }, 2000))
        << "the popover follows its content";

    // This brings back metrics, processes and temperatures, as the new set no longer names them.
    // The row now has sections above it and gets its divider.
    popover.hide({Section::fans, Section::presets});
    EXPECT_TRUE(popover.find<QWidget>("statusDivider")->isVisible());
    EXPECT_FALSE(popover.view.section(Section::systemMetrics)->parentWidget()->findChild<QWidget*>("sectionDivider")
                     ->isVisible())
        << "no divider above the first section";
    // A single constant mode is enough to enable the button, as not every fan is automatic any
    // more. The click must then reach the controller and make the Automatic preset active.
    popover.fixture.controller->setModes({{0, FanMode::Constant {3000}}}, true, false);
    popover.flush();
    ASSERT_TRUE(back->isEnabled()) << "one fan in a constant mode";
    back->click();
    popover.flush();
    EXPECT_TRUE(popover.fixture.controller->isActive(Preset::automatic()));
}

TEST(MenuBarViewTest, PresetPickerAndTimerMenu)
{
    Popover popover;
    FanController& controller = *popover.fixture.controller;
    auto* picker = popover.find<QComboBox>("presetPicker");
    ASSERT_TRUE(picker);
    const int quiet = picker->findText("Quiet");
    ASSERT_GE(quiet, 0);
    picker->setCurrentIndex(quiet);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the test emits it by hand.
    emit picker->activated(quiet);
    popover.flush();
    EXPECT_TRUE(controller.isActive(Preset::quiet()));
    EXPECT_EQ(picker->currentText(), "Quiet");
    // The Custom entry is there when no listed preset is active, so choosing Quiet must also have
    // removed it.
    EXPECT_EQ(picker->findText("Custom"), -1) << "a visible preset is active";

    QMenu* timer = popover.find<QToolButton>("timerMenu")->menu();
    EXPECT_FALSE(actionTexts(timer).contains("Automatic")) << "no Automatic in the timer menu";
    QMenu* quietItems = nullptr;
    for (QAction* action : timer->actions())
        if (action->text() == "Quiet")
            quietItems = action->menu();
    ASSERT_TRUE(quietItems);
    // The submenu is filled when it is about to open. Nothing opens it here, so the signal is sent
    // by hand, and sent again below once applications are running.
    emit quietItems->aboutToShow();
    EXPECT_EQ(actionTexts(quietItems),
              QStringList({"For 15 minutes", "For 30 minutes", "For 1 hour", "For 2 hours", "Until 18:00"}))
        << "no application running: no divider, no submenu";

    // Two processes share a name and differ in their process id. The text cannot tell them apart,
    // so the choice has to travel in the action's data.
    controller.setRunningAppsForTesting({{"org.example.A", "Ed & Co", 101, std::nullopt},
                                         {"org.example.B", "Ed & Co", 202, std::nullopt}},
                                        std::nullopt);
    emit quietItems->aboutToShow();
    QMenu* apps = quietItems->findChild<QMenu*>("untilAppQuitsMenu");
    ASSERT_TRUE(apps) << "filled afresh when opened";
    // A single ampersand in a menu text marks a shortcut letter and would vanish, so names are
    // escaped by doubling it.
    EXPECT_EQ(actionTexts(apps), QStringList({"Ed && Co", "Ed && Co"})) << "two items, one per process";
    EXPECT_EQ(apps->actions().at(1)->data().toInt(), 202);
    apps->actions().at(1)->trigger();
    popover.flush();
    ASSERT_TRUE(controller.temporaryOverride());
    const auto* quits = std::get_if<TemporaryOverride::UntilAppQuits>(&controller.temporaryOverride()->expiry);
    ASSERT_TRUE(quits);
    // The second of the two equal names was chosen; 202 shows that the override follows that
    // process and not the first match.
    EXPECT_EQ(quits->process.pid, 202);

    // Clears the first override, so that the one found below can only come from the timed entry.
    controller.cancelTemporaryOverride();
    popover.flush();
    // Taken from the fixture's clock just before the choice, which allows an exact comparison with
    // the deadline. Index 2 is the entry for one hour, as in the list checked above.
    const WallTime chosenAt = popover.fixture.queue.clock().wallNow();
    quietItems->actions().at(2)->trigger();
    popover.flush();
    ASSERT_TRUE(controller.temporaryOverride());
    EXPECT_EQ(std::get<TemporaryOverride::Deadline>(controller.temporaryOverride()->expiry).date, chosenAt + 1h);
}

TEST(MenuBarViewTest, BannerEndsTheOverride)
{
    Popover popover;
    FanController& controller = *popover.fixture.controller;
    controller.applyTemporary(Preset::quiet(),
                              TemporaryOverride::Deadline {popover.fixture.queue.clock().wallNow() + 90min});
    popover.flush();
    ASSERT_TRUE(popover.find<QWidget>("popoverHeader")->isVisible());
    EXPECT_TRUE(popover.find<QWidget>("headerDivider")->isVisible());
    auto* row = popover.find<ActivationRow>("bannerStatusRow");
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->findChild<QLabel*>("bannerTrailing")->text(), "· 1h 30m left");
    writePictures(&popover.panel, "popover-override");
    // The ticker is checked only once the window is really exposed on screen, not merely shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover.panel));
    popover.flush();
    ASSERT_TRUE(popover.view.banner()->findChild<AlignedTicker*>());
    EXPECT_TRUE(popover.view.banner()->findChild<AlignedTicker*>()->isRunning());
    // The beat lags the minute by up to its 10 s.
    popover.fixture.queue.advanceBy(75s);
    // After 75 s, 88 minutes and 45 seconds remain and the label reads 1h 29m, so a started minute
    // counts in full. The advance is one minute, the 10 s of lag and a little to spare.
    popover.flush();
    EXPECT_EQ(row->findChild<QLabel*>("bannerTrailing")->text(), "· 1h 29m left") << "the time left counts down";
    QToolButton* end = row->action();
    EXPECT_EQ(end->text(), "End");
    // One click must end the override in the controller and take the whole header away, as nothing
    // else was keeping it visible.
    end->click();
    popover.flush();
    EXPECT_FALSE(controller.temporaryOverride());
    EXPECT_FALSE(popover.find<QWidget>("popoverHeader")->isVisible());
}

// The open popover draws again only the sections whose input changed.
TEST(MenuBarViewTest, EachChangeRedrawsOnlyItsSections)
{
    // These names are the keys under which the bridge counts renders, so they have to match the
    // names used when the view is bound.
    const char* const sections[] = {"popoverHeader", "popoverLayout",      "popoverFans",   "popoverMetrics",
                                    "popoverProcesses", "popoverTemperatures", "popoverPresets"};
    const struct
    {
        const char* change;
        std::function<void(TestFixtureController&)> apply;
        // Names the sections whose render count must have changed. A section missing from the set
        // must not have drawn, so an unneeded redraw fails the test just as a missing one does.
        std::set<std::string> redrawn;
    } cases[] = {
        {"the same reading again", [](TestFixtureController& f) { f.nextReading(); }, {}},
        {"a fan's speed",
         [](TestFixtureController& f) {
             // The poller's stored reading is edited in place, so the next reading differs from
             // the last in this one value.
             f.poller.reading.fans[0].currentRPM += 150;
             f.nextReading();
         },
         {"popoverFans"}},
        {"a sensor's temperature",
         [](TestFixtureController& f) {
             f.poller.reading.sensors[0].value += 3;
             f.nextReading();
         },
         {"popoverTemperatures"}},
        {"the busiest processes",
         [](TestFixtureController& f) {
             f.poller.reading.topProcesses = {ProcessSample {.id = 42, .name = "make", .cpuPercent = 90}};
             f.nextReading();
         },
         {"popoverProcesses"}},
        {"low power mode",
         [](TestFixtureController& f) {
             f.poller.reading.stats.isLowPowerMode = true;
             f.nextReading();
         },
         {"popoverMetrics"}},
        {"memory in use (not shown)",
         [](TestFixtureController& f) {
             // Memory use is part of the snapshot but not among the figures the popover shows, so
             // a change in it must not redraw the metrics.
             f.poller.reading.stats.memoryUsed = 12e9;
             f.nextReading();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A new popover for each row keeps one row's change out of the next row's counts.
        Popover popover;
        // The counts are taken after the popover has drawn for the first time, so only renders
        // caused by the change make a difference. How often a section drew is not checked, just
        // whether it did.
        std::map<std::string, int> before;
        for (const char* section : sections)
            before[section] = popover.bridge.sectionRenders(section);
        c.apply(popover.fixture);
        popover.flush();
        std::set<std::string> redrawn;
        for (const char* section : sections)
            if (popover.bridge.sectionRenders(section) != before[section])
                redrawn.insert(section);
        EXPECT_EQ(redrawn, c.redrawn);
    }
}

TEST(MenuBarViewTest, HelperLineAndProcessRows)
{
    // This view is never shown, so isVisible() would be false for all its widgets. The checks use
    // isHidden(), which reports whether a widget was hidden explicitly.
    MenuBarView view;
    MenuBarLayoutModel layout;
    layout.sections = {Section::topProcesses};
    layout.helperLine = HelperStatusLine {"Helper not installed — monitoring only", Tint::orange};
    // The layout creates the sections, so it has to be rendered before one is asked for.
    view.renderLayout(layout);
    EXPECT_FALSE(view.findChild<QWidget*>("helperRow")->isHidden());
    EXPECT_EQ(view.findChild<QLabel*>("helperLine")->text(), "Helper not installed — monitoring only");

    auto* processes = static_cast<PopoverProcessesSection*>(view.section(Section::topProcesses));
    ASSERT_TRUE(processes);
    PopoverProcessesInput input;
    for (int pid = 1; pid <= 3; ++pid)
        input.processes.push_back({pid, "p & <b>" + std::to_string(pid) + "</b>", 12.5, 0, 0, 0});
    processes->render(input);
    EXPECT_EQ(processes->findChildren<ProcessRow*>().size(), 3);
    EXPECT_TRUE(processes->findChild<QLabel*>("measuringLabel")->isHidden());
}

TEST(MenuBarViewTest, LoneMetricPillKeepsHalfTheWidth)
{
    PopoverMetricsSection metrics;
    // A fixed width makes the expected figure simple: two columns with a gap of 8 in 316 are (316
    // − 8) / 2 = 154 wide each.
    metrics.setFixedWidth(316);
    std::vector<MetricItem> items;
    for (const char* label : {"CPU", "GPU", "Power", "Battery", "Thermal"})
        items.push_back({label, "100%", "cpu", Tint::purple});
    metrics.render(items);
    metrics.show();
    // Widths are valid only after the layout has run, so pending events are processed first.
    QApplication::processEvents();
    const QList<QWidget*> pills = metrics.findChildren<QWidget*>("metricPill");
    // Five items need three rows of two, hence six pills. The sixth is hidden, and the fifth must
    // not spread into its place.
    ASSERT_EQ(pills.size(), 6);
    EXPECT_TRUE(pills[5]->isHidden());
    // One pixel of tolerance allows for rounding when the width is divided.
    EXPECT_NEAR(pills[4]->width(), pills[0]->width(), 1);
    EXPECT_NEAR(pills[4]->width(), (316 - 8) / 2, 1);
    // The pills found earlier are checked again after this render, so the section has to reuse
    // them and hide the surplus instead of building new ones. Two items fill the first row, which
    // leaves the second without any.
    items.resize(2);
    metrics.render(items);
    EXPECT_TRUE(pills[2]->isHidden());
    EXPECT_TRUE(metrics.findChildren<QWidget*>("metricFiller").at(1)->isHidden()) << "a row without pills is gone";
}

// Every row the popover can show at once, from models: the picture of its full look.
TEST(MenuBarViewTest, FullPopoverPicture)
{
    MenuBarPanel panel;
    MenuBarView& view = *panel.view();
    // A fixed moment in place of the real clock keeps times and remaining durations the same in
    // every picture.
    const WallTime now = WallTime {} + 1000h;
    MenuBarHeaderInput header;
    header.thermalGuardActive = true;
    header.thermalState = ThermalState::serious;
    header.activation.hardwareControlReady = true;
    header.activation.pendingActivationSource = ActivationSource::weeklySchedule(Uuid::random(), "Evenings", now + 2h);
    // Two paused schedules are needed to get the menu form of the paused row; a single one would
    // give a plain button.
    header.activation.pausedSchedules = {{Uuid::random(), "Nights", Preset::quiet().id, now, true},
                                         {Uuid::random(), "Lunch", Preset::quiet().id, now, false}};
    view.renderHeader(makeMenuBarHeader(header, now));
    MenuBarLayoutModel layout;
    layout.sections = {Section::systemMetrics, Section::temperatures, Section::topProcesses};
    layout.statusRow = StatusRowModel {"Tavelin controlling fans", true, true};
    layout.helperLine = HelperStatusLine {"Helper not installed — monitoring only", Tint::orange};
    // Creates the three sections that are filled one after another below, so it cannot be moved
    // after them.
    view.renderLayout(layout);

    SystemSnapshot stats;
    stats.cpuLoad = 0.423;
    stats.gpuLoad = 0.08;
    stats.systemPower = 12.34;
    stats.batteryPercent = 81;
    stats.isLowPowerMode = true;
    static_cast<PopoverMetricsSection*>(view.section(Section::systemMetrics))->render(metricItems(stats));
    TemperaturesSectionInput temperatures;
    temperatures.gpuPowerGated = true;
    // The fourth sensor is a die sensor, which the summary leaves out, so the section also shows
    // its toggle. Names with an ampersand or markup put plain-text display into the picture.
    for (const auto& [id, name, group, value] :
         std::vector<std::tuple<const char*, const char*, SensorGroup, double>> {
             {"cpu.avg", "CPU Average", SensorGroup::cpu, 64}, {"chip.max", "Chip Hottest", SensorGroup::system, 78.4},
             {"smc:TH0x", "SSD & Controller", SensorGroup::storage, 86}, {"smc:TC0C", "CPU Die 1", SensorGroup::cpu, 90}})
        temperatures.readings.push_back({{id, name, group, value}, value + 4});
    static_cast<PopoverTemperaturesSection*>(view.section(Section::temperatures))
        ->render(makeTemperaturesSection(temperatures, false));
    PopoverProcessesInput processes;
    processes.processes = {{101, "Xcode", 182.5, 0, 0, 0}, {102, "<b>clang</b>", 96, 0, 0, 0}};
    static_cast<PopoverProcessesSection*>(view.section(Section::topProcesses))->render(processes);
    panel.show();
    QApplication::processEvents();
    EXPECT_TRUE(view.findChild<QWidget*>("thermalGuardLine")->isVisible());
    // Two schedules to resume, a separator and the entry for all of them make four actions.
    EXPECT_EQ(view.findChild<ActivationRow*>("bannerPausedRow")->action()->menu()->actions().size(), 4);
    writePictures(&panel, "popover-full");
}

TEST(MenuBarViewTest, ShowAllTemperaturesAndBack)
{
    Popover popover;
    // The fixture has two sensors of its own, both in the summary. A die sensor is added because
    // the toggle appears only when the summary leaves something out.
    popover.fixture.poller.reading.sensors.push_back({"smc:TC0C", "CPU Die 1", SensorGroup::cpu, 70});
    popover.fixture.nextReading();
    popover.flush();
    QWidget* section = popover.view.section(Section::temperatures);
    auto* toggle = section->findChild<QPushButton*>("showAllTemperatures");
    ASSERT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->text(), "Show all (3)");
    EXPECT_EQ(section->findChildren<QLabel*>("sensorValue").size(), 2);
    // Switching redraws the section within the click, so the rows are counted without a flush.
    toggle->click();
    EXPECT_EQ(section->findChildren<QLabel*>("sensorValue").size(), 3);
    EXPECT_EQ(toggle->text(), "Summary");
    // A new reading renders the section again from fresh input; the choice between summary and
    // full list must not be reset by that.
    popover.fixture.nextReading();
    popover.flush();
    EXPECT_EQ(section->findChildren<QLabel*>("sensorValue").size(), 3) << "the choice survives a reading";
    toggle->click();
    EXPECT_EQ(section->findChildren<QLabel*>("sensorValue").size(), 2);
}

TEST(MenuBarViewTest, FooterOpensTheMainWindowAndQuits)
{
    Popover popover;
    QSignalSpy open(&popover.panel, &MenuBarPanel::openMainWindowRequested);
    QSignalSpy quit(&popover.panel, &MenuBarPanel::quitRequested);
    popover.find<QPushButton>("openMainWindowButton")->click();
    EXPECT_EQ(open.count(), 1);
    EXPECT_FALSE(popover.panel.isVisible()) << "the popover closes as the main window comes";
    // The panel is already hidden at this point. A click made from code works on a hidden button
    // as long as it is enabled.
    popover.find<QPushButton>("quitButton")->click();
    EXPECT_EQ(quit.count(), 1);
}

TEST(MenuBarViewTest, BannerResumesAndPausesByRule)
{
    ActivationBanner banner;
    const Uuid nights = Uuid::random();
    const Uuid lunch = Uuid::random();
    const Uuid evenings = Uuid::random();
    ActivationStatusInput input;
    input.hardwareControlReady = true;
    input.activationSource = ActivationSource::weeklySchedule(evenings, "Evenings", WallTime {});
    input.pausedSchedules = {{nights, "Nights & Days", Preset::quiet().id, WallTime {}, true}};
    banner.render(ActivationStatus::build(input, WallTime {}, ActivationWording::popover));
    QSignalSpy resumed(&banner, &ActivationBanner::resumeRequested);
    QSignalSpy paused(&banner, &ActivationBanner::pauseRequested);
    // The status row shows a running schedule, so its action is to pause, and the signal must
    // carry that schedule's id and not that of the paused one.
    banner.findChild<ActivationRow*>("bannerStatusRow")->action()->click();
    ASSERT_EQ(paused.count(), 1);
    EXPECT_EQ(paused[0][0].value<Uuid>(), evenings);
    // This button is used again after the second render, where it gets a menu, so the banner has
    // to update the existing row and not replace it.
    QToolButton* resume = banner.findChild<ActivationRow*>("bannerPausedRow")->action();
    EXPECT_FALSE(resume->menu()) << "one paused schedule resumes with a click";
    resume->click();
    ASSERT_EQ(resumed.count(), 1);
    // The signal carries an optional id: a value resumes one schedule, and an empty one, sent at
    // the end, stands for all of them.
    EXPECT_EQ(resumed[0][0].value<std::optional<Uuid>>(), nights);

    input.pausedSchedules.push_back({lunch, "Lunch", Preset::quiet().id, WallTime {}, false});
    banner.render(ActivationStatus::build(input, WallTime {}, ActivationWording::popover));
    ASSERT_TRUE(resume->menu());
    EXPECT_EQ(actionTexts(resume->menu()), QStringList({"Resume Nights && Days", "Resume Lunch", "—", "Resume All"}));
    // Positions count the separator: index 1 is the second schedule, 2 the separator and 3 the
    // entry for all. With the click before, that makes three signals.
    resume->menu()->actions().at(1)->trigger();
    resume->menu()->actions().at(3)->trigger();
    ASSERT_EQ(resumed.count(), 3);
    EXPECT_EQ(resumed[1][0].value<std::optional<Uuid>>(), lunch);
    EXPECT_EQ(resumed[2][0].value<std::optional<Uuid>>(), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
