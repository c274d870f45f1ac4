/*
 * Tests the detail sheet as real widgets, from a single block up to the sheets that open from the
 * dashboard and the sensors pane. BoundSheet joins a controller fixture, a bridge and a preference
 * store: readings go into the fixture, pass through the controller and its bridge, and reach the
 * sheet when the event loop runs. The tests then look up child widgets by type or object name and
 * check their text, size or identity. Since layout and updates depend on events, the helpers run
 * the event loop before anything is checked. Some tests also write pictures of the finished
 * sheets.
 */
#include "ui/detail/TileDetailView.h"

#include <cmath>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "qtsupport/TestPictures.h"
#include "ui/chart/SeriesChart.h"
#include "ui/common/CapsuleButton.h"
#include "ui/common/ShellActions.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/dashboard/HistoryCard.h"
#include "ui/dashboard/HistoryCardModel.h"
#include "ui/dashboard/OverviewGrid.h"
#include "ui/detail/DetailBlocks.h"
#include "ui/detail/TileDetailBinding.h"
#include "ui/sensors/SensorsBinding.h"
#include "ui/sensors/SensorsPane.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Leaves sensor and group at their defaults, which suits the kinds that are not about one sensor.
TileKind kindOf(TileKind::Case value)
{
    TileKind kind;
    kind.value = value;
    return kind;
}

// A polling fixture with a sheet bound to it: readings every interval, history of its own.
struct BoundSheet
{
    TestFixtureController fixture{true};
    // Refers to the controller and the queue of the fixture above, so it has to stay declared
    // after it.
    ControllerBridge bridge{*fixture.controller, fixture.queue, fixture.queue.clock()};
    // The standard store of view preferences, apart from the controller's settings.
    MemoryPreferencesStore views;
    // Declared last and so destroyed first, while the store, the bridge and the fixture it is
    // bound to still exist. Null until open() is called; some tests use only the other members.
    std::unique_ptr<TileDetailView> view;

    // Binds the sheet before showing it, then lets pending events run, so the caller gets a sheet
    // that already has its blocks. Calling it again replaces the previous sheet.
    void open(TileDetailSubject subject)
    {
        // Captures this, so the chart factory depends on the BoundSheet staying where it is while
        // the view lives.
        view = std::make_unique<TileDetailView>(std::move(subject),
                                                [this](QWidget* parent) { return new SeriesChart(bridge, parent); });
        bindTileDetail(*view, bridge, views);
        view->show();
        fixture.controller->setLiveDisplay(1, true);
        QTest::qWait(0);
    }
    // Sends count readings through the controller. The edit gets the index and changes the
    // poller's reading in place, so what it sets remains for later readings and later calls.
    // Without an edit the same reading is repeated.
    void readings(int count, const std::function<void(int, HardwareReading&)>& edit = {})
    {
        for (int i = 0; i < count; ++i) {
            if (edit)
                edit(i, fixture.poller.reading);
            fixture.nextReading();
        }
        // Once for the whole batch: whatever the readings posted is handled before the test looks
        // at the widgets.
        QTest::qWait(0);
    }
    // Runs the charts' first beat, which is due as soon as they are on screen.
    void settle()
    {
        // The first wait handles the show and layout events that put the charts on screen. Only
        // then can the fixture run their beat, and the last wait handles what that beat posted.
        QTest::qWait(0);
        fixture.settle();
        QTest::qWait(0);
    }
    // The first chart inside the sheet, or null if it has none. The sheet has to be open.
    SeriesChart* chart() const { return view->findChild<SeriesChart*>(); }
};

// Makes CPU sensors with distinct ids, five degrees apart from 50 up, so that eight of them end at
// 85.
std::vector<Sensor> sensors(int count)
{
    std::vector<Sensor> list;
    for (int i = 0; i < count; ++i)
        list.push_back({"smc:T" + std::to_string(i), "Die " + std::to_string(i), SensorGroup::cpu, 50.0 + 5 * i});
    return list;
}

