#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/hardware/History.h"
#include "app/hardware/ProcessSample.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Fan.h"
#include "app/model/FanMode.h"
#include "app/model/Sensor.h"
#include "app/model/SensorGroup.h"
#include "app/model/TemperatureUnit.h"
#include "ui/chart/SeriesChartData.h"
#include "ui/dashboard/OverviewTilesModel.h"
#include "ui/detail/DetailBlocksModel.h"

namespace tavelin {

// What a detail sheet shows for each subject, without Qt: the sheet's body is a column of blocks
// (statistics row, chart, notices, titled sections holding a grid, a segment bar, core bars, a
// sensor list or the thermal levels), each made by a pure function from what the sheet read of
// the controller. TileDetailView draws the blocks; the binding reads the inputs on every reading.

namespace tileDetailText {
inline constexpr const char* rangeKey = "tileDetailRange";
inline constexpr double defaultRange = 300;
inline constexpr const char* powerGated = "GPU is power-gated at idle — no live die temperature reported.";
} // namespace tileDetailText

// --- Blocks -------------------------------------------------------------------------------------

struct StatsBlock
{
    StatsRowModel cells;
    // A caption close above the row ("Currently hottest: …").
    std::optional<std::string> caption = std::nullopt;
    bool operator==(const StatsBlock&) const = default;
};
struct ChartBlock
{
    SeriesChartConfig config;
    bool operator==(const ChartBlock&) const = default;
};
// A line of text with an optional symbol: on an inset surface (the power-gating notice) or bare.
struct NoticeBlock
{
    enum class Look
    {
        inset,
        caption,
    };
    std::string text;
    std::string symbol;
    Look look = Look::caption;
    bool operator==(const NoticeBlock&) const = default;
};
struct AdapterWarningBlock
{
    bool operator==(const AdapterWarningBlock&) const = default;
};
struct FlowBadgeBlock
{
    FlowBadgeModel badge;
    std::optional<std::string> adapter;
    bool operator==(const FlowBadgeBlock&) const = default;
};

struct CoreGridModel
{
    int columns = 1;
    std::vector<CoreBarModel> cores;
    bool operator==(const CoreGridModel&) const = default;
};
struct ThermalLevelRow
{
    std::string name;
    std::string description;
    bool current = false;
    // The mark's colour: the level's own when current, secondary otherwise.
    Tint mark = Tint::secondary;
    bool operator==(const ThermalLevelRow&) const = default;
};
using ThermalLevelsModel = std::vector<ThermalLevelRow>;
// The busiest processes; their rows are the top-processes card's.
struct ProcessListModel
{
    std::vector<ProcessSample> processes;
    bool operator==(const ProcessListModel&) const = default;
};
using SectionContent = std::
    variant<InfoGridModel, SegmentBarModel, SensorBarListModel, CoreGridModel, ThermalLevelsModel, ProcessListModel>;
// A titled section on an inset surface; the title is shown in upper case.
struct SectionBlock
{
    std::string title;
    SectionContent content;
    bool operator==(const SectionBlock&) const = default;
};

using DetailBlockContent =
    std::variant<StatsBlock, ChartBlock, NoticeBlock, AdapterWarningBlock, FlowBadgeBlock, SectionBlock>;
// One block of the body; `id` keeps its widget from one reading to the next.
struct DetailBlock
{
    std::string id;
    DetailBlockContent content;
    bool operator==(const DetailBlock&) const = default;
};
using DetailBlocks = std::vector<DetailBlock>;

// --- Temperature and hottest sensors ---------------------------------------------------------

struct NamedFan
{
    FanId id = 0;
    std::string name;
    bool operator==(const NamedFan&) const = default;
};
struct TemperatureDetailInput
{
    std::string id;
    SensorGroup group = SensorGroup::other;
    std::string title;
    double range = tileDetailText::defaultRange;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool gpuPowerGated = false;
    std::vector<Sensor> liveSensors;
    std::vector<NamedFan> fans;
    std::map<FanId, FanMode> modes;
    IntervalFigures stats;
    // The group's other sensors (groupSensors), with their series' figures.
    std::vector<SensorBarInput> groupBars;
    bool operator==(const TemperatureDetailInput&) const = default;
};
// The live sensors of `group` other than `sensorID`, in the given order.
std::vector<Sensor>
groupSensors(const std::vector<Sensor>& liveSensors, SensorGroup group, const std::string& sensorID);
// The sensor and, for the processor and graphics averages, its maximum, each while live; the
// sheet's title over the sensor's own key when none is.
std::vector<ChartSeries> temperatureSeries(const std::string& sensorID,
                                           const std::string& title,
                                           const std::vector<Sensor>& liveSensors,
                                           TemperatureUnit unit);
// The names of the fans whose sensor ramp, curve or enabled profile curve follows a live sensor
// of `group` (a profile curve on "chip.max" counts for every group), in fan order.
std::vector<std::string> drivenFans(SensorGroup group,
                                    const std::vector<NamedFan>& fans,
                                    const std::map<FanId, FanMode>& modes,
                                    const std::vector<Sensor>& liveSensors);
DetailBlocks temperatureDetail(const TemperatureDetailInput& input);

struct HottestDetailInput
{
    double range = tileDetailText::defaultRange;
    TemperatureUnit unit = TemperatureUnit::celsius;
    // hottestCandidates of the live sensors, hottest first.
    std::vector<Sensor> ranked;
    // Of the hottest sensor.
    IntervalFigures stats;
    // The first twelve ranked sensors with their series' figures.
    std::vector<SensorBarInput> bars;
    bool operator==(const HottestDetailInput&) const = default;
};
inline constexpr std::size_t hottestListLimit = 12;
DetailBlocks hottestDetail(const HottestDetailInput& input);

// --- Processor, graphics and memory ----------------------------------------------------------

struct CPUDetailInput
{
    double range = tileDetailText::defaultRange;
    SystemSnapshot stats;
    IntervalFigures figures;
    std::vector<ProcessSample> processes;
    int efficiencyCores = 0;
    int performanceCores = 0;
    // Seconds since boot and the boot time as the locale writes it, when the boot time is known.
    std::optional<double> secondsSinceBoot;
    std::optional<std::string> booted;
    bool operator==(const CPUDetailInput&) const = default;
};
// "E1"… then "P1"… when the efficiency core count is known, else "1", "2"…
std::string coreLabel(std::size_t index, int efficiencyCores);
struct CoreSection
{
    std::string title;
    CoreGridModel grid;
    bool operator==(const CoreSection&) const = default;
};
std::vector<CoreSection> coreSections(const std::vector<double>& loads, int efficiencyCores, int performanceCores);
DetailBlocks cpuLoadDetail(const CPUDetailInput& input);

struct GPUDetailInput
{
    double range = tileDetailText::defaultRange;
    TemperatureUnit unit = TemperatureUnit::celsius;
    IntervalFigures figures;
    std::optional<double> average;
    std::optional<double> hottest;
    bool operator==(const GPUDetailInput&) const = default;
};
DetailBlocks gpuLoadDetail(const GPUDetailInput& input);

struct MemoryDetailInput
{
    double range = tileDetailText::defaultRange;
    SystemSnapshot stats;
    IntervalFigures figures;
    bool operator==(const MemoryDetailInput&) const = default;
};
DetailBlocks memoryDetail(const MemoryDetailInput& input);

// --- Power, battery and thermal pressure ------------------------------------------------------

struct PowerDetailInput
{
    double range = tileDetailText::defaultRange;
    SystemSnapshot stats;
    IntervalFigures figures;
    double energyWh = 0;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool operator==(const PowerDetailInput&) const = default;
};
DetailBlocks powerDetail(const PowerDetailInput& input);
DetailBlocks batteryDetail(const PowerDetailInput& input);

struct ThermalDetailInput
{
    double range = tileDetailText::defaultRange;
    ThermalState current = ThermalState::nominal;
    // The live "sys.thermal" samples dated at or after now − range, oldest first.
    std::vector<History::Sample> samples;
    WallTime now;
    bool operator==(const ThermalDetailInput&) const = default;
};
// "macOS reported Nominal for 78% of the last 4 min.", or none without samples.
std::optional<std::string> nominalShareText(const std::vector<History::Sample>& samples, WallTime now);
ThermalLevelsModel thermalLevels(ThermalState current);
DetailBlocks thermalDetail(const ThermalDetailInput& input);

// What one sheet read: the input of its subject's section.
using TileDetailInput = std::variant<TemperatureDetailInput,
                                     HottestDetailInput,
                                     CPUDetailInput,
                                     GPUDetailInput,
                                     MemoryDetailInput,
                                     PowerDetailInput,
                                     ThermalDetailInput>;
// The section for `kind` (power and battery share an input).
DetailBlocks tileDetailBlocks(const TileKind& kind, const TileDetailInput& input);

} // namespace tavelin
