/*
 * Turns sensor readings and view state into the texts, tints and rows the pane shows, without
 * touching a widget. sensorsPaneInput takes a snapshot from the controller, and
 * SensorsPaneModel::build derives everything else from that snapshot and the state alone, so equal
 * arguments give equal models. For each group, build first narrows the readings by category and
 * filter and then decides which of them fold behind a die toggle. Temperatures stay in °C
 * throughout; the display unit matters only where text is formatted.
 */
#include "ui/sensors/SensorsPaneModel.h"

#include "app/control/FanController.h"
#include "app/model/CoolingProfile.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

// bindSensorsPane falls back to the same text when no category is stored, so the two must stay
// equal.
constexpr const char* allCategory = "All";

// These ids remain visible while a CPU or GPU group is folded; any other sensor of the group
// counts as a die sensor.
bool isSummaryID(const std::string& id)
{
    return id == "cpu.avg" || id == "cpu.max" || id == "gpu.avg" || id == "gpu.max" || id == "chip.max";
}

// The switch has no default label, so a compiler can point out a group added later; until it has a
// case, it gets the list symbol.
const char* groupSymbol(SensorGroup group)
{
    switch (group) {
    case SensorGroup::cpu:
        return "cpu";
    case SensorGroup::gpu:
        return "square.stack.3d.up";
    case SensorGroup::storage:
        return "internaldrive";
    case SensorGroup::battery:
        return "battery.75percent";
    case SensorGroup::system:
        return "laptopcomputer";
    case SensorGroup::other:
        break;
    }
    return "list.bullet";
}

// Only spaces and tabs count: a line break typed into the field is a character to look for.
bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// A plain substring after case folding: the filter is text, never a pattern.
class NameFilter
{
public:
    // The search is folded once here, each name when it is tested; \"CPU\" therefore finds \"cpu
    // core\". ICU's indexOf returns -1 for an empty search text, so m_empty is what lets an empty
    // filter match every name.
    explicit NameFilter(const std::string& search)
        : m_empty(search.empty())
        , m_folded(icu::UnicodeString::fromUTF8(search).foldCase())
    {
    }
    bool matches(const std::string& name) const
    {
        return m_empty || icu::UnicodeString::fromUTF8(name).foldCase().indexOf(m_folded) >= 0;
    }

private:
    bool m_empty;
    icu::UnicodeString m_folded;
};

// Starting from NaN lets the first reading in whatever its sign, and a later NaN loses every
// comparison: 61, NaN, 74 gives 74, and NaN, 61 gives 61. If no reading is a number, NaN itself
// goes to format.
std::string maxText(TemperatureUnit unit, const std::vector<const SensorReading*>& readings)
{
    double highest = std::numeric_limits<double>::quiet_NaN();
    for (const SensorReading* reading : readings) {
        const double value = reading->sensor.value;
        if (std::isnan(highest) || value > highest)
            highest = value;
    }
    return "max " + format(unit, highest);
}

// Used for the session low and peak, where a value that isn't finite shows as a dash.
std::string figure(TemperatureUnit unit, double celsius)
{
    return std::isfinite(celsius) ? format(unit, celsius) : "—";
}

SensorRowModel row(const SensorReading& reading, TemperatureUnit unit)
{
    const Sensor& sensor = reading.sensor;
    SensorRowModel model;
    model.id = sensor.id;
    model.name = sensor.name;
    model.value = format(unit, sensor.value);
    model.valueTint = temperatureTextTint(sensor.value);
    model.celsius = sensor.value;
    model.peak = reading.peak;
    // Reuses the text in model.value, which must be set by now.
    model.help = sensor.name + ": now " + model.value + " · session low " + figure(unit, reading.low) + " · peak "
                 + figure(unit, reading.peak);
    return model;
}

std::vector<SensorRowModel> rows(const std::vector<const SensorReading*>& readings, TemperatureUnit unit)
{
    std::vector<SensorRowModel> models;
    models.reserve(readings.size());
    for (const SensorReading* reading : readings)
        models.push_back(row(*reading, unit));
    return models;
}

} // namespace

SensorsPaneInput sensorsPaneInput(const FanController& controller)
{
    SensorsPaneInput input;
    const std::vector<Sensor>& sensors = controller.liveSensors();
    input.readings.reserve(sensors.size());
    // Peak comes before low in each reading; both are doubles, so swapping them would still
    // compile.
    for (const Sensor& sensor : sensors)
        input.readings.push_back({sensor, controller.peakValue(sensor.id), controller.lowestValue(sensor.id)});
    input.unit = controller.unit();
    for (HardwareHealthReport::Item& item : controller.healthReport().items) {
        // Items of other severities are dropped here, so they neither count in the footer nor
        // change its symbol.
        if (item.severity == HardwareHealthReport::Severity::warning)
            input.warnings.push_back(std::move(item));
    }
    return input;
}

// One open group is enough to make this a collapse: {cpu} gives an empty set, and only an empty
// set gives {cpu, gpu}.
std::set<SensorGroup> toggledDieGroups(const std::set<SensorGroup>& expanded)
{
    if (!expanded.empty())
        return {};
    return {SensorGroup::cpu, SensorGroup::gpu};
}