TEST(TileDetailViewTest, BlocksDrawTheirModels)
{
    // The chart factory is empty, which works because none of the blocks rendered below is a
    // chart.
    TileDetailView view({kindOf(TileKind::Case::cpuLoad), "CPU Load", "gauge.with.dots.needle.33percent", Tint::purple},
                        {});
    std::vector<SensorBarInput> eight;
    for (const Sensor& s : sensors(8))
        eight.push_back({s, 40, 80, -INFINITY});
    // Eight and nine rows lie on either side of the limit from which the list scrolls. The ninth
    // repeats the first sensor, as only the number of rows matters here.
    std::vector<SensorBarInput> nine = eight;
    nine.push_back(eight[0]);
    view.render({
        {"grid", SectionBlock{"Grid", infoGrid({{"A", "1"}, {"B", std::nullopt}, {"C", "3"}}, {{"C", Tint::red}})}},
        {"bar",
         SectionBlock{"Bar", segmentBar({{"One", 1, {Tint::blue}}, {"Two", 1, {Tint::red}}, {"Four", 2, {Tint::green}}},
                                        [](double v) { return formatted("%.0f", v); })}},
        {"cores", SectionBlock{"Cores", CoreGridModel{6, {coreBarModel("P3", 0.426)}}}},
        {"eight", SectionBlock{"Eight", sensorBarList(eight, TemperatureUnit::celsius)}},
        {"nine", SectionBlock{"Nine", sensorBarList(nine, TemperatureUnit::celsius)}},
    });
    // Sizes, columns and scroll ranges are settled by layout, so the view has to be shown and its
    // events run before they are read.
    view.show();
    QTest::qWait(0);

    // The casts are unchecked and rely on the render call above: "grid" and "bar" have to stay
    // sections, and "bar" has to hold a segment bar.
    auto* grid = static_cast<DetailSection*>(view.block("grid"))->content();
    const auto values = grid->findChildren<QLabel*>("infoValue");
    // Three rows went in and two values come out, because row B has no value and is dropped. C is
    // therefore at index 1.
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0]->text(), "1");
    EXPECT_EQ(values[0]->font().weight(), QFont::Normal);
    EXPECT_EQ(values[1]->font().weight(), QFont::DemiBold) << "the coloured row";
    EXPECT_TRUE(values[1]->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The capitals are in the label's text itself, not just in the way the font draws it.
    EXPECT_EQ(view.block("grid")->findChild<QLabel*>("detailSectionTitle")->text(), "GRID");

    auto* bar = static_cast<SegmentBar*>(static_cast<DetailSection*>(view.block("bar"))->content());
    // The values 1, 1 and 2 are a quarter, a quarter and a half. Of the 102 pixels, 100 are shared
    // out as 25, 25 and 50, and 2 do not belong to any segment.
    bar->findChild<QWidget*>("segmentBarTrack")->setFixedWidth(102);
    QTest::qWait(0);
    EXPECT_EQ(bar->drawnWidths(), (std::vector<double>{25, 25, 50}));
    QWidget* legendHost = bar->findChild<QWidget*>("flowLegend");
    // The number of columns follows the width of the host: three entries fit side by side in two
    // columns at 300 pixels but need one column at 140, which takes more height.
    legendHost->setFixedWidth(300);
    QTest::qWait(0);
    EXPECT_EQ(bar->legend()->columns(), 2);
    legendHost->setFixedWidth(140);
    QTest::qWait(0);
    EXPECT_EQ(bar->legend()->columns(), 1);
    EXPECT_GT(bar->legend()->heightForWidth(140), bar->legend()->heightForWidth(300)) << "one column is taller";

    auto* core = view.block("cores")->findChild<CoreBar*>();
    ASSERT_TRUE(core);
    // 0.426 is 42.6%. The label rounds it to 43%, while the tooltip cuts it to 42%.
    EXPECT_EQ(core->findChild<QLabel*>("corePercent")->text(), "43%");
    EXPECT_EQ(core->toolTip(), "Core P3: 42%");

    EXPECT_FALSE(view.block("eight")->findChild<SensorBarList*>()->scrolls());
    auto* nineList = view.block("nine")->findChild<SensorBarList*>();
    EXPECT_TRUE(nineList->scrolls());
    // A scrolling list has this fixed height, however many rows it holds.
    EXPECT_EQ(nineList->findChild<QScrollArea*>("sensorBarScroll")->height(), 220);

    // Taller than 540: the body scrolls under the header, which stays where it was.
    EXPECT_EQ(view.width(), TileDetailView::sheetWidth);
    EXPECT_EQ(view.body()->height(), TileDetailView::maximumBodyHeight);
    // The range menu stands for the header. Its position is taken relative to the sheet, so moving
    // the window would not affect the comparison.
    QWidget* range = view.rangeMenu();
    const QPoint before = range->mapTo(&view, QPoint());
    view.body()->verticalScrollBar()->setValue(view.body()->verticalScrollBar()->maximum());
    QTest::qWait(0);
    // Without a real scroll range the header could not have moved anyway, and the next check would
    // prove nothing.
    EXPECT_GT(view.body()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(range->mapTo(&view, QPoint()), before);

    // Blocks are kept by id: a new reading updates, a gone block goes.
    QWidget* kept = view.block("bar");
    view.render({{"bar", SectionBlock{"Bar", segmentBar({{"One", 3, {Tint::blue}}},
                                                        [](double v) { return formatted("%.0f", v); })}}});
    // Compares pointers: the widget itself must survive the update, not just be replaced by one
    // that looks the same.
    EXPECT_EQ(view.block("bar"), kept);
    EXPECT_EQ(view.block("grid"), nullptr);
    EXPECT_LT(view.body()->height(), TileDetailView::maximumBodyHeight) << "short again: no empty space";
}

TEST(TileDetailViewTest, OneStoredWindowForEverySheetApartFromTheHistoryCard)
{
    BoundSheet sheet;
    // Stores 15 minutes for the history card before the sheet opens. The sheet has to ignore it,
    // and falls back to 300 s because nothing is stored under its own key yet.
    sheet.views.set(PreferenceValue{900.0}, historyText::rangeKey);
    sheet.open({kindOf(TileKind::Case::cpuLoad), "CPU Load", "cpu", Tint::purple});
    sheet.readings(2);
    ASSERT_TRUE(sheet.chart());
    EXPECT_EQ(sheet.chart()->config().range, 300) << "fresh: five minutes, not the history card's window";
    auto* menu = sheet.view->rangeMenu()->comboBox();
    EXPECT_EQ(menu->currentText(), "5m");

    const int hour = menu->findText("1h");
    // Qt sends activated only when a user picks an entry, not when code changes the index, so the
    // test emits it itself to reach the binding.
    menu->setCurrentIndex(hour);
    emit menu->activated(hour);
    QTest::qWait(0);
    EXPECT_EQ(sheet.views.doubleForKey(tileDetailText::rangeKey), 3600);
    EXPECT_FALSE(sheet.fixture.defaults.objectForKey(tileDetailText::rangeKey)) << "not the controller's settings";
    EXPECT_EQ(sheet.chart()->config().range, 3600) << "the open sheet follows at once";
    // The choice made in the sheet leaves the history card's window alone, just as the card's
    // window did not affect the sheet.
    EXPECT_EQ(sheet.views.doubleForKey(historyText::rangeKey), 900);

    // This second sheet is bound but never shown, and no events run before the checks. The stored
    // window therefore has to be applied during binding.
    TileDetailView next({kindOf(TileKind::Case::power), "Power", "bolt.fill", Tint::orange},
                        [&sheet](QWidget* parent) { return new SeriesChart(sheet.bridge, parent); });
    bindTileDetail(next, sheet.bridge, sheet.views);
    EXPECT_EQ(next.findChild<SeriesChart*>()->config().range, 3600) << "another kind opens on it too";
    EXPECT_EQ(next.rangeMenu()->comboBox()->currentText(), "1h");
}

TEST(TileDetailViewTest, SheetFollowsEveryReadingWhileOpen)
{
    BoundSheet sheet;
    sheet.open({kindOf(TileKind::Case::gpuLoad), "GPU Load", "square.stack.3d.up", Tint::indigo});
    sheet.readings(1, [](int, HardwareReading& reading) { reading.stats.gpuLoad = 0.25; });
    // This pointer is used again after the next reading, which works only because the sheet
    // updates a block with a known id in place.
    auto* stats = sheet.view->findChild<StatsRow*>();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->value(0), "25%");
    sheet.readings(1, [](int, HardwareReading& reading) { reading.stats.gpuLoad = 0.5; });
    // Entry 0 follows the newest reading, from 25% to 50%. Entry 3 also reads 50% after these two
    // readings.
    EXPECT_EQ(stats->value(0), "50%");
    EXPECT_EQ(stats->value(3), "50%");
    ASSERT_TRUE(sheet.view->block("temperature")) << "the fixture has gpu.avg";
    EXPECT_EQ(sheet.view->block("temperature")->findChild<QLabel*>("infoValue")->text(), "42°C");
}

