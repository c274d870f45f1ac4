#pragma once

#include "app/model/Fan.h"
#include "app/model/SensorGroup.h"
#include "app/model/TemperatureUnit.h"
#include "platform/settings/PreferenceValue.h"
#include "ui/chart/SeriesChartData.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavelin {

class FanController;

// The history card: which family of readings it charts and how. Qt-free.

enum class HistoryMetric
{
    temperatures,
    fans,
    load,
    power,
};

inline constexpr std::array<HistoryMetric, 4> allHistoryMetrics{HistoryMetric::temperatures, HistoryMetric::fans,
                                                                HistoryMetric::load, HistoryMetric::power};

// The stored form, which is also the picker's text.
const char* rawValue(HistoryMetric metric);
// The metric of a stored text: "Load & Power" (what an earlier version stored for the utilisation
// chart) reads as utilisation, anything else unknown as temperatures. Reading never rewrites it.
HistoryMetric historyMetric(const std::optional<std::string>& stored);

// The seven windows both range controls offer, shared with the tile details.
struct RangeOption
{
    const char* label;
    double seconds;
};
inline constexpr std::array<RangeOption, 7> rangeOptions{{{"1m", 60},
                                                          {"5m", 300},
                                                          {"15m", 900},
                                                          {"30m", 1800},
                                                          {"1h", 3600},
                                                          {"6h", 21600},
                                                          {"24h", 86400}}};
inline constexpr double defaultHistoryRange = 300;
// A stored window is used as it is, even one the controls do not offer; one that is not a positive
// number (no value, text, 0, NaN) falls back to the default.
double storedRange(const std::optional<PreferenceValue>& stored);

// What the card reads of the controller on each reading: only names, groups and limits, so a new
// value alone leaves it equal.
struct HistorySensor
{
    std::string id;
    std::string name;
    SensorGroup group = SensorGroup::other;
    bool operator==(const HistorySensor&) const = default;
};
struct HistoryFan
{
    FanId id = 0;
    std::string name;
    double maxRPM = 0;
    bool operator==(const HistoryFan&) const = default;
};
struct HistoryInput
{
    std::vector<HistorySensor> sensors;
    std::vector<HistoryFan> fans;
    bool hasGPULoad = false;
    TemperatureUnit unit = TemperatureUnit::celsius;
    bool operator==(const HistoryInput&) const = default;
};
HistoryInput historyInput(const FanController& controller);

// The chart of one metric over `range` seconds.
SeriesChartConfig historyChartConfig(HistoryMetric metric, double range, const HistoryInput& input);

namespace historyText {
inline constexpr const char* title = "History";
inline constexpr const char* metricTitle = "Metric";
inline constexpr const char* rangeTitle = "Range";
inline constexpr const char* metricKey = "historyMetric";
inline constexpr const char* rangeKey = "historyRange";
} // namespace historyText

} // namespace tavelin
