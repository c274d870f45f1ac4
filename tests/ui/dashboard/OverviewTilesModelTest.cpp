/*
 * Checks the plain functions behind the overview tiles, with no widgets involved. buildTiles()
 * turns sensors, peaks and system figures into an ordered list of tile descriptions, while
 * columnCount() and partitionRows() decide how such a list is laid out. The tests pin down texts,
 * tints and limits, including what is shown for missing figures. Several of them change one input
 * step by step, so a later check rests on the values set earlier in the same test.
 */
#include "ui/dashboard/OverviewTilesModel.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr double GiB = 1073741824.0;

// Only the number of tiles matters for the split, so default tiles are enough and the rows are
// reduced to their sizes.
std::vector<int> rowSizes(int tiles, int columns)
{
    std::vector<TileSpec> specs(static_cast<std::size_t>(tiles));
    std::vector<int> sizes;
    for (const auto& row : partitionRows(specs, columns))
        sizes.push_back(static_cast<int>(row.size()));
    return sizes;
}

// Finds a tile by id, since positions shift when figures come and go. It returns a copy because
// callers pass the temporary list from buildTiles(). Callers here dereference the result directly,
// so the id must be present.
std::optional<TileSpec> tile(const std::vector<TileSpec>& tiles, const std::string& id)
{
    for (const TileSpec& spec : tiles)
        if (spec.id == id)
            return spec;
    return std::nullopt;
}