TEST(TileDetailViewTest, ThermalShareOverTheLiveSeries)
{
    BoundSheet sheet;
    sheet.open({kindOf(TileKind::Case::thermal), "Thermal Pressure", "thermometer.variable", Tint::green});
    // Both blocks are there before the test sends its first reading, so the sheet does not open
    // empty.
    EXPECT_TRUE(sheet.view->block("chart"));
    EXPECT_TRUE(sheet.view->block("levels"));
    // With the initial sample, 50 samples evenly spaced: 39 nominal, 11 serious in the middle.
    sheet.readings(49, [](int i, HardwareReading& reading) {
        // Indexes 20 to 30 are serious, which makes 11 of the 49 readings. The other 38 and the
        // initial sample are the 39 nominal ones, and 39 / 50 = 78%.
        reading.stats.thermalState = i >= 20 && i < 31 ? ThermalState::serious : ThermalState::nominal;
    });
    ASSERT_TRUE(sheet.view->block("share"));
    EXPECT_EQ(sheet.view->block("share")->findChild<QLabel*>("noticeText")->text(),
              "macOS reported Nominal for 78% of the last 1 min.");
    // A stored window of any size: every live sample, and no overflow on the way.
    const auto all = std::get<ThermalDetailInput>(tileDetailInput(
        *sheet.fixture.controller, kindOf(TileKind::Case::thermal), "", 1e300, sheet.fixture.queue.clock().wallNow()));
    // Compared with the controller's own series instead of a fixed number, so the check holds
    // however many samples the fixture starts with.
    EXPECT_EQ(all.samples.size(), sheet.fixture.controller->history("sys.thermal").samples.size());
    // Lets the charts run their first beat, so that the picture is not taken before they have
    // drawn.
    sheet.settle();
    writePictures(sheet.view.get(), "detail-thermal");
}

