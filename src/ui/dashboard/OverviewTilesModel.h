#pragma once

#include "app/hardware/SystemSnapshot.h"
#include "app/model/Sensor.h"
#include "app/model/SensorGroup.h"
#include "app/model/TemperatureUnit.h"
#include "ui/style/Tint.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The overview grid's model: which tiles the current reading offers (processor, graphics and
// storage temperature, processor and graphics load, power, memory, battery), what each shows, and
// how they fall into balanced rows. Qt-free; OverviewGrid draws it.

// The subject of a detail view: what a tile charts (a tile without one opens nothing), the
// hottest sensors (the sensors pane's chip) or the thermal pressure (the dashboard's pill). Equal
// when the case is, and for temperature the sensor and its group too.
struct TileKind
{
    enum class Case
    {
        temperature,
        cpuLoad,
        gpuLoad,
        power,
        memory,
        battery,
        hottest,
        thermal,
    };
    Case value = Case::temperature;
    // For temperature tiles: the sensor and its group.
    std::string sensorID;
    SensorGroup group = SensorGroup::other;
    bool operator==(const TileKind&) const = default;
};

struct TileSpec
{
    std::string id;
    std::string title;
    std::string symbol;
    std::string value;
    std::string detail;
    Tint tint = Tint::secondary;
    std::optional<std::string> historyKey;
    double minSpan = 1;
    std::optional<TileKind> kind;
    bool operator==(const TileSpec&) const = default;
};

// What the grid reads: the reading's figures, the live sensors, the unit, whether the graphics
// processor rests power-gated, the peaks of the series the tiles name, and the processor count.
struct OverviewTilesInput
{
    SystemSnapshot stats;
    std::vector<Sensor> sensors;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool gpuPowerGated = false;
    // By series key; a key not here, or not finite, has no peak yet.
    std::map<std::string, double> peaks;
    int activeProcessorCount = 0;
    bool operator==(const OverviewTilesInput&) const = default;
};
OverviewTilesInput overviewTilesInput(const FanController& controller);

std::vector<TileSpec> buildTiles(const OverviewTilesInput& input);
// Balanced rows of at most `maxColumns` tiles (7 at 4: 4 and 3; 5 at 4: 3 and 2).
std::vector<std::vector<TileSpec>> partitionRows(const std::vector<TileSpec>& tiles, int maxColumns);
// 4 columns from 620 points of width, 3 from 440, else 2.
int columnCount(double width);
std::string batteryDetail(const SystemSnapshot& stats);
// The tint of a temperature in °C: teal below 50, green below 72, orange below 85, red above.
Tint temperatureBandTint(double celsius);

} // namespace tavelin

template <> struct std::hash<tavelin::TileKind>
{
    std::size_t operator()(const tavelin::TileKind& kind) const noexcept;
};
