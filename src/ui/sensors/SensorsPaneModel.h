#pragma once

#include "app/hardware/HardwareHealthReport.h"
#include "app/model/Sensor.h"
#include "app/model/SensorGroup.h"
#include "app/model/TemperatureUnit.h"
#include "ui/sensors/SensorRanking.h"
#include "ui/style/Tint.h"

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

class FanController;

// The sensors pane's view model: what it reads of the controller (the live sensors with each one's
// recorded peak and session low, the unit, the health warnings), the pane's own view state, and
// what it shows. Qt-free; SensorsPane draws it.

// One live sensor with the two figures its row's help text and bar need, all in °C.
struct SensorReading
{
    Sensor sensor;
    // Minus infinity when no peak is recorded since the last reset.
    double peak = -std::numeric_limits<double>::infinity();
    // Infinity while the sensor's series holds no value.
    double low = std::numeric_limits<double>::infinity();
    bool operator==(const SensorReading&) const = default;
};

struct SensorsPaneInput
{
    std::vector<SensorReading> readings;
    TemperatureUnit unit = TemperatureUnit::celsius;
    // The health report's warnings, in report order.
    std::vector<HardwareHealthReport::Item> warnings;
    bool operator==(const SensorsPaneInput&) const = default;
};
// Inside an observation scope this records the display revision and the unit.
SensorsPaneInput sensorsPaneInput(const FanController& controller);

// What the user set in the pane. The category is "All" or a group's raw value, as stored.
struct SensorsPaneState
{
    std::string search;
    std::string category = "All";
    std::set<SensorGroup> expandedGroups;
    bool operator==(const SensorsPaneState&) const = default;
};

struct SensorRowModel
{
    std::string id;
    std::string name;
    std::string value;
    Tint valueTint = Tint::primary;
    // The bar's figures, in °C.
    double celsius = 0;
    double peak = -std::numeric_limits<double>::infinity();
    std::string help;
    bool operator==(const SensorRowModel&) const = default;
};

struct DieToggleModel
{
    // "CPU die sensors (5)"
    std::string title;
    // "CPU die sensors, 5 sensors, collapsed"
    std::string accessibleName;
    bool expanded = false;
    std::string maxText;
    bool operator==(const DieToggleModel&) const = default;
};

struct SensorSectionModel
{
    SensorGroup group = SensorGroup::other;
    std::string title;
    const char* symbol = "";
    bool showsProximityNote = false;
    std::string maxText;
    std::vector<SensorRowModel> primary;
    std::optional<DieToggleModel> dieToggle;
    // Empty while the toggle is collapsed.
    std::vector<SensorRowModel> leaves;
    bool operator==(const SensorSectionModel&) const = default;
};

struct HottestChipModel
{
    std::string value;
    Tint tint = Tint::teal;
    std::string help;
    bool operator==(const HottestChipModel&) const = default;
};

struct HealthFooterModel
{
    bool hasWarnings = false;
    std::string subtitle;
    bool operator==(const HealthFooterModel&) const = default;
};

struct SensorsPaneModel
{
    std::optional<HottestChipModel> chip;
    // "Collapse Die Sensors" or "Expand All Die Sensors".
    std::string dieMenuTitle;
    bool showsClearButton = false;
    // "All", then the raw value of each group present; the stored category's index, -1 when it is
    // not offered (the stored value is kept until the user picks).
    std::vector<std::string> categories;
    int categoryIndex = 0;
    std::vector<SensorSectionModel> sections;
    HealthFooterModel footer;
    bool operator==(const SensorsPaneModel&) const = default;

    static SensorsPaneModel build(const SensorsPaneInput& input, const SensorsPaneState& state);
};

// What the options menu's die item does to the expanded groups: empties them when any is
// expanded, else expands the processor and graphics groups.
std::set<SensorGroup> toggledDieGroups(const std::set<SensorGroup>& expanded);

} // namespace tavelin