TEST(TileDetailViewTest, TilesPillAndChipOpenTheirSheets)
{
    // Only the fixture, the bridge and the store are used here; open() is not called, because the
    // sheets come from the dashboard and the sensors pane.
    BoundSheet sheet;
    DashboardPane dashboard;
    bindDashboard(dashboard, sheet.bridge, ShellActions{}, sheet.views);
    SensorsPane sensors;
    bindSensorsPane(sensors, sheet.bridge, sheet.views);
    // Gives the tiles room on screen, since the clicks below go to the widgets themselves.
    dashboard.resize(760, 900);
    dashboard.show();
    sensors.show();
    sheet.readings(1);

    // A popover is a child of the widget that opened it. Qt lists children in the order they were
    // added, so the last one is the newest. The result is null if the anchor has no popover.
    const auto openedBy = [](QWidget* anchor) -> TileDetailView* {
        const auto popovers = anchor->findChildren<QWidget*>("tileDetailPopover");
        return popovers.isEmpty() ? nullptr : popovers.back()->findChild<TileDetailView*>();
    };
    StatTile* load = dashboard.overviewGrid()->tile("cpuLoad");
    ASSERT_TRUE(load);
    QTest::mouseClick(load, Qt::LeftButton);
    TileDetailView* cpu = openedBy(load);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->subject().kind.value, TileKind::Case::cpuLoad);
    EXPECT_EQ(cpu->subject().title, "CPU Load");
    EXPECT_TRUE(cpu->findChild<SeriesChart*>());
    // Closes the whole popover window, not just the sheet inside it, before the next tile is
    // clicked.
    cpu->window()->close();

    StatTile* temperature = dashboard.overviewGrid()->tile("cpu");
    ASSERT_TRUE(temperature);
    QTest::mouseClick(temperature, Qt::LeftButton);
    ASSERT_TRUE(openedBy(temperature));
    // Compares the full kind: the tile called "cpu" has to open the sheet of the cpu.avg sensor in
    // the CPU group, not just some temperature sheet.
    EXPECT_EQ(openedBy(temperature)->subject().kind,
              (TileKind{TileKind::Case::temperature, "cpu.avg", SensorGroup::cpu}));

    dashboard.findChild<CapsuleButton*>("thermalStatusPill")->click();
    // This sheet is reached through the dashboard, not through the pill that opened it, so
    // openedBy() is not used.
    ASSERT_TRUE(dashboard.thermalDetail());
    TileDetailView* thermal = dashboard.thermalDetail()->findChild<TileDetailView*>();
    ASSERT_TRUE(thermal);
    EXPECT_EQ(thermal->subject().kind.value, TileKind::Case::thermal);
    EXPECT_TRUE(thermal->block("levels"));

    sensors.hottestChip()->click();
    TileDetailView* hottest = openedBy(sensors.hottestChip());
    ASSERT_TRUE(hottest);
    EXPECT_EQ(hottest->subject().title, "Hottest Sensors");
    // The sheet takes over the colour the chip has at that moment, so the test compares the two
    // instead of naming a colour.
    EXPECT_EQ(hottest->subject().tint, sensors.hottestChip()->look().tint);
    // A second click on the same chip must not leave two popovers behind.
    sensors.hottestChip()->click();
    EXPECT_EQ(sensors.hottestChip()->findChildren<QWidget*>("tileDetailPopover").size(), 1) << "one at a time";
}

