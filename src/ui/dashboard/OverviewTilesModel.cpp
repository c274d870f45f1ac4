/*
 * Works out what the overview tiles say and how they are split into rows, without touching a
 * widget. overviewTilesInput() copies the readings and peaks from the controller, and buildTiles()
 * turns that copy into specs in a fixed order, mostly leaving out tiles whose reading is missing.
 * partitionRows() and columnCount() then let the grid spread the specs over its width. A peak can
 * only appear in a tile if overviewTilesInput() collected its key first.
 */
#include "ui/dashboard/OverviewTilesModel.h"

#include "app/control/FanController.h"
#include "app/dashboard/DisplayFormat.h"
#include "app/hardware/AdapterSummary.h"
#include "app/hardware/MachineInfo.h"
#include "ui/common/NumberText.h"

#include <cmath>
#include <cstdio>

namespace tavelin {

namespace {

// 1024 × 1024 × 1024, so memory is shown in binary gigabytes.
constexpr double bytesPerGB = 1073741824.0;
// Each fixed key that buildTiles() asks peakOf() for must be listed here; the storage sensor's id
// varies and is added separately.
const char* const peakKeys[] = {"cpu.avg", "gpu.avg", "sys.cpu", "sys.gpu", "sys.power"};

std::string adapterWatts(double value)
{
    return formatted("Adapter %.0f W", value);
}

TileKind kindOf(TileKind::Case value)
{
    TileKind kind;
    kind.value = value;
    return kind;
}

// A key that was not collected and a peak that is not finite both read as no peak, so callers need
// just one check.
std::optional<double> peakOf(const OverviewTilesInput& input, const std::string& key)
{
    const auto found = input.peaks.find(key);
    if (found == input.peaks.end() || !std::isfinite(found->second))
        return std::nullopt;
    return found->second;
}

// Puts the separator between parts only: two parts give "hot 71° · peak 80°" in form, one part
// stands alone, and none gives an empty text.
std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : " · ") + part;
    return text;
}

// A temperature tile from an aggregate sensor (and its hottest member, when there is one).
std::optional<TileSpec> temperatureTile(const OverviewTilesInput& input, const char* id, const char* title,
                                        const char* symbol, const std::string& sensorID, const std::string& hotID,
                                        SensorGroup group)
{
    const Sensor* sensor = findSensor(input.sensors, sensorID);
    if (!sensor)
        return std::nullopt;
    // The tint is judged on the sensor's own value, not on the converted text, so switching the
    // unit never changes the colour. The 4 is the smallest span passed on to the sparkline.
    TileSpec tile {id, title, symbol, format(input.unit, sensor->value), "", temperatureBandTint(sensor->value),
                   sensorID, 4, TileKind {TileKind::Case::temperature, sensorID, group}};
    std::vector<std::string> parts;
    // The hottest member is optional twice over: the caller may name none, and a named one may be
    // absent. The tile is made either way.
    if (!hotID.empty())
        if (const Sensor* hot = findSensor(input.sensors, hotID))
            parts.push_back("hot " + format(input.unit, hot->value));
    if (const auto peak = peakOf(input, sensorID))
        parts.push_back("peak " + format(input.unit, *peak));
    tile.detail = joined(parts);
    return tile;
}

std::string percentPeak(const std::optional<double>& peak)
{
    return peak ? numberText::percent(*peak) : "—";
}

bool adapterNotPowering(const SystemSnapshot& stats)
{
    return batteryFlow(stats) == SystemSnapshot::BatteryFlow::adapterNotPowering;
}

std::string batterySymbol(const SystemSnapshot& stats, std::int64_t percent)
{
    // Charging takes precedence over the level.
    if (stats.isCharging)
        return "battery.100percent.bolt";
    // The limits lie halfway between the symbols' levels, so the nearest one is shown: 12 gives
    // the empty battery, 13 to 37 the quarter, 38 to 62 the half, and 88 or more the full one.
    if (percent < 13)
        return "battery.0percent";
    if (percent < 38)
        return "battery.25percent";
    if (percent < 63)
        return "battery.50percent";
    if (percent < 88)
        return "battery.75percent";
    return "battery.100percent";
}

} // namespace

