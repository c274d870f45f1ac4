/*
 * Feeds the overview grid with tile descriptions from buildTiles() and checks the widgets that
 * result. The grid picks its columns from its width, keeps the same tile widgets from reading to
 * reading and drops a tile whose figure goes missing. A single StatTile is also tried with and
 * without a kind, which decides whether it reacts to clicks. fullMachine() supplies the input
 * shared by the tests that render a grid directly, while one test goes through the controller,
 * bridge and pane instead.
 */
#include "ui/dashboard/OverviewGrid.h"

#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/HistorySparkline.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/common/ShellActions.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// 1024 × 1024 × 1024 bytes; the memory figures are given in bytes.
constexpr double GiB = 1073741824.0;

// Yields eight tiles: three temperatures, two loads, power, memory and battery. The four sensors
// make only three tiles because "cpu.max" is shown as the hot figure inside the CPU tile. Tests
// count on the eight, so adding or removing a figure here changes their row counts.
OverviewTilesInput fullMachine()
{
    OverviewTilesInput input;
    input.sensors = {{"cpu.avg", "CPU", SensorGroup::cpu, 48},
                     {"cpu.max", "CPU hot", SensorGroup::cpu, 55},
                     {"gpu.avg", "GPU", SensorGroup::gpu, 42},
                     {"nvme", "SSD", SensorGroup::storage, 38}};
    // Peaks are looked up by history key. The one for "sys.cpu" is already a percentage, 71, while
    // the load itself is a fraction, 0.23.
    input.peaks = {{"cpu.avg", 60}, {"sys.cpu", 71}};
    input.activeProcessorCount = 8;
    input.stats.cpuLoad = 0.23;
    input.stats.gpuLoad = 0.07;
    input.stats.systemPower = 9.8;
    input.stats.memoryUsed = 12 * GiB;
    input.stats.memoryTotal = 16 * GiB;
    input.stats.batteryPercent = 76;
    input.stats.onACPower = true;
    input.stats.batteryHealth = 94;
    return input;
}

TEST(OverviewGridTest, RowsFollowTheWidthAndTilesSurviveReadings)
{
    OverviewGrid grid;
    // The spy is attached before the first render, so it also counts the eight tiles made then.
    QSignalSpy created(&grid, &OverviewGrid::tileCreated);
    grid.resize(700, 300);
    grid.show();
    OverviewTilesInput input = fullMachine();
    grid.render(buildTiles(input));
    EXPECT_EQ(grid.columns(), 4);
    EXPECT_EQ(grid.rowCount(), 2u) << "8 tiles at 4 columns";
    EXPECT_EQ(created.count(), 8);
    StatTile* cpu = grid.tile("cpu");
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->findChild<QLabel*>("tileValue")->text(), "48°C");
    EXPECT_EQ(cpu->toolTip(), "View CPU details");

    for (int i = 0; i < 100; ++i) {
        // Runs from 40 to 59 and so crosses 50, where the CPU tile turns from teal to green. A
        // change of tint must reuse the tile just as a change of text does.
        input.sensors[0].value = 40 + i % 20;
        input.stats.cpuLoad = i / 100.0;
        grid.render(buildTiles(input));
    }
    EXPECT_EQ(created.count(), 8) << "a reading changes texts, never the tiles";
    EXPECT_EQ(grid.tile("cpu"), cpu);

    // 500 lies between the limits of 440 and 620, which gives three columns. The eight tiles are
    // laid out again without being rebuilt, so pointers to them stay good.
    grid.resize(500, 300);
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(grid.rowCount(), 3u) << "3, 3 and 2";
    EXPECT_EQ(grid.tile("cpu"), cpu) << "still in the first row";

    // A figure without a value has no tile. Losing battery and graphics load leaves 8 - 2 = 6
    // tiles, which fill two rows of three.
    input.stats.batteryPercent.reset();
    input.stats.gpuLoad.reset();
    grid.render(buildTiles(input));
    EXPECT_EQ(grid.rowCount(), 2u) << "6 tiles at 3 columns";
    // Asking for an id that has no tile gives null, so callers have to check the result.
    EXPECT_FALSE(grid.tile("battery"));
}

TEST(OverviewGridTest, TileWithoutKindIsInert)
{
    StatTile tile;
    QSignalSpy asked(&tile, &StatTile::detailRequested);
    tile.resize(160, 100);
    // A child of a hidden window reports isVisible() as false, so the tile must be shown for the
    // chevron checks to mean anything.
    tile.show();
    // The missing last field, the kind, is what makes the tile inert: no chevron, no tool tip and
    // no signal on a click.
    tile.render({"x", "Fixed", "cpu", "1", "", Tint::blue, std::nullopt, 1, std::nullopt});
    EXPECT_FALSE(tile.findChild<QLabel*>("tileChevron")->isVisible());
    EXPECT_TRUE(tile.toolTip().isEmpty());
    EXPECT_EQ(tile.findChild<QLabel*>("tileDetail")->text(), " ") << "an empty detail keeps its line";
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 0);

    // Same content on the same widget, now with a kind. Being clickable follows from the latest
    // render and isn't fixed when the tile is made.
    tile.render({"x", "Fixed", "cpu", "1", "", Tint::blue, std::nullopt, 1, TileKind {TileKind::Case::memory, "", SensorGroup::other}});
    EXPECT_TRUE(tile.findChild<QLabel*>("tileChevron")->isVisible());
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 1);
}

TEST(OverviewGridTest, BoundGridDrawsTheFixtureWithSparklines)
{
    TestFixtureController fixture(true);
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    DashboardPane pane;
    MemoryPreferencesStore views;
    bindDashboard(pane, bridge, ShellActions {}, views);
    pane.resize(720, 700);
    pane.show();
    fixture.controller->setLiveDisplay(1, true);
    fixture.nextReading();
    fixture.settle();
    QTest::qWait(0);
    OverviewGrid* grid = pane.overviewGrid();
    // Looked up only after a reading has been settled, since tiles come from rendered readings.
    StatTile* load = grid->tile("cpuLoad");
    ASSERT_TRUE(load);
    ASSERT_TRUE(load->sparkline());
    EXPECT_EQ(load->sparkline()->tint(), Tint::purple);
}

TEST(OverviewGridTest, PictureOfAFullGrid)
{
    OverviewGrid grid;
    grid.resize(720, 260);
    grid.show();
    OverviewTilesInput input = fullMachine();
    grid.render(buildTiles(input));
    writePictures(&grid, "overview-grid");
    // 520 wide drops the grid from four columns to three, so eight tiles need a third row; the
    // height grows from 260 to 380 to hold it.
    grid.resize(520, 380);
    writePictures(&grid, "overview-grid-narrow");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