// One sheet of each kind over a minute of synthetic readings, for looking at.
TEST(TileDetailViewTest, PicturesOfEveryKind)
{
    BoundSheet sheet;
    // The order matters: the edit below changes entries 0 and 1 by index, which have to be cpu.avg
    // and cpu.max.
    sheet.fixture.poller.reading.sensors = {
        {"cpu.avg", "CPU Average", SensorGroup::cpu, 48}, {"cpu.max", "CPU Hottest", SensorGroup::cpu, 61},
        {"smc:Tp01", "CPU Die 1", SensorGroup::cpu, 58},  {"smc:Tp05", "CPU Die 2", SensorGroup::cpu, 74},
        {"gpu.avg", "GPU Average", SensorGroup::gpu, 42}, {"gpu.max", "GPU Hottest", SensorGroup::gpu, 47},
        {"ssd", "SSD", SensorGroup::storage, 38},         {"batt", "Battery", SensorGroup::battery, 31},
    };
    sheet.readings(30, [](int i, HardwareReading& reading) {
        // Runs through a little more than one full wave: the last index, 29, gives 7.25 radians,
        // and a cycle is about 6.28. The average thus stays between 42 and 54 degrees.
        const double wave = std::sin(i / 4.0);
        reading.sensors[0].value = 48 + 6 * wave;
        reading.sensors[1].value = 61 + 9 * wave;
        SystemSnapshot& s = reading.stats;
        // User and system always add up to this load: 0.22 + 0.13 = 0.35 for the base and 0.12 +
        // 0.08 = 0.2 for the wave. Change all three together.
        s.cpuLoad = 0.35 + 0.2 * wave;
        s.cpuUser = 0.22 + 0.12 * wave;
        s.cpuSystem = 0.13 + 0.08 * wave;
        // Eight loads, to match the 4 + 4 cores set further down; with fewer, the sheet would not
        // split them by core type.
        s.coreLoads = {0.12, 0.2, 0.08, 0.31, 0.55, 0.9, 0.62, 0.44};
        s.loadAverages = {2.31, 2.05, 1.87};
        // One day, two hours and three minutes: 86400 + 7200 + 180.
        s.uptimeSeconds = 93780;
        s.gpuLoad = 0.3 + 0.2 * wave;
        s.memoryTotal = 17179869184.0;
        s.memoryUsed = 11e9 + 1e9 * wave;
        s.memoryApp = 6.2e9;
        s.memoryWired = 2.1e9;
        s.memoryCompressed = 1.1e9;
        s.memoryCached = 3.4e9;
        s.memoryPressure = SystemSnapshot::MemoryPressure::warn;
        s.swapUsed = 1.2e9;
        s.swapTotal = 2.1e9;
        s.systemPower = 9.5 + 3 * wave;
        s.batteryPower = -3.2;
        // Integer division, so the charge drops by one every ten readings: 64, 63, 62.
        s.batteryPercent = 64 - i / 10;
        s.batteryVoltage = 12.41;
        s.batteryAmperage = -0.26;
        s.batteryTemperature = 31.4;
        s.batteryMaxCapacity = 4382;
        s.batteryDesignCapacity = 4790;
        s.batteryHealth = 91;
        s.batteryCycles = 212;
        s.batteryCondition = "Normal";
        // Plugged in, but the adapter gives only 0.4 W while the battery supplies 3.2 W. Together
        // with the battery power of -3.2, these values bring up the adapter warning that the loop
        // below expects.
        s.onACPower = true;
        s.adapterWatts = 96;
        s.adapterInput = 0.4;
        s.batteryPowerSMC = 3.2;
        // The last nine readings are fair, so the level changes once within the series.
        s.thermalState = i > 20 ? ThermalState::fair : ThermalState::nominal;
    });

    const TileDetailSubject subjects[] = {
        {{TileKind::Case::temperature, "cpu.avg", SensorGroup::cpu}, "CPU", "cpu", Tint::green},
        {kindOf(TileKind::Case::hottest), "Hottest Sensors", "flame.fill", Tint::orange},
        {kindOf(TileKind::Case::gpuLoad), "GPU Load", "square.stack.3d.up", Tint::indigo},
        {kindOf(TileKind::Case::memory), "Memory", "memorychip", Tint::orange},
        {kindOf(TileKind::Case::power), "Power", "bolt.fill", Tint::orange},
        {kindOf(TileKind::Case::battery), "Battery", "battery.75percent", Tint::red},
    };
    // File names for the subjects above, in the same order. The loop counts the subjects, so a new
    // subject needs a name here too.
    const char* names[] = {"temperature", "hottest", "gpu", "memory", "power", "battery"};
    for (std::size_t i = 0; i < std::size(subjects); ++i) {
        // Each sheet lives for one pass only and is gone before the next one is bound. All of them
        // show the same history, as no reading is sent in between.
        TileDetailView view(subjects[i], [&sheet](QWidget* parent) { return new SeriesChart(sheet.bridge, parent); });
        bindTileDetail(view, sheet.bridge, sheet.views);
        view.show();
        sheet.settle();
        // Only the power and battery sheets are checked for the warning.
        if (subjects[i].kind.value == TileKind::Case::battery || subjects[i].kind.value == TileKind::Case::power) {
            EXPECT_TRUE(view.findChild<AdapterWarning*>()) << names[i] << ": plugged in, not powering";
        }
        writePictures(&view, QStringLiteral("detail-%1").arg(names[i]));
    }

    // Processor load with efficiency and performance cores, whatever this machine reports.
    TileDetailView cpu({kindOf(TileKind::Case::cpuLoad), "CPU Load", "gauge.with.dots.needle.33percent", Tint::purple},
                       [&sheet](QWidget* parent) { return new SeriesChart(sheet.bridge, parent); });
    bindTileDetail(cpu, sheet.bridge, sheet.views);
    // Starts from the live input, so the chart and the loads match the other pictures. The fields
    // that depend on the machine are then replaced with fixed values.
    auto input = std::get<CPUDetailInput>(tileDetailInput(*sheet.fixture.controller, cpu.subject().kind, "CPU Load",
                                                          300, sheet.fixture.queue.clock().wallNow()));
    input.efficiencyCores = 4;
    input.performanceCores = 4;
    // The suffix u matters: 2u << 30 is 2^31 bytes, or 2 GB, which does not fit in a signed 32-bit
    // int. The second process has 512 MB.
    input.processes = {{101, "Xcode", 142.5, 2u << 30, 0, 0}, {102, "WindowServer", 23.1, 1u << 29, 0, 0}};
    input.booted = "17/12/2026, 09:12";
    // Comes after the binding, so that it replaces what the binding rendered. No reading may
    // follow before the pictures, since the bound sheet would then show the machine's own values
    // again.
    cpu.render(cpuLoadDetail(input));
    cpu.show();
    sheet.settle();
    // Present only if the loads were split, as this is the second core section.
    EXPECT_TRUE(cpu.block("cores1"));
    writePictures(&cpu, "detail-cpu");
    // The sheet is taller than its body may be, so a second picture from the lower end shows the
    // blocks that the first one cuts off.
    cpu.body()->verticalScrollBar()->setValue(cpu.body()->verticalScrollBar()->maximum());
    writePictures(&cpu, "detail-cpu-scrolled");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