// Each limit belongs to the warmer band: 49.9 is teal, 50 is green, 72 is orange and 85 is red.
// NaN fails every comparison and ends as red.
Tint temperatureBandTint(double celsius)
{
    if (celsius < 50)
        return Tint::teal;
    if (celsius < 72)
        return Tint::green;
    if (celsius < 85)
        return Tint::orange;
    return Tint::red;
}

OverviewTilesInput overviewTilesInput(const FanController& controller)
{
    OverviewTilesInput input;
    input.stats = controller.liveStats();
    input.sensors = controller.liveSensors();
    input.unit = controller.unit();
    input.gpuPowerGated = controller.liveGPUPowerGated();
    for (const char* key : peakKeys)
        input.peaks[key] = controller.peakValue(key);
    // Only the first storage sensor's peak is collected, because buildTiles() makes its one SSD
    // tile from that same sensor. The two loops have to keep the same choice.
    for (const Sensor& sensor : input.sensors) {
        if (sensor.group == SensorGroup::storage) {
            input.peaks[sensor.id] = controller.peakValue(sensor.id);
            break;
        }
    }
    input.activeProcessorCount = MachineInfo::current().activeProcessorCount;
    return input;
}

std::vector<TileSpec> buildTiles(const OverviewTilesInput& input)
{
    const SystemSnapshot& stats = input.stats;
    std::vector<TileSpec> tiles;
    if (auto cpu = temperatureTile(input, "cpu", "CPU", "cpu", "cpu.avg", "cpu.max", SensorGroup::cpu))
        tiles.push_back(std::move(*cpu));
    if (auto gpu = temperatureTile(input, "gpu", "GPU", "square.stack.3d.up", "gpu.avg", "gpu.max", SensorGroup::gpu)) {
        // Without a GPU temperature sensor, a power-gated GPU still gets a tile. It uses the same
        // id, series and detail kind as the normal one, so the grid treats both as the same tile
        // when the GPU wakes or goes idle.
        tiles.push_back(std::move(*gpu));
    } else if (input.gpuPowerGated) {
        const auto peak = peakOf(input, "gpu.avg");
        tiles.push_back({"gpu", "GPU", "square.stack.3d.up", "Idle",
                         peak ? "Power-gated · peak " + format(input.unit, *peak) : "Power-gated at idle", Tint::teal,
                         "gpu.avg", 4, TileKind {TileKind::Case::temperature, "gpu.avg", SensorGroup::gpu}});
    }
    for (const Sensor& sensor : input.sensors) {
        if (sensor.group != SensorGroup::storage)
            continue;
        if (auto ssd = temperatureTile(input, "ssd", "SSD", "internaldrive", sensor.id, "", SensorGroup::storage))
            tiles.push_back(std::move(*ssd));
        // Ends the loop after the first storage sensor, so further drives add no tiles.
        break;
    }
    // This tile is always present and shows a dash when there is no reading. The load is a
    // fraction and is scaled here, 0.37 becoming 37, while the peak is printed unscaled because
    // its series is already in percent.
    tiles.push_back({"cpuLoad", "CPU Load", "gauge.with.dots.needle.33percent",
                     stats.cpuLoad ? numberText::percent(*stats.cpuLoad * 100) : "—",
                     std::to_string(input.activeProcessorCount) + " cores · peak " + percentPeak(peakOf(input, "sys.cpu")),
                     Tint::purple, "sys.cpu", 20, kindOf(TileKind::Case::cpuLoad)});
    if (stats.gpuLoad)
        tiles.push_back({"gpuLoad", "GPU Load", "square.stack.3d.up.fill", numberText::percent(*stats.gpuLoad * 100),
                         "peak " + percentPeak(peakOf(input, "sys.gpu")), Tint::indigo, "sys.gpu", 20,
                         kindOf(TileKind::Case::gpuLoad)});
    if (stats.systemPower) {
        std::string detail;
        // The adapter's power takes the detail line when it is known; the peak is only the second
        // choice, and a dash the last.
        if (stats.chargerPower)
            detail = adapterWatts(*stats.chargerPower);
        else if (const auto peak = peakOf(input, "sys.power"))
            detail = "peak " + numberText::watts(*peak);
        else
            detail = "peak —";
        tiles.push_back({"power", "Power", "bolt.fill", numberText::watts(*stats.systemPower), detail, Tint::orange,
                         "sys.power", 5, kindOf(TileKind::Case::power)});
    }
    if (stats.memoryUsed) {
        const double used = *stats.memoryUsed;
        // The lower bound of 1 keeps a total of zero from dividing by zero. The cast drops the
        // fraction, so 10 of 16 GB is 62.5 and shows as 62%.
        const auto percent = static_cast<long long>(used / std::max(stats.memoryTotal, 1.0) * 100);
        std::string detail =
            "of " + numberText::gigabytes(stats.memoryTotal / bytesPerGB) + " · " + std::to_string(percent) + "%";
        Tint tint = Tint::blue;
        // Raised memory pressure changes both the text and the tint, so the state does not rest on
        // colour alone.
        if (stats.memoryPressure == SystemSnapshot::MemoryPressure::warn) {
            detail += " · Warn";
            tint = Tint::orange;
        } else if (stats.memoryPressure == SystemSnapshot::MemoryPressure::critical) {
            detail += " · Critical";
            tint = Tint::red;
        }
        tiles.push_back({"memory", "Memory", "memorychip", numberText::gigabytes(used / bytesPerGB), detail, tint,
                         "sys.mem", 1, kindOf(TileKind::Case::memory)});
    }
    if (stats.batteryPercent) {
        const std::int64_t percent = *stats.batteryPercent;
        Tint tint;
        if (stats.isCharging)
            tint = Tint::green;
        else if (stats.onACPower)
            tint = adapterNotPowering(stats) ? Tint::red : Tint::blue;
        else
            tint = percent > 19 ? Tint::orange : Tint::red;
        tiles.push_back({"battery", "Battery", batterySymbol(stats, percent), std::to_string(percent) + "%",
                         batteryDetail(stats), tint, "sys.battpct", 5, kindOf(TileKind::Case::battery)});
    }
    return tiles;
}

