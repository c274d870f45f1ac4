/*
 * Builds the body of a tile's detail sheet as an ordered list of blocks, working only from the
 * input struct it is handed and keeping no state between calls. tileDetailBlocks is the entry
 * point: the type held by the input variant picks one builder, and the tile kind matters only
 * where power and battery share an input. Each builder appends its blocks in display order,
 * leaving out those that have nothing to show, and gives each a fixed id so that it can be matched
 * with its predecessor on the next reading. The small helpers in the unnamed namespace turn absent
 * readings into empty optionals, which are passed on to the grids instead of being replaced by a
 * made-up zero.
 */
#include "ui/detail/TileDetailModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "app/dashboard/DisplayFormat.h"
#include "app/hardware/AdapterSummary.h"
#include "app/hardware/HardwareHealthReport.h"
#include "ui/common/NumberText.h"
#include "ui/sensors/SensorRanking.h"

namespace tavelin {

namespace {

using Flow = SystemSnapshot::BatteryFlow;
// 2 to the power of 30, so sizes are binary: 17179869184 bytes come out as 16.
constexpr double bytesPerGB = 1073741824.0;

// Binds the unit into a one-argument formatter, the shape statsRow takes. The unit is captured by
// value, so the result stays valid after this call returns.
std::function<std::string(double)> temperatureFormat(TemperatureUnit unit)
{
    return [unit](double celsius) { return format(unit, celsius); };
}

const char* unitLabel(TemperatureUnit unit)
{
    return unit == TemperatureUnit::fahrenheit ? "°F" : "°C";
}

// Gathers the settings the sheets' charts vary in. Interpolation and tint come last with defaults
// because few charts change them; other fields of the config, such as yMarks, are set by the
// caller on the result.
SeriesChartConfig chart(std::vector<ChartSeries> series,
                        double range,
                        std::string yLabel,
                        ChartScaling scaling,
                        int height,
                        bool area,
                        ChartInterpolation interpolation = ChartInterpolation::monotone,
                        std::optional<Tint> tint = std::nullopt)
{
    SeriesChartConfig config;
    config.series = std::move(series);
    config.range = range;
    config.yLabel = std::move(yLabel);
    config.scaling = scaling;
    config.height = height;
    config.area = area;
    config.interpolation = interpolation;
    config.tint = tint;
    return config;
}

// A series drawn without conversion, so its stored samples must already be in the unit of the
// chart's axis label. Temperatures need the unit transform instead.
ChartSeries plain(std::string key, std::string name)
{
    return {std::move(key), std::move(name), ChartTransform::identity()};
}

DetailBlock section(std::string id, std::string title, SectionContent content)
{
    return {std::move(id), SectionBlock{std::move(title), std::move(content)}};
}

bool isLive(const std::vector<Sensor>& sensors, const std::string& id)
{
    return findSensor(sensors, id) != nullptr;
}

// A sensor that is not in the live list belongs to no group here, so a fan following a vanished
// sensor is not counted as driven by it.
bool inGroup(const std::vector<Sensor>& sensors, const std::string& id, SensorGroup group)
{
    const Sensor* sensor = findSensor(sensors, id);
    return sensor != nullptr && sensor->group == group;
}

std::string joinedWithAnd(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " and ") + name;
    return text;
}

// "+" for 0 and above, U+2212 below: the battery's power reads like a signed flow.
std::string signedWatts(double watts)
{
    // The sign is written separately, so the magnitude goes through fabs; otherwise a negative
    // value would carry two signs. For example, -12.5 becomes U+2212 followed by the text for
    // 12.5.
    return (watts >= 0 ? "+" : "\u2212") + numberText::watts(std::fabs(watts));
}

// Changes only ASCII letters, independent of the locale. The bytes of multi-byte UTF-8 characters
// fall outside A to Z and pass through untouched.
std::string lowercase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Keeps a missing count missing rather than writing it as 0. With the suffix "%", a value of 87
// becomes "87%".
template <class Integer>
std::optional<std::string> decimal(const std::optional<Integer>& value, const char* suffix = "")
{
    if (!value)
        return std::nullopt;
    return std::to_string(*value) + suffix;
}

// The optional counterpart of calling `write` directly. It takes a plain function pointer, so a
// lambda that captures something, such as the result of temperatureFormat, does not fit.
std::optional<std::string> figure(const std::optional<double>& value, std::string (*write)(double))
{
    if (!value)
        return std::nullopt;
    return write(*value);
}

std::string voltsText(double volts)
{
    return formatted("%.2f V", volts);
}

std::string ampsText(double amps)
{
    return formatted("%.2f A", amps);
}

// Averages the slice [from, from + count). The caller must keep the slice inside `loads`, as
// indexing is unchecked. An empty slice gives 0 instead of dividing by zero.
double mean(const std::vector<double>& loads, std::size_t from, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += loads[i];
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

CoreGridModel coreGrid(const std::vector<double>& loads,
                       std::size_t from,
                       std::size_t count,
                       int columns,
                       const std::function<std::string(std::size_t)>& label)
{
    // `label` receives the position within the section, while the load is read at from + i. With
    // from = 4, the first bar shows loads[4] but is labelled as core 0 of its section, which is
    // what lets the performance cores start again at P1.
    CoreGridModel grid;
    grid.columns = columns;
    for (std::size_t i = 0; i < count; ++i)
        grid.cores.push_back(coreBarModel(label(i), loads[from + i]));
    return grid;
}

} // namespace

// --- Temperature and hottest sensors ---------------------------------------------------------

std::vector<Sensor> groupSensors(const std::vector<Sensor>& liveSensors, SensorGroup group, const std::string& sensorID)
{
    std::vector<Sensor> sensors;
    for (const Sensor& sensor : liveSensors)
        if (sensor.group == group && sensor.id != sensorID)
            sensors.push_back(sensor);
    return sensors;
}

std::vector<ChartSeries> temperatureSeries(const std::string& sensorID,
                                           const std::string& title,
                                           const std::vector<Sensor>& liveSensors,
                                           TemperatureUnit unit)
{
    // The requested sensor goes first and its maximum second, and the series keep that order.
    // Other sensors have no companion and get a single line.
    std::vector<std::string> candidates{sensorID};
    if (sensorID == "cpu.avg")
        candidates.push_back("cpu.max");
    else if (sensorID == "gpu.avg")
        candidates.push_back("gpu.max");
    std::vector<ChartSeries> series;
    for (const std::string& candidate : candidates)
        if (const Sensor* sensor = findSensor(liveSensors, candidate))
            series.push_back({candidate, sensor->name, ChartTransform::temperature(unit)});
    // Guarantees at least one series, so the chart keeps its key and title even while the sensor
    // is not reporting.
    if (series.empty())
        series.push_back({sensorID, title, ChartTransform::temperature(unit)});
    return series;
}

// Walks `fans` rather than `modes`, which fixes the order of the names. A fan without an entry in
// `modes` is skipped, and so is one whose mode is none of the three sensor-following kinds tested
// below.
std::vector<std::string> drivenFans(SensorGroup group,
                                    const std::vector<NamedFan>& fans,
                                    const std::map<FanId, FanMode>& modes,
                                    const std::vector<Sensor>& liveSensors)
{
    std::vector<std::string> names;
    for (const NamedFan& fan : fans) {
        const auto found = modes.find(fan.id);
        if (found == modes.end())
            continue;
        bool driven = false;
        if (const auto* ramp = std::get_if<FanMode::Sensor>(&found->second.value))
            driven = inGroup(liveSensors, ramp->sensorID, group);
        else if (const auto* curve = std::get_if<FanMode::Curve>(&found->second.value))
            driven = inGroup(liveSensors, curve->sensorID, group);
        else if (const auto* profile = std::get_if<FanMode::Profile>(&found->second.value))
            driven = std::any_of(
                profile->profile.curves.begin(), profile->profile.curves.end(), [&](const SensorCurve& input) {
                    // A disabled curve never counts. "chip.max" is accepted before the live
                    // lookup, so within a profile it matches even when that sensor is not live;
                    // for a plain ramp or curve it has to pass the ordinary group test. One
                    // matching curve is enough to name the fan.
                    return input.enabled &&
                           (input.sensorID == "chip.max" || inGroup(liveSensors, input.sensorID, group));
                });
        if (driven)
            names.push_back(fan.name);
    }
    return names;
}

DetailBlocks temperatureDetail(const TemperatureDetailInput& input)
{
    DetailBlocks blocks;
    // Both conditions are needed: a GPU that is flagged as gated but still has a live reading for
    // this sensor shows its figures without the notice.
    if (input.group == SensorGroup::gpu && input.gpuPowerGated && !isLive(input.liveSensors, input.id))
        blocks.push_back({"powerGated", NoticeBlock{tileDetailText::powerGated, "moon.zzz", NoticeBlock::Look::inset}});
    blocks.push_back({"stats", StatsBlock{statsRow(input.stats, temperatureFormat(input.unit))}});
    blocks.push_back(
        {"chart", ChartBlock{chart(temperatureSeries(input.id, input.title, input.liveSensors, input.unit), input.range,
                                   unitLabel(input.unit), ChartScaling::padded(3), 155, false)}});
    if (!input.groupBars.empty())
        blocks.push_back(section(
            "group", std::string(rawValue(input.group)) + " sensors (" + std::to_string(input.groupBars.size()) + ")",
            sensorBarList(input.groupBars, input.unit)));
    // The fan notice is limited to the processor and graphics groups; for other groups drivenFans
    // is not even called. Two fans named Left and Right read "Driving Left and Right via a
    // temperature curve."
    if (input.group == SensorGroup::cpu || input.group == SensorGroup::gpu) {
        const auto names = drivenFans(input.group, input.fans, input.modes, input.liveSensors);
        if (!names.empty())
            blocks.push_back(
                {"curve", NoticeBlock{"Driving " + joinedWithAnd(names) + " via a temperature curve.", "fan"}});
    }
    return blocks;
}

DetailBlocks hottestDetail(const HottestDetailInput& input)
{
    // The emptiness test protects front() and also drops the statistics row, which describes the
    // hottest sensor and has no subject without one. The ranking section is still added, with a
    // count of 0.
    DetailBlocks blocks;
    if (!input.ranked.empty()) {
        blocks.push_back({"stats", StatsBlock{statsRow(input.stats, temperatureFormat(input.unit)),
                                              "Currently hottest: " + input.ranked.front().name}});
    }
    // The title counts the ranked sensors, capped at the limit, while the list draws `bars`. The
    // two agree only if the caller fills `bars` with the same number of leading sensors: 30 ranked
    // sensors need 12 bars, 5 need 5.
    const std::size_t shown = std::min(input.ranked.size(), hottestListLimit);
    blocks.push_back(section("ranking", "Hottest sensors right now (" + std::to_string(shown) + ")",
                             sensorBarList(input.bars, input.unit)));
    return blocks;
}

// --- Processor, graphics and memory ----------------------------------------------------------

std::string coreLabel(std::size_t index, int efficiencyCores)
{
    // Without an efficiency count there is no way to tell the kinds apart, so numbering is plain
    // and starts at 1. The test also keeps a negative count away from the unsigned cast below,
    // where it would become huge.
    if (efficiencyCores < 1)
        return std::to_string(index + 1);
    const auto e = static_cast<std::size_t>(efficiencyCores);
    // Efficiency cores occupy the low indices. With 4 of them, index 3 is "E4", index 4 is "P1"
    // and index 5 is "P2".
    return index < e ? "E" + std::to_string(index + 1) : "P" + std::to_string(index - e + 1);
}

std::vector<CoreSection> coreSections(const std::vector<double>& loads, int efficiencyCores, int performanceCores)
{
    std::vector<CoreSection> sections;
    if (loads.empty())
        return sections;
    // Splits only when both counts are known and there are loads enough for both; this is what
    // keeps the slices below within bounds. The checks for at least 1 come before the casts to
    // unsigned.
    if (efficiencyCores >= 1 && performanceCores >= 1 &&
        loads.size() >= static_cast<std::size_t>(efficiencyCores) + static_cast<std::size_t>(performanceCores)) {
        const auto e = static_cast<std::size_t>(efficiencyCores);
        const auto p = static_cast<std::size_t>(performanceCores);
        // Loads are fractions, hence the factor of 100. For loads 0.1, 0.3, 0.5, 0.7 with two
        // cores of each kind, the titles read avg 20% and avg 60%. A section with fewer than six
        // cores uses one column per core, so its row is filled.
        sections.push_back({formatted("Efficiency cores (%d) — avg %.0f%%", efficiencyCores, mean(loads, 0, e) * 100),
                            coreGrid(loads, 0, e, std::min(efficiencyCores, 6),
                                     [](std::size_t i) { return "E" + std::to_string(i + 1); })});
        sections.push_back({formatted("Performance cores (%d) — avg %.0f%%", performanceCores, mean(loads, e, p) * 100),
                            coreGrid(loads, e, p, std::min(performanceCores, 6),
                                     [](std::size_t i) { return "P" + std::to_string(i + 1); })});
        return sections;
    }
    // One combined grid when the split is impossible. Labels may still tell the kinds apart: 4
    // efficiency cores, an unknown performance count of 0 and 8 loads give E1 to E4, then P1 to
    // P4.
    sections.push_back({"Per core (" + std::to_string(loads.size()) + ")",
                        coreGrid(loads, 0, loads.size(), 6,
                                 [efficiencyCores](std::size_t i) { return coreLabel(i, efficiencyCores); })});
    return sections;
}

DetailBlocks cpuLoadDetail(const CPUDetailInput& input)
{
    const SystemSnapshot& s = input.stats;
    DetailBlocks blocks;
    // Two scales meet in this sheet. The interval figures and the chart are in percent from 0 to
    // 100, while the snapshot's loads are fractions from 0 to 1 and are multiplied by 100 when
    // written.
    blocks.push_back({"stats", StatsBlock{statsRow(input.figures, numberText::percent)}});
    blocks.push_back({"chart", ChartBlock{chart({plain("sys.cpu", "CPU Load")}, input.range, "%",
                                                ChartScaling::fromZero(100), 140, true)}});
    // Clamped so that a load slightly above 1 cannot give a negative segment. Without a load
    // reading the bar is all idle, matching the zero defaults for user and system.
    const double idle = s.cpuLoad ? std::max(0.0, 1 - *s.cpuLoad) : 1.0;
    blocks.push_back(section("breakdown", "Breakdown",
                             segmentBar({{"User", s.cpuUser.value_or(0), {Tint::blue}},
                                         {"System", s.cpuSystem.value_or(0), {Tint::red}},
                                         {"Idle", idle, {Tint::secondary, 0.35}}},
                                        [](double fraction) { return numberText::percent(fraction * 100); })));
    if (!input.processes.empty())
        blocks.push_back(section("processes", "Top processes by CPU", ProcessListModel{input.processes}));
    // Numbered ids keep the two core sections distinct: "cores0" and "cores1" when split, "cores0"
    // alone otherwise.
    int index = 0;
    for (CoreSection& cores : coreSections(s.coreLoads, input.efficiencyCores, input.performanceCores))
        blocks.push_back(section("cores" + std::to_string(index++), std::move(cores.title), std::move(cores.grid)));
    // The snapshot's own uptime wins when it is positive; the time since boot is the fallback. A
    // negative fallback is clamped to 0, and with neither source the row has no value.
    std::optional<std::string> uptime;
    if (s.uptimeSeconds > 0)
        uptime = HardwareHealthReport::formatUptime(s.uptimeSeconds);
    else if (input.secondsSinceBoot)
        uptime = HardwareHealthReport::formatUptime(std::max(0.0, *input.secondsSinceBoot));
    std::optional<std::string> loadAverage;
    // Exactly three averages are required, since the text names three intervals and indexes them
    // directly. Otherwise the row stays without a value.
    if (s.loadAverages.size() == 3) {
        loadAverage =
            formatted("%.2f · %.2f · %.2f (1m / 5m / 15m)", s.loadAverages[0], s.loadAverages[1], s.loadAverages[2]);
    }
    blocks.push_back(section("uptime", "Uptime & Load Average",
                             infoGrid({{"Uptime", uptime}, {"Load average", loadAverage}, {"Booted", input.booted}})));
    return blocks;
}

DetailBlocks gpuLoadDetail(const GPUDetailInput& input)
{
    DetailBlocks blocks;
    blocks.push_back({"stats", StatsBlock{statsRow(input.figures, numberText::percent)}});
    blocks.push_back(
        {"chart", ChartBlock{chart({plain("sys.gpu", "GPU Load")}, input.range, "%", ChartScaling::fromZero(100), 150,
                                   true, ChartInterpolation::monotone, Tint::indigo)}});
    if (input.average) {
        std::optional<std::string> hottest;
        if (input.hottest)
            hottest = format(input.unit, *input.hottest);
        blocks.push_back(section("temperature", "GPU temperature",
                                 infoGrid({{"Average", format(input.unit, *input.average)}, {"Hottest", hottest}})));
    }
    return blocks;
}

DetailBlocks memoryDetail(const MemoryDetailInput& input)
{
    const SystemSnapshot& s = input.stats;
    // The divisor for every share below. Raising it to at least 1 avoids dividing by zero when the
    // total has not been read.
    const double total = s.memoryTotal > 1 ? s.memoryTotal : 1;
    DetailBlocks blocks;
    blocks.push_back({"stats", StatsBlock{statsRow(input.figures, numberText::gigabytes)}});
    blocks.push_back({"chart", ChartBlock{chart({plain("sys.mem", "Used"), plain("sys.swap", "Swap")}, input.range,
                                                "GB", ChartScaling::fromZero(total / bytesPerGB), 140, false)}});
    // What the four named parts leave over, clamped because separately measured parts may add up
    // to more than the total. With 16 GB in all and 6 + 2 + 1 + 4 GB in use, 3 GB are free: a
    // share of 0.1875, which the formatter below multiplies back to 3 GB.
    const double free = std::max(0.0, total - s.memoryApp - s.memoryWired - s.memoryCompressed - s.memoryCached);
    blocks.push_back(
        section("breakdown", "Breakdown of " + numberText::gigabytes(s.memoryTotal / bytesPerGB),
                segmentBar({{"App", s.memoryApp / total, {Tint::blue}},
                            {"Wired", s.memoryWired / total, {Tint::orange}},
                            {"Compressed", s.memoryCompressed / total, {Tint::purple}},
                            {"Cached files", s.memoryCached / total, {Tint::teal}},
                            {"Free", free / total, {Tint::secondary, 0.35}}},
                           [total](double fraction) { return numberText::gigabytes(fraction * total / bytesPerGB); })));
    // Normal is the starting value, so it stands for any state other than the two tested next.
    // Text and tint are changed together.
    std::string pressure = "Normal";
    Tint pressureTint = Tint::green;
    if (s.memoryPressure == SystemSnapshot::MemoryPressure::warn) {
        pressure = "Warn";
        pressureTint = Tint::orange;
    } else if (s.memoryPressure == SystemSnapshot::MemoryPressure::critical) {
        pressure = "Critical";
        pressureTint = Tint::red;
    }
    blocks.push_back(section("swap", "Swap & Pressure",
                             infoGrid({{"Memory pressure", pressure},
                                       {"Swap used", numberText::gigabytes(s.swapUsed / bytesPerGB)},
                                       {"Swap allocated", numberText::gigabytes(s.swapTotal / bytesPerGB)}},
                                      {{"Memory pressure", pressureTint}})));
    return blocks;
}

// --- Power, battery and thermal pressure ------------------------------------------------------

DetailBlocks powerDetail(const PowerDetailInput& input)
{
    const SystemSnapshot& s = input.stats;
    // The flow is worked out once and drives the badge, the tints and the warning, so these cannot
    // contradict each other within one reading.
    const Flow flow = batteryFlow(s);
    const FlowBadgeModel badge = flowBadge(flow);
    DetailBlocks blocks;
    blocks.push_back({"stats", StatsBlock{statsRow(input.figures, numberText::watts)}});
    blocks.push_back(
        {"chart", ChartBlock{chart({plain("sys.power", "System"), plain("sys.batt", "Battery (+charge / \u2212drain)")},
                                   input.range, "W", ChartScaling::fromZero(10), 150, false)}});
    std::optional<std::string> battery;
    if (s.batteryPower)
        battery = signedWatts(*s.batteryPower) + " · " + lowercase(badge.text);
    // Red only when an adapter is connected but not powering the Mac, green when idle or when
    // charging on AC power. Every other flow keeps the neutral tint, even with an adapter
    // attached.
    Tint adapterTint = Tint::secondary;
    if (flow == Flow::adapterNotPowering)
        adapterTint = Tint::red;
    else if (flow == Flow::idle || (flow == Flow::charging && s.onACPower))
        adapterTint = Tint::green;
    blocks.push_back(
        section("now", "Right now",
                infoGrid({{"System draw", figure(s.systemPower, numberText::watts)},
                          {"Power adapter", s.onACPower ? adapterSummary(s) : std::string("Not connected")},
                          {"Battery", battery},
                          {"Energy this session", formatted("%.2f Wh", input.energyWh)}},
                         {{"Battery", badge.tint}, {"Power adapter", adapterTint}})));
    if (flow == Flow::adapterNotPowering)
        blocks.push_back({"warning", AdapterWarningBlock{}});
    return blocks;
}

DetailBlocks batteryDetail(const PowerDetailInput& input)
{
    const SystemSnapshot& s = input.stats;
    const Flow flow = batteryFlow(s);
    const FlowBadgeModel badge = flowBadge(flow);
    DetailBlocks blocks;
    blocks.push_back({"stats", StatsBlock{statsRow(input.figures, numberText::percent)}});
    blocks.push_back(
        {"chart", ChartBlock{chart({plain("sys.battpct", "Charge")}, input.range, "%", ChartScaling::fromZero(100), 130,
                                   true, ChartInterpolation::monotone, badge.tint)}});
    // Left empty off AC power, so the badge carries no adapter text; the power sheet writes "Not
    // connected" there instead.
    std::optional<std::string> adapter;
    if (s.onACPower)
        adapter = adapterSummary(s);
    blocks.push_back({"badge", FlowBadgeBlock{badge, adapter}});
    if (flow == Flow::adapterNotPowering)
        blocks.push_back({"warning", AdapterWarningBlock{}});
    std::optional<std::string> remaining;
    if (s.timeRemaining)
        remaining = formatDuration(*s.timeRemaining);
    std::optional<std::string> power;
    if (s.batteryPower)
        power = signedWatts(*s.batteryPower);
    std::optional<std::string> temperature;
    if (s.batteryTemperature)
        temperature = format(input.unit, *s.batteryTemperature);
    // The first label follows isCharging while the value is the same timeRemaining field either
    // way. Missing readings are passed on as empty optionals, so the list of rows does not change
    // from one reading to the next.
    blocks.push_back(section("status", "Status",
                             infoGrid({{s.isCharging ? "Time to full" : "Time remaining", remaining},
                                       {"Power", power},
                                       {"Voltage", figure(s.batteryVoltage, voltsText)},
                                       {"Current", figure(s.batteryAmperage, ampsText)},
                                       {"Temperature", temperature}},
                                      {{"Power", badge.tint}})));
    blocks.push_back(section("health", "Health",
                             infoGrid({{"Condition", s.batteryCondition},
                                       {"Maximum capacity", decimal(s.batteryHealth, "%")},
                                       {"Full charge", decimal(s.batteryMaxCapacity, " mAh")},
                                       {"Design capacity", decimal(s.batteryDesignCapacity, " mAh")},
                                       {"Cycle count", decimal(s.batteryCycles)}})));
    return blocks;
}

// The samples must be oldest first, because the first one marks the start of the period being
// described.
std::optional<std::string> nominalShareText(const std::vector<History::Sample>& samples, WallTime now)
{
    if (samples.empty())
        return std::nullopt;
    // The period is at least one minute, so a sheet with a sample only 5 seconds old speaks of 60
    // seconds. With the oldest sample 240 seconds back, the period is 4 minutes.
    const double span = std::max(Seconds(now - samples.front().date).count(), 60.0);
    // Each level is mapped to 1 when it is 0 (Nominal) and to 0 otherwise, so the weighted mean is
    // itself the Nominal share: 0.78 is written as 78%. Averaging the raw levels would not give a
    // share.
    const auto share = History::weightedMean(samples, [](double level) { return level == 0 ? 1.0 : 0.0; });
    return formatted("macOS reported Nominal for %.0f%% of the last %s.", share.value_or(0) * 100,
                     formatDuration(span).c_str());
}

ThermalLevelsModel thermalLevels(ThermalState current)
{
    struct Level
    {
        ThermalState state;
        Tint mark;
        const char* description;
    };
    // The array order is the order of the rows, from mildest to most severe. The descriptions are
    // string literals, copied into each row below.
    static constexpr Level levels[] = {
        {ThermalState::nominal, Tint::green, "macOS reports normal thermal pressure."},
        {ThermalState::fair, Tint::yellow, "Elevated warmth. macOS may reduce background work."},
        {ThermalState::serious, Tint::orange,
         "High thermal pressure. macOS is reducing CPU/GPU clocks; constrained fans hand back to Automatic."},
        {ThermalState::critical, Tint::red,
         "Critical thermal pressure. Performance is heavily reduced to cool the Mac."},
    };
    ThermalLevelsModel rows;
    for (const Level& level : levels) {
        // At most one row matches, as each state appears once in the table. Only that row gets its
        // own colour.
        const bool isCurrent = level.state == current;
        rows.push_back({std::string(thermalStateName(level.state)), level.description, isCurrent,
                        isCurrent ? level.mark : Tint::secondary});
    }
    return rows;
}

DetailBlocks thermalDetail(const ThermalDetailInput& input)
{
    // Pressure moves between whole levels, so the line is stepped; a smooth curve would pass
    // through values that were never reported. The axis runs from 0 to 3.
    SeriesChartConfig config = chart({plain("sys.thermal", "Thermal pressure")}, input.range, "level",
                                     ChartScaling::fromZero(3), 115, false, ChartInterpolation::stepEnd);
    // Names the axis at each state's raw value, so the chart shows the level names used in the
    // rows below it. This must happen before the config is moved into its block.
    for (const ThermalState level :
         {ThermalState::nominal, ThermalState::fair, ThermalState::serious, ThermalState::critical})
        config.yMarks.push_back({static_cast<double>(rawValue(level)), std::string(thermalStateName(level))});
    DetailBlocks blocks;
    blocks.push_back({"chart", ChartBlock{std::move(config)}});
    blocks.push_back(section("levels", "macOS thermal pressure levels", thermalLevels(input.current)));
    // Without samples there is no share to state, and the caption is left out altogether.
    if (auto text = nominalShareText(input.samples, input.now))
        blocks.push_back({"share", NoticeBlock{std::move(*text), {}, NoticeBlock::Look::caption}});
    return blocks;
}

DetailBlocks tileDetailBlocks(const TileKind& kind, const TileDetailInput& input)
{
    // The builder follows from the input's type, so `input` must have been read for this same
    // `kind`; a mismatch is not detected here. The kind is consulted only for PowerDetailInput,
    // where the type alone cannot tell battery from power.
    return std::visit(
        [&kind](const auto& in) -> DetailBlocks {
            using In = std::decay_t<decltype(in)>;
            // Branches are chosen at compile time, so each builder is compiled only for its own
            // input type. The final else takes whatever type remains, which is ThermalDetailInput;
            // a type added to the variant needs its own branch before it.
            if constexpr (std::is_same_v<In, TemperatureDetailInput>)
                return temperatureDetail(in);
            else if constexpr (std::is_same_v<In, HottestDetailInput>)
                return hottestDetail(in);
            else if constexpr (std::is_same_v<In, CPUDetailInput>)
                return cpuLoadDetail(in);
            else if constexpr (std::is_same_v<In, GPUDetailInput>)
                return gpuLoadDetail(in);
            else if constexpr (std::is_same_v<In, MemoryDetailInput>)
                return memoryDetail(in);
            else if constexpr (std::is_same_v<In, PowerDetailInput>)
                return kind.value == TileKind::Case::battery ? batteryDetail(in) : powerDetail(in);
            else
                return thermalDetail(in);
        },
        input);
}

} // namespace tavelin