TEST(OverviewTilesModelTest, RowsAreBalancedAndColumnsFollowTheWidth)
{
    // The split uses as few rows as the columns allow, then evens them out with the longer rows
    // first. Five tiles at four columns need two rows and become 3 and 2, not 4 and 1. A column
    // count of 0 works as 1, and no tiles give no rows.
    const struct
    {
        int tiles;
        int columns;
        std::vector<int> rows;
    } cases[] = {
        {7, 4, {4, 3}}, {5, 4, {3, 2}}, {8, 3, {3, 3, 2}}, {6, 4, {3, 3}}, {8, 4, {4, 4}},
        {8, 2, {2, 2, 2, 2}}, {1, 0, {1}}, {3, 0, {1, 1, 1}}, {0, 4, {}}, {3, 4, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowSizes(c.tiles, c.columns), c.rows) << c.tiles << " at " << c.columns;
    // Each limit belongs to the wider layout: 439 gives two columns and 440 three, 619 gives three
    // and 620 four. Even a width of 0 gives two.
    const std::pair<double, int> widths[] = {{619, 3}, {620, 4}, {439, 2}, {440, 3}, {0, 2}};
    for (const auto& [width, columns] : widths)
        EXPECT_EQ(columnCount(width), columns) << width;
}

TEST(OverviewTilesModelTest, TemperatureTilesAndTheirBands)
{
    OverviewTilesInput input;
    input.sensors = {{"cpu.avg", "CPU", SensorGroup::cpu, 48},
                     {"cpu.max", "CPU hot", SensorGroup::cpu, 55},
                     {"gpu.avg", "GPU", SensorGroup::gpu, 42},
                     {"nvme", "SSD", SensorGroup::storage, 38}};
    // Minus infinity stands for a peak that has no value yet, and it is left out of the text just
    // like a missing one.
    input.peaks = {{"cpu.avg", 60}, {"gpu.avg", -INFINITY}};
    input.activeProcessorCount = 1;
    const auto tiles = buildTiles(input);
    std::vector<std::string> ids;
    for (const TileSpec& spec : tiles)
        ids.push_back(spec.id);
    // No system figures are set, yet the CPU load tile is there and shows a dash, while graphics
    // load, power, memory and battery are left out.
    EXPECT_EQ(ids, (std::vector<std::string> {"cpu", "gpu", "ssd", "cpuLoad"}));
    EXPECT_EQ(tiles[0].value, "48°C");
    EXPECT_EQ(tiles[0].detail, "hot 55°C · peak 60°C");
    EXPECT_EQ(tiles[0].tint, Tint::teal);
    EXPECT_EQ(tiles[1].value, "42°C");
    EXPECT_EQ(tiles[1].detail, "") << "no hot sensor, no peak";
    // The history key is the sensor's own key, not the tile's id: the "ssd" tile reads the samples
    // kept under "nvme".
    EXPECT_EQ(tiles[2].historyKey, "nvme");
    EXPECT_EQ(tiles[2].kind->group, SensorGroup::storage);
    EXPECT_EQ(tiles[3].value, "—");
    EXPECT_EQ(tiles[3].detail, "1 cores · peak —");
    EXPECT_EQ(tiles[3].tint, Tint::purple);

    // The lower limit of each band belongs to the band: 50 is green, 72 orange and 85 red.
    const std::pair<double, Tint> bands[] = {{49.9, Tint::teal},   {50, Tint::green}, {71.9, Tint::green},
                                             {72, Tint::orange},   {84.9, Tint::orange}, {85, Tint::red}};
    // Tints are picked from the Celsius value even when Fahrenheit is shown. 50 °C reads as 122
    // °F, which would be red if the converted number were compared.
    input.unit = TemperatureUnit::fahrenheit;
    for (const auto& [celsius, tint] : bands) {
        input.sensors[0].value = celsius;
        EXPECT_EQ(buildTiles(input)[0].tint, tint) << celsius << " °C, shown in °F";
    }
}

TEST(OverviewTilesModelTest, PowerGatedGraphicsLoadPowerAndMemory)
{
    OverviewTilesInput input;
    // There are no sensors in this input, so the graphics tile exists only because of this flag
    // and reads "Idle" in place of a temperature.
    input.gpuPowerGated = true;
    // Loads are fractions and are rounded to whole percentages: 0.254 gives 25%. The peak is a
    // percentage already, so 91.6 gives 92%.
    input.stats.cpuLoad = 0.254;
    input.stats.gpuLoad = 0.5;
    input.stats.systemPower = 12.34;
    // 12 of 16 is 75%. The text divides by 1024 three times, so these values read as exactly 12.0
    // and 16.0.
    input.stats.memoryUsed = 12 * GiB;
    input.stats.memoryTotal = 16 * GiB;
    input.activeProcessorCount = 8;
    input.peaks = {{"sys.cpu", 91.6}};
    auto tiles = buildTiles(input);
    std::vector<std::string> ids;
    for (const TileSpec& spec : tiles)
        ids.push_back(spec.id);
    EXPECT_EQ(ids, (std::vector<std::string> {"gpu", "cpuLoad", "gpuLoad", "power", "memory"}));
    EXPECT_EQ(tiles[0].value, "Idle");
    EXPECT_EQ(tiles[0].detail, "Power-gated at idle");
    EXPECT_EQ(tiles[0].tint, Tint::teal);
    EXPECT_EQ(tiles[1].value, "25%");
    EXPECT_EQ(tiles[1].detail, "8 cores · peak 92%");
    EXPECT_EQ(tiles[2].detail, "peak —");
    EXPECT_EQ(tiles[3].value, "12.3 W");
    EXPECT_EQ(tiles[3].detail, "peak —");
    EXPECT_EQ(tiles[4].value, "12.0 GB");
    EXPECT_EQ(tiles[4].detail, "of 16.0 GB · 75%");
    EXPECT_EQ(tiles[4].tint, Tint::blue);

    // Once a graphics peak is known it replaces the "at idle" wording.
    input.peaks["gpu.avg"] = 61;
    // A known charger power takes the place of the peak in the power tile, rounded to whole watts.
    input.stats.chargerPower = 60.4;
    input.stats.memoryPressure = SystemSnapshot::MemoryPressure::warn;
    tiles = buildTiles(input);
    EXPECT_EQ(tile(tiles, "gpu")->detail, "Power-gated · peak 61°C");
    EXPECT_EQ(tile(tiles, "power")->detail, "Adapter 60 W");
    EXPECT_EQ(tile(tiles, "memory")->detail, "of 16.0 GB · 75% · Warn");
    EXPECT_EQ(tile(tiles, "memory")->tint, Tint::orange);

    // Counting a total of 0 as 1 avoids a division by zero: 0.5 / 1 gives 50%. The printed total
    // still says 0.0.
    input.stats.memoryTotal = 0;
    input.stats.memoryUsed = 0.5;
    input.stats.memoryPressure = SystemSnapshot::MemoryPressure::critical;
    EXPECT_EQ(tile(buildTiles(input), "memory")->detail, "of 0.0 GB · 50% · Critical") << "a total of 0 counts as 1";
}

TEST(OverviewTilesModelTest, BatterySymbolsTintsAndDetail)
{
    OverviewTilesInput input;
    // The symbol is the nearest quarter: 12 is closer to 0 and 13 closer to 25, and the same
    // switch comes at 37 to 38, 62 to 63 and 87 to 88.
    const std::pair<int, const char*> symbols[] = {
        {12, "battery.0percent"},  {13, "battery.25percent"}, {37, "battery.25percent"}, {38, "battery.50percent"},
        {62, "battery.50percent"}, {63, "battery.75percent"}, {87, "battery.75percent"}, {88, "battery.100percent"},
    };
    for (const auto& [percent, symbol] : symbols) {
        input.stats.batteryPercent = percent;
        EXPECT_EQ(tile(buildTiles(input), "battery")->symbol, symbol) << percent;
    }
    // Charging gives green. On battery, 20 percent is still orange and 19 is red. On mains, an
    // adapter giving 0.4 while the battery gives 3.2 counts as not powering; without an adapter
    // figure the same battery value stays "Plugged in".
    const struct
    {
        const char* name;
        int percent;
        bool charging;
        bool onAC;
        std::optional<double> adapterInput;
        std::optional<double> batterySMC;
        Tint tint;
        std::string detail;
    } cases[] = {
        {"charging", 50, true, true, std::nullopt, std::nullopt, Tint::green, "Charging · 97% health"},
        {"on battery at 20", 20, false, false, std::nullopt, std::nullopt, Tint::orange, "97% health"},
        {"on battery at 19", 19, false, false, std::nullopt, std::nullopt, Tint::red, "97% health"},
        {"plugged in", 80, false, true, 30.0, 0.2, Tint::blue, "Plugged in · 97% health"},
        {"adapter not powering", 80, false, true, 0.4, 3.2, Tint::red, "Not powering · 97% health"},
        {"adapter figure missing", 80, false, true, std::nullopt, 3.2, Tint::blue, "Plugged in · 97% health"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is shared by the cases, so each pass sets all the fields the table varies,
        // empty ones included; otherwise a value would carry over into the next case.
        input.stats.batteryPercent = c.percent;
        input.stats.isCharging = c.charging;
        input.stats.onACPower = c.onAC;
        input.stats.adapterInput = c.adapterInput;
        input.stats.batteryPowerSMC = c.batterySMC;
        input.stats.batteryHealth = 97;
        const auto battery = tile(buildTiles(input), "battery");
        EXPECT_EQ(battery->tint, c.tint);
        EXPECT_EQ(battery->detail, c.detail);
        // While charging, the bolt symbol replaces the one for the level, here at 50 percent.
        if (c.charging) {
            EXPECT_EQ(battery->symbol, "battery.100percent.bolt");
        }
    }
    // With nothing to report the detail is empty, and low power mode alone is enough to fill it.
    SystemSnapshot quiet;
    EXPECT_EQ(batteryDetail(quiet), "");
    quiet.isLowPowerMode = true;
    EXPECT_EQ(batteryDetail(quiet), "Low Power");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