// Collects up to three parts, such as "Charging · Low Power · 92% health". On battery power the
// first part is left out, so the text can be empty; StatTile then keeps the line with a space.
std::string batteryDetail(const SystemSnapshot& stats)
{
    std::vector<std::string> parts;
    if (stats.isCharging)
        parts.push_back("Charging");
    else if (stats.onACPower)
        parts.push_back(adapterNotPowering(stats) ? "Not powering" : "Plugged in");
    if (stats.isLowPowerMode)
        parts.push_back("Low Power");
    if (stats.batteryHealth)
        parts.push_back(std::to_string(*stats.batteryHealth) + "% health");
    return joined(parts);
}

// Splits the tiles, in order, into as few rows as the column limit allows, with lengths that
// differ by at most one. No tiles give no rows, and a limit below 1 is treated as one column.
std::vector<std::vector<TileSpec>> partitionRows(const std::vector<TileSpec>& tiles, int maxColumns)
{
    const int n = static_cast<int>(tiles.size());
    if (n == 0)
        return {};
    int c = maxColumns;
    if (c < 1) {
        if (n == 1)
            return {tiles};
        c = 1;
    }
    if (c >= n)
        return {tiles};
    // Division rounded up: 7 tiles in 4 columns give (7 + 3) / 4 = 2 rows.
    const int rows = (n + c - 1) / c;
    std::vector<std::vector<TileSpec>> result;
    auto next = tiles.begin();
    for (int row = 0; row < rows; ++row) {
        // The remainder is dealt out one tile each to the first rows. For 7 tiles in 2 rows that
        // is 3 + 1 and 3; for 5 tiles it is 3 and 2, rather than 4 and a lone one.
        const int count = n / rows + (row < n % rows ? 1 : 0);
        result.emplace_back(next, next + count);
        next += count;
    }
    return result;
}

// Limits are inclusive: 620 gives 4 columns, 619 gives 3, 440 still 3 and 439 gives 2. It never
// goes below 2, however narrow the grid.
int columnCount(double width)
{
    if (width >= 620)
        return 4;
    if (width >= 440)
        return 3;
    return 2;
}

} // namespace tavelin

std::size_t std::hash<tavelin::TileKind>::operator()(const tavelin::TileKind& kind) const noexcept
{
    std::size_t seed = std::hash<std::string>()(kind.sensorID);
    // Each part is mixed with the seed so far, so the order matters and swapping the two numbers
    // generally gives another hash. A field that takes part in comparing kinds for equality may be
    // left out here, but one that does not must never be added.
    for (const std::size_t part : {static_cast<std::size_t>(kind.value), static_cast<std::size_t>(kind.group)})
        seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