SensorsPaneModel SensorsPaneModel::build(const SensorsPaneInput& input, const SensorsPaneState& state)
{
    const TemperatureUnit unit = input.unit;
    SensorsPaneModel model;

    std::vector<Sensor> sensors;
    sensors.reserve(input.readings.size());
    for (const SensorReading& reading : input.readings)
        sensors.push_back(reading.sensor);
    // The ranking sees every reading, so filter and category have no influence on the chip.
    // Without sensors there is no chip.
    const std::vector<Sensor> ranking = SensorRanking::hottestCandidates(sensors);
    if (!ranking.empty()) {
        const Sensor& hottest = ranking.front();
        const std::string value = format(unit, hottest.value);
        model.chip = HottestChipModel {value, temperatureChipTint(hottest.value),
                                       "Hottest sensor: " + hottest.name + " (" + value + "). Click for ranking."};
    }

    model.dieMenuTitle = state.expandedGroups.empty() ? "Expand All Die Sensors" : "Collapse Die Sensors";
    model.showsClearButton = !state.search.empty();

    // Categories and sections both follow the order of allSensorGroups, whatever order the
    // readings come in. A group without readings is left out; the filter plays no part here.
    std::vector<SensorGroup> present;
    for (const SensorGroup group : allSensorGroups) {
        const bool has = std::any_of(input.readings.begin(), input.readings.end(),
                                     [group](const SensorReading& reading) { return reading.sensor.group == group; });
        if (has)
            present.push_back(group);
    }
    model.categories.emplace_back(allCategory);
    for (const SensorGroup group : present)
        model.categories.emplace_back(rawValue(group));
    const auto chosen = std::find(model.categories.begin(), model.categories.end(), state.category);
    // The position in the list doubles as the picker's index, \"All\" being 0; -1 stands for a
    // stored category that isn't on offer now.
    model.categoryIndex = chosen == model.categories.end() ? -1 : int(chosen - model.categories.begin());

    // A search of spaces or tabs alone doesn't unfold the groups, though it still goes to the
    // filter as typed and still shows the clear button.
    const bool searching = !isBlank(state.search);
    const NameFilter filter(state.search);
    for (const SensorGroup group : present) {
        const std::string title(rawValue(group));
        if (state.category != allCategory && state.category != title)
            continue;
        // The pointers lead into input.readings, which doesn't change during build; the finished
        // rows hold copies, so none outlives the call.
        std::vector<const SensorReading*> members;
        for (const SensorReading& reading : input.readings) {
            if (reading.sensor.group == group && filter.matches(reading.sensor.name))
                members.push_back(&reading);
        }
        // A group the filter empties loses its section but stays among the categories.
        if (members.empty())
            continue;

        SensorSectionModel section;
        section.group = group;
        section.title = title;
        section.symbol = groupSymbol(group);
        if (group == SensorGroup::system) {
            const auto& chassis = CoolingProfile::chassisSensorIDs();
            section.showsProximityNote = std::any_of(members.begin(), members.end(), [&chassis](const SensorReading* r) {
                return chassis.contains(r->sensor.id);
            });
        }
        // Covers every member that passed the filter, so a folded die sensor can supply the
        // heading's maximum.
        section.maxText = maxText(unit, members);

        // Searching, or picking this very group, lists everything: the split below is skipped,
        // `primary` stays empty and the fallback after it takes all members.
        const bool forceExpand = searching || state.category == title;
        std::vector<const SensorReading*> primary;
        std::vector<const SensorReading*> leaves;
        if ((group == SensorGroup::cpu || group == SensorGroup::gpu) && !forceExpand) {
            for (const SensorReading* reading : members)
                (isSummaryID(reading->sensor.id) ? primary : leaves).push_back(reading);
        }
        // Folding needs a summary to leave visible and at least three sensors to hide. Two
        // summaries with eight cores show two rows and a toggle for 8; one summary with two cores
        // shows all three rows and no toggle. Groups other than CPU and GPU also arrive here with
        // `primary` empty.
        if (primary.empty() || leaves.size() <= 2) {
            primary = members;
            leaves.clear();
        }
        section.primary = rows(primary, unit);
        if (!leaves.empty()) {
            const bool expanded = forceExpand || state.expandedGroups.contains(group);
            const std::string count = std::to_string(leaves.size());
            section.dieToggle = DieToggleModel {
                title + " die sensors (" + count + ")",
                title + " die sensors, " + count + " sensors, " + (expanded ? "expanded" : "collapsed"),
                expanded,
                maxText(unit, leaves),
            };
            // Folded leaves get no rows; the toggle still carries their count and maximum.
            if (expanded)
                section.leaves = rows(leaves, unit);
        }
        model.sections.push_back(std::move(section));
    }

    model.footer.hasWarnings = !input.warnings.empty();
    if (input.warnings.empty()) {
        model.footer.subtitle = "No warnings reported";
    } else {
        // The subtitle names only the first warning: two of them read \"2 warnings · \" followed
        // by the first one's title.
        const std::size_t count = input.warnings.size();
        model.footer.subtitle = std::to_string(count) + (count == 1 ? " warning" : " warnings") + " · "
                                + input.warnings.front().title;
    }
    return model;
}

} // namespace tavelin
