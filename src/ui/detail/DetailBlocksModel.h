#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/DisplayFormat.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/style/Tint.h"

namespace tavelin {

// The pieces the detail sheets are built from, as Qt-free models: the statistics row, label/value
// grids, segment bars with their legend, per-core bars, sensor bar lists and the battery's flow
// badge. Each widget in DetailBlocks.h paints one of these and decides nothing itself.

namespace detailText {
inline constexpr const char* noValue = "—";
inline constexpr const char* adapterWarning =
    "The power adapter is connected but isn't powering the Mac — it's running on battery. Try another cable or "
    "port, or connect the charger directly instead of through a hub or monitor.";
} // namespace detailText

// A colour with the opacity it is drawn at (the legend's "gray at 35 %" is secondary at 0.35).
struct BlockTint
{
    Tint tint = Tint::primary;
    double opacity = 1;
    bool operator==(const BlockTint&) const = default;
};

// The four cells "Now", "Min", "Average", "Range Max" of a statistics row: a value that is absent
// or not finite reads "—".
struct IntervalFigures
{
    std::optional<double> latest;
    std::optional<double> min;
    std::optional<double> average;
    std::optional<double> max;
    bool operator==(const IntervalFigures&) const = default;
};
inline constexpr std::array<const char*, 4> statsLabels{"Now", "Min", "Average", "Range Max"};
using StatsRowModel = std::array<std::string, 4>;
StatsRowModel statsRow(const IntervalFigures& figures, const std::function<std::string(double)>& format);

// A label/value grid: rows without a value are left out; a row with a colour is emphasised
// (semibold, in that colour), the others regular in the primary colour.
struct InfoRow
{
    std::string label;
    std::optional<std::string> value;
};
struct InfoLine
{
    std::string label;
    std::string value;
    std::optional<Tint> emphasis;
    bool operator==(const InfoLine&) const = default;
};
using InfoGridModel = std::vector<InfoLine>;
InfoGridModel infoGrid(const std::vector<InfoRow>& rows, const std::map<std::string, Tint>& colors = {});

// A stacked bar over the offered width: widths proportional to the values (not to their share of 1,
// so values that add up to less than 1 still fill the bar), 1 point between segments. A value that
// is not finite or below 0 counts as 0.
inline constexpr double segmentGap = 1;
std::vector<double> segmentWidths(const std::vector<double>& values, double width);

struct LegendItem
{
    std::string label;
    std::string value;
    BlockTint tint;
    bool operator==(const LegendItem&) const = default;
};
// As many legend columns as fit, each at least 138 wide and 8 apart; at least one.
inline constexpr double legendMinimumColumn = 138;
inline constexpr double legendColumnSpacing = 8;
int legendColumns(double width);

struct SegmentBarModel
{
    std::vector<double> values;
    std::vector<LegendItem> legend;
    bool operator==(const SegmentBarModel&) const = default;
};
struct Segment
{
    std::string label;
    double value = 0;
    BlockTint tint;
};
SegmentBarModel segmentBar(const std::vector<Segment>& segments, const std::function<std::string(double)>& format);

// One core's bar, `height` high: the fill at least 2 high and never above the bar; red above 0.8,
// orange above 0.5, purple otherwise; the percentage rounded ("43%") and, in the help text,
// truncated ("Core P3: 42%"). A load that is not finite reads "—".
inline constexpr double coreBarHeight = 36;
struct CoreBarModel
{
    std::string label;
    double fillHeight = 2;
    Tint tint = Tint::purple;
    std::string percent;
    std::string help;
    bool operator==(const CoreBarModel&) const = default;
};
CoreBarModel coreBarModel(const std::string& label, double load, double height = coreBarHeight);

// One row of a sensor bar list and what it is made from: the series' lowest and highest value ever
// kept, and the recorded peak (minus infinity after a reset).
struct SensorBarInput
{
    Sensor sensor;
    double low = 0;
    double high = 0;
    double peak = 0;
    bool operator==(const SensorBarInput&) const = default;
};
struct SensorBarRow
{
    std::string id;
    std::string name;
    // Lowest "–" upper (the peak, or the series' high without one); none for an empty series.
    std::optional<std::string> range;
    std::string value;
    Tint valueTint = Tint::primary;
    // °C for the bar; the peak is minus infinity when there is no marker to draw.
    double celsius = 0;
    double peak = 0;
    bool operator==(const SensorBarRow&) const = default;
};
struct SensorBarListModel
{
    std::vector<SensorBarRow> rows;
    // More than eight rows scroll in a frame 220 high.
    bool scrolls = false;
    bool operator==(const SensorBarListModel&) const = default;
};
inline constexpr std::size_t sensorBarListPlainLimit = 8;
SensorBarListModel sensorBarList(const std::vector<SensorBarInput>& sensors, TemperatureUnit unit);

// The battery's flow as a badge: text, symbol and colour.
struct FlowBadgeModel
{
    std::string text;
    std::string symbol;
    Tint tint = Tint::blue;
    bool operator==(const FlowBadgeModel&) const = default;
};
FlowBadgeModel flowBadge(SystemSnapshot::BatteryFlow flow);
Tint flowTint(SystemSnapshot::BatteryFlow flow);

} // namespace tavelin
