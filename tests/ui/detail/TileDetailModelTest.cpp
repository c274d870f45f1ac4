/*
 * Checks the functions that turn a filled input struct into the ordered blocks of a detail sheet,
 * without creating a widget. A typical test fills an input, calls the builder for one kind of
 * sheet, and then picks blocks by id and grid rows by label with the helpers at the top. Those
 * helpers hand back pointers and references into the block list, so the list has to live as long
 * as they are used. The tests share only a constant sensor list and can run in any order.
 */
#include "ui/detail/TileDetailModel.h"

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Flow = SystemSnapshot::BatteryFlow;

// Returns null both when no block has the id and when the first block with it holds another type.
// The pointer leads into the given list, so with a temporary list it is good only until the end of
// that statement.
template <class Content> const Content* find(const DetailBlocks& blocks, const std::string& id)
{
    for (const DetailBlock& block : blocks)
        if (block.id == id)
            return std::get_if<Content>(&block.content);
    return nullptr;
}

// Null for a block that exists but is not a section, such as a chart or a notice.
const SectionBlock* findSection(const DetailBlocks& blocks, const std::string& id)
{
    return find<SectionBlock>(blocks, id);
}

// Unwraps two variants in turn: the block must be a section, and the section must hold Content. A
// miss at either step records a failure and returns an empty model, so the test runs on and may
// report follow-up failures. It uses EXPECT because ASSERT returns without a value and cannot
// stand in a function that returns a reference.
template <class Content> const Content& content(const DetailBlocks& blocks, const std::string& id)
{
    const SectionBlock* section = findSection(blocks, id);
    EXPECT_NE(section, nullptr) << id;
    // Static, because the function returns a reference: the empty model has to outlive the call.
    // There is one for each Content type.
    static const Content none{};
    if (section == nullptr)
        return none;
    const Content* inner = std::get_if<Content>(&section->content);
    EXPECT_NE(inner, nullptr) << id;
    return inner != nullptr ? *inner : none;
}

// Keeps the order of the blocks, so comparing the result checks their sequence from top to bottom
// as well as which ones are there.
std::vector<std::string> ids(const DetailBlocks& blocks)
{
    std::vector<std::string> out;
    for (const DetailBlock& block : blocks)
        out.push_back(block.id);
    return out;
}

// Returns the value of the first row with this label, or nullopt when no row has it, which is how
// the tests check that an unknown reading is left out.
std::optional<std::string> value(const InfoGridModel& grid, const std::string& label)
{
    for (const InfoLine& line : grid)
        if (line.label == label)
            return line.value;
    return std::nullopt;
}

// Gives nullopt for a missing row as well as for a row without emphasis; value() tells the two
// apart.
std::optional<Tint> emphasis(const InfoGridModel& grid, const std::string& label)
{
    for (const InfoLine& line : grid)
        if (line.label == label)
            return line.emphasis;
    return std::nullopt;
}

// A kind is the same only if case, sensor id and group all agree; the group alone is enough to
// make two kinds differ.
TEST(TileDetailModelTest, TileKindEqualsOnCaseSensorAndGroup)
{
    const TileKind cpu{TileKind::Case::temperature, "cpu.avg", SensorGroup::cpu};
    const TileKind same{TileKind::Case::temperature, "cpu.avg", SensorGroup::cpu};
    const TileKind gpuGroup{TileKind::Case::temperature, "cpu.avg", SensorGroup::gpu};
    TileKind load;
    load.value = TileKind::Case::cpuLoad;
    EXPECT_EQ(cpu, same);
    // Unordered containers need equal keys to hash alike, so a field added to the comparison must
    // not make the hashes of equal kinds differ.
    EXPECT_EQ(std::hash<TileKind>()(cpu), std::hash<TileKind>()(same));
    EXPECT_NE(cpu, gpuGroup);
    EXPECT_NE(cpu, load);
}

// --- Temperature and hottest sensors ---------------------------------------------------------

const std::vector<Sensor> cpuSensors = {
    {"cpu.avg", "CPU Average", SensorGroup::cpu, 50},
    {"cpu.max", "CPU Hottest", SensorGroup::cpu, 60},
    {"smc:Tp01", "CPU Die 1", SensorGroup::cpu, 58},
    {"ssd", "SSD", SensorGroup::storage, 40},
};

// The average of a group gets a second series for its maximum, here cpu.avg with cpu.max, while a
// single die sensor stays alone.
TEST(TileDetailModelTest, TemperatureChartAddsTheMaximumOnlyWhileLive)
{
    auto series = temperatureSeries("cpu.avg", "CPU", cpuSensors, TemperatureUnit::fahrenheit);
    ASSERT_EQ(series.size(), 2u);
    // The name is that of the live sensor, not the title "CPU" passed in.
    EXPECT_EQ(series[0].name, "CPU Average");
    EXPECT_EQ(series[1].key, "cpu.max");
    EXPECT_EQ(series[1].transform, ChartTransform::temperature(TemperatureUnit::fahrenheit));
    EXPECT_EQ(temperatureSeries("smc:Tp01", "Die", cpuSensors, TemperatureUnit::celsius).size(), 1u);
    // The list has no GPU sensor at all, so neither the name nor a maximum can be taken from it.
    series = temperatureSeries("gpu.avg", "GPU", cpuSensors, TemperatureUnit::celsius);
    ASSERT_EQ(series.size(), 1u) << "gone: one series named with the title";
    EXPECT_EQ(series[0].key, "gpu.avg");
    EXPECT_EQ(series[0].name, "GPU");
}

TEST(TileDetailModelTest, TemperatureSectionNoticesGroupListAndChart)
{
    TemperatureDetailInput input;
    input.id = "gpu.avg";
    input.group = SensorGroup::gpu;
    input.title = "GPU";
    // The flag alone does not bring the notice; gpu.avg also has to be missing from the live
    // sensors, as it is here.
    input.gpuPowerGated = true;
    input.unit = TemperatureUnit::fahrenheit;
    input.liveSensors = cpuSensors;
    DetailBlocks blocks = temperatureDetail(input);
    EXPECT_EQ(ids(blocks), (std::vector<std::string>{"powerGated", "stats", "chart"})) << "no other GPU sensor";
    EXPECT_EQ(find<ChartBlock>(blocks, "chart")->config.yLabel, "°F");
    EXPECT_EQ(find<ChartBlock>(blocks, "chart")->config.scaling, ChartScaling::padded(3));

    // The power gating flag is still set, so it is the sensor's return that removes the notice.
    input.liveSensors.push_back({"gpu.avg", "GPU Average", SensorGroup::gpu, 40});
    EXPECT_EQ(find<NoticeBlock>(temperatureDetail(input), "powerGated"), nullptr) << "live again";
    // The id is still gpu.avg, the flag is still set and the sensor is missing again. Only the
    // group has changed, which shows that the notice depends on it too.
    input.group = SensorGroup::cpu;
    input.liveSensors = cpuSensors;
    EXPECT_EQ(find<NoticeBlock>(temperatureDetail(input), "powerGated"), nullptr) << "GPU only";

    input.id = "cpu.avg";
    // The bars of the group come from the caller. Two of them give the "(2)" in the title and two
    // rows.
    input.groupBars = {{cpuSensors[1], 40, 60, 61}, {cpuSensors[2], 40, 58, 59}};
    blocks = temperatureDetail(input);
    EXPECT_EQ(findSection(blocks, "group")->title, "CPU sensors (2)");
    EXPECT_EQ(content<SensorBarListModel>(blocks, "group").rows.size(), 2u);
    // The sensor the sheet is about is left out of its own group: three CPU sensors less cpu.avg
    // leave two, and ssd is alone in storage, which leaves none.
    EXPECT_EQ(groupSensors(cpuSensors, SensorGroup::cpu, "cpu.avg").size(), 2u);
    EXPECT_EQ(groupSensors(cpuSensors, SensorGroup::storage, "ssd").size(), 0u);
}

// A fan counts as driven by a group when its mode follows a sensor of that group: directly,
// through a curve, or through an enabled curve of a profile.
TEST(TileDetailModelTest, CurveNoticeNamesTheFansDrivenFromTheGroup)
{
    const std::vector<NamedFan> fans = {{0, "Left"}, {1, "Right"}, {2, "Rear"}};
    SensorCurve chip;
    chip.sensorID = "chip.max";
    SensorCurve ssd;
    ssd.sensorID = "ssd";
    CoolingProfile chipProfile;
    chipProfile.curves = {chip};
    // A copy of the profile above with its single curve switched off, so any difference in the
    // result comes from that flag.
    CoolingProfile disabledChip = chipProfile;
    disabledChip.curves[0].enabled = false;
    CoolingProfile storage;
    storage.curves = {ssd};

    const FanMode curveOnDie = FanMode::Curve{"smc:Tp01", {}, std::nullopt};
    // Each row gives the modes by fan, the group asked about and the fans expected. smc:Tp01
    // belongs to the CPU group through the sensor list. The id chip.max is not in that list and
    // still counts for CPU and GPU. The id "gone" is in no list, so it has no group and names no
    // fan; constant and automatic modes follow no sensor.
    const struct
    {
        std::map<FanId, FanMode> modes;
        SensorGroup group;
        std::vector<std::string> names;
    } cases[] = {
        {{{0, curveOnDie}, {1, curveOnDie}}, SensorGroup::cpu, {"Left", "Right"}},
        {{{0, FanMode::Sensor{"smc:Tp01", 40, 80}}, {1, curveOnDie}, {2, FanMode::Profile{chipProfile}}},
         SensorGroup::cpu,
         {"Left", "Right", "Rear"}},
        {{{2, FanMode::Profile{chipProfile}}}, SensorGroup::gpu, {"Rear"}}, // chip.max counts for both
        {{{2, FanMode::Profile{disabledChip}}}, SensorGroup::cpu, {}},
        {{{0, FanMode::Profile{storage}}}, SensorGroup::cpu, {}},
        {{{0, FanMode::Constant{3000}}, {1, FanMode::Auto{}}}, SensorGroup::cpu, {}},
        {{{0, FanMode::Curve{"gone", {}, std::nullopt}}}, SensorGroup::cpu, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drivenFans(c.group, fans, c.modes, cpuSensors), c.names);

    TemperatureDetailInput input;
    input.id = "cpu.avg";
    input.group = SensorGroup::cpu;
    input.liveSensors = cpuSensors;
    input.fans = fans;
    // Takes over the row with three driven fans, to show that the names are all joined by "and",
    // without commas.
    input.modes = cases[1].modes;
    EXPECT_EQ(find<NoticeBlock>(temperatureDetail(input), "curve")->text,
              "Driving Left and Right and Rear via a temperature curve.");
    // This profile follows ssd, a storage sensor, so the fan does follow the group on show. The
    // notice is still left out, since the group is storage.
    input.modes = {{0, FanMode::Profile{storage}}};
    input.group = SensorGroup::storage;
    input.id = "ssd";
    EXPECT_EQ(find<NoticeBlock>(temperatureDetail(input), "curve"), nullptr) << "no notice on other groups";
}

// An empty input still gives the ranking section, with a count of 0, but no stats block and no
// chart.
TEST(TileDetailModelTest, HottestListsAtMostTwelve)
{
    HottestDetailInput input;
    EXPECT_EQ(ids(hottestDetail(input)), (std::vector<std::string>{"ranking"}));
    EXPECT_EQ(findSection(hottestDetail(input), "ranking")->title, "Hottest sensors right now (0)");
    // Values fall from 90 to 76, so the list is already ranked and Sensor 0 is the hottest, as the
    // caption expects.
    for (int i = 0; i < 15; ++i)
        input.ranked.push_back({"s" + std::to_string(i), "Sensor " + std::to_string(i), SensorGroup::cpu, 90.0 - i});
    // Twelve bars for fifteen ranked sensors: the count in the title matches the bars, not the
    // ranked list.
    for (int i = 0; i < 12; ++i)
        input.bars.push_back({input.ranked[static_cast<std::size_t>(i)], 30, 90, 95});
    const DetailBlocks blocks = hottestDetail(input);
    EXPECT_EQ(find<StatsBlock>(blocks, "stats")->caption, "Currently hottest: Sensor 0");
    EXPECT_EQ(findSection(blocks, "ranking")->title, "Hottest sensors right now (12)");
    EXPECT_TRUE(content<SensorBarListModel>(blocks, "ranking").scrolls);
}

// --- Processor, graphics and memory ----------------------------------------------------------

TEST(TileDetailModelTest, ProcessorBreakdownNeverGoesNegative)
{
    // With nothing measured, user and system read 0% and the whole bar is idle.
    CPUDetailInput input;
    DetailBlocks blocks = cpuLoadDetail(input);
    // Copied rather than referenced, so it stays valid when blocks is assigned again below.
    auto legend = content<SegmentBarModel>(blocks, "breakdown").legend;
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_EQ(legend[0].label + " " + legend[0].value, "User 0%");
    EXPECT_EQ(legend[1].label + " " + legend[1].value, "System 0%");
    EXPECT_EQ(legend[2].label + " " + legend[2].value, "Idle 100%");
    EXPECT_EQ(legend[2].tint, (BlockTint{Tint::secondary, 0.35}));

    // User and system add up to 0.7 + 0.32 = 1.02, which would leave an idle share of -0.02; the
    // last segment is held at 0 instead.
    input.stats.cpuLoad = 1.02;
    input.stats.cpuUser = 0.7;
    input.stats.cpuSystem = 0.32;
    blocks = cpuLoadDetail(input);
    EXPECT_EQ(content<SegmentBarModel>(blocks, "breakdown").values, (std::vector<double>{0.7, 0.32, 0}));
    EXPECT_EQ(findSection(blocks, "processes"), nullptr) << "no processes sampled";
    EXPECT_EQ(find<ChartBlock>(blocks, "chart")->config.scaling, ChartScaling::fromZero(100));
}

// Loads come as one flat list with the efficiency cores first. The two counts decide where it is
// split, and whether it can be split at all.
TEST(TileDetailModelTest, CoreSectionsSplitEfficiencyAndPerformanceCores)
{
    const std::vector<double> eight = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
    // The first four loads average (0.1 + 0.2 + 0.3 + 0.4) / 4 = 25%, the last four 65%.
    auto sections = coreSections(eight, 4, 4);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "Efficiency cores (4) — avg 25%");
    EXPECT_EQ(sections[1].title, "Performance cores (4) — avg 65%");
    EXPECT_EQ(sections[0].grid.columns, 4);
    EXPECT_EQ(sections[1].grid.cores.back().label, "P4");

    // Ten loads for 4 + 4 cores: the surplus at the end is dropped and the split stays as it was.
    std::vector<double> ten = eight;
    ten.insert(ten.end(), {1, 1});
    sections = coreSections(ten, 4, 4);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[1].grid.cores.size(), 4u) << "the last two are not shown";

    // Six loads cannot fill 4 + 4 cores, so there is one section without a split. The labels still
    // go by position: the first four are E, the rest P.
    sections = coreSections({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 4, 4);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "Per core (6)");
    EXPECT_EQ(sections[0].grid.columns, 6);
    std::vector<std::string> labels;
    for (const CoreBarModel& core : sections[0].grid.cores)
        labels.push_back(core.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"E1", "E2", "E3", "E4", "P1", "P2"}));

    // Without core counts there is nothing to tell the types apart, so the labels are plain
    // numbers starting at 1.
    EXPECT_EQ(coreSections({0.1, 0.2, 0.3}, 0, 0)[0].grid.cores[2].label, "3");
    EXPECT_TRUE(coreSections({}, 4, 4).empty());
    EXPECT_EQ(coreSections(eight, 8, 12).size(), 1u) << "fewer loads than cores";
}

TEST(TileDetailModelTest, UptimeGridLeavesOutWhatIsUnknown)
{
    CPUDetailInput input;
    InfoGridModel grid = content<InfoGridModel>(cpuLoadDetail(input), "uptime");
    EXPECT_TRUE(grid.empty()) << "the section stays, empty";
    // Two averages are one short of the 1, 5 and 15 minute set, so the row is left out rather than
    // shown in part.
    input.stats.loadAverages = {1.5, 1.25};
    // Used here because the snapshot has no uptime of its own. The negative value is raised to 0,
    // and the text never goes below one minute here, hence "1m".
    input.secondsSinceBoot = -30;
    input.booted = "Dec 17, 2026, 9:00";
    grid = content<InfoGridModel>(cpuLoadDetail(input), "uptime");
    EXPECT_EQ(value(grid, "Uptime"), "1m") << "a boot time ahead of the clock reads as 0";
    EXPECT_EQ(value(grid, "Load average"), std::nullopt);
    EXPECT_EQ(value(grid, "Booted"), "Dec 17, 2026, 9:00");
    // Takes precedence over the -30 still set above: 3660 s is one hour and one minute.
    input.stats.uptimeSeconds = 3660;
    // 0.999 is rounded to two decimals and reads 1.00.
    input.stats.loadAverages = {1.5, 1.25, 0.999};
    grid = content<InfoGridModel>(cpuLoadDetail(input), "uptime");
    EXPECT_EQ(value(grid, "Uptime"), "1h 1m");
    EXPECT_EQ(value(grid, "Load average"), "1.50 · 1.25 · 1.00 (1m / 5m / 15m)");
}

TEST(TileDetailModelTest, GraphicsTemperatureOnlyWithItsAverage)
{
    GPUDetailInput input;
    EXPECT_EQ(findSection(gpuLoadDetail(input), "temperature"), nullptr);
    input.average = 45;
    // Compares the whole grid, so an extra row would fail the test as well as a wrong value.
    EXPECT_EQ(content<InfoGridModel>(gpuLoadDetail(input), "temperature"),
              (InfoGridModel{{"Average", "45°C", std::nullopt}}));
    EXPECT_EQ(find<ChartBlock>(gpuLoadDetail(input), "chart")->config.tint, Tint::indigo);
}

TEST(TileDetailModelTest, MemoryBreakdownAndPressure)
{
    MemoryDetailInput input;
    // 16 times 2^30 bytes, with 4 times 2^30 used by apps below. The app share is 4 / 16 = 0.25
    // and the free rest is 0.75, or 12.0 GB; sizes are counted in powers of two.
    input.stats.memoryTotal = 17179869184.0;
    input.stats.memoryApp = 4294967296.0;
    input.stats.memoryPressure = SystemSnapshot::MemoryPressure::warn;
    DetailBlocks blocks = memoryDetail(input);
    EXPECT_EQ(findSection(blocks, "breakdown")->title, "Breakdown of 16.0 GB");
    // The upper end of the chart is the total in gigabytes, not in bytes.
    EXPECT_EQ(find<ChartBlock>(blocks, "chart")->config.scaling, ChartScaling::fromZero(16));
    const auto& bar = content<SegmentBarModel>(blocks, "breakdown");
    // Free memory comes last and takes what the four kinds before it leave.
    EXPECT_EQ(bar.values, (std::vector<double>{0.25, 0, 0, 0, 0.75}));
    EXPECT_EQ(bar.legend[4].value, "12.0 GB");
    const InfoGridModel& grid = content<InfoGridModel>(blocks, "swap");
    EXPECT_EQ(value(grid, "Memory pressure"), "Warn");
    EXPECT_EQ(emphasis(grid, "Memory pressure"), Tint::orange);
    EXPECT_EQ(emphasis(grid, "Swap used"), std::nullopt);

    input.stats = {};
    input.stats.memoryTotal = 0;
    // Assigning the list ends the life of what bar and grid refer to, so neither may be read from
    // here on.
    blocks = memoryDetail(input);
    const auto& empty = content<SegmentBarModel>(blocks, "breakdown");
    // Counting an empty total as one byte keeps the shares defined, with no division by zero.
    EXPECT_EQ(empty.values, (std::vector<double>{0, 0, 0, 0, 1})) << "0 bytes count as one free byte";
}

// --- Power, battery and thermal pressure ------------------------------------------------------

SystemSnapshot battery(bool charging, bool onAC, std::optional<double> input, std::optional<double> smc)
{
    SystemSnapshot s;
    s.isCharging = charging;
    s.onACPower = onAC;
    // Passed on as given: nullopt means that there is no reading, which is not the same as 0 W.
    s.adapterInput = input;
    s.batteryPowerSMC = smc;
    return s;
}

// Runs each power flow through the power sheet and the battery sheet, which have to agree on tint
// and warning.
TEST(TileDetailModelTest, PowerAndBatteryFollowTheFlow)
{
    // The rows are: on battery, charging, plugged in while the battery still drains, and plugged
    // in at rest. The last two have the same batteryPowerSMC of 3.2, so that reading alone does
    // not raise the warning. They differ in the adapter's input and in the battery power. The
    // texts use the minus sign U+2212, not a hyphen, and are compared exactly.
    const struct
    {
        SystemSnapshot stats;
        double batteryPower;
        const char* batteryRow;
        Tint batteryTint;
        const char* adapterRow;
        Tint adapterTint;
        bool warns;
    } cases[] = {
        {battery(false, false, std::nullopt, std::nullopt), -7.3, "\u22127.3 W · discharging", Tint::orange,
         "Not connected", Tint::secondary, false},
        {battery(true, true, std::nullopt, std::nullopt), 12.5, "+12.5 W · charging", Tint::green, "Adapter",
         Tint::green, false},
        {battery(false, true, 0.4, 3.2), -3.2, "\u22123.2 W · plugged in · not powering", Tint::red,
         "Adapter · delivering 0.4 W", Tint::red, true},
        {battery(false, true, 1.0, 3.2), 0, "+0.0 W · plugged in, not charging", Tint::blue,
         "Adapter · delivering 1.0 W", Tint::green, false},
    };
    for (const auto& c : cases) {
        PowerDetailInput input;
        input.stats = c.stats;
        input.stats.batteryPower = c.batteryPower;
        // Rounds to two decimals, 1.23 Wh, in every row, whatever the flow.
        input.energyWh = 1.234;
        const DetailBlocks power = powerDetail(input);
        const InfoGridModel& now = content<InfoGridModel>(power, "now");
        EXPECT_EQ(value(now, "Battery"), c.batteryRow);
        EXPECT_EQ(emphasis(now, "Battery"), c.batteryTint) << c.batteryRow;
        EXPECT_EQ(value(now, "Power adapter"), c.adapterRow);
        EXPECT_EQ(emphasis(now, "Power adapter"), c.adapterTint) << c.batteryRow;
        EXPECT_EQ(value(now, "Energy this session"), "1.23 Wh");
        EXPECT_EQ(find<AdapterWarningBlock>(power, "warning") != nullptr, c.warns) << c.batteryRow;

        const DetailBlocks sheet = batteryDetail(input);
        EXPECT_EQ(find<FlowBadgeBlock>(sheet, "badge")->badge.tint, c.batteryTint);
        // The badge has an adapter part whenever the machine is on mains power, even if the
        // adapter delivers next to nothing.
        EXPECT_EQ(find<FlowBadgeBlock>(sheet, "badge")->adapter.has_value(), c.stats.onACPower);
        EXPECT_EQ(find<ChartBlock>(sheet, "chart")->config.tint, c.batteryTint);
        EXPECT_EQ(find<AdapterWarningBlock>(sheet, "warning") != nullptr, c.warns);
        EXPECT_EQ(emphasis(content<InfoGridModel>(sheet, "status"), "Power"), c.batteryTint);
    }
}

// Unknown readings leave out their rows but not the sections. The session energy is different: it
// shows 0.00 Wh from the start.
TEST(TileDetailModelTest, BatteryStatusAndHealthRows)
{
    PowerDetailInput input;
    DetailBlocks blocks = batteryDetail(input);
    EXPECT_TRUE(content<InfoGridModel>(blocks, "status").empty());
    EXPECT_TRUE(content<InfoGridModel>(blocks, "health").empty());
    EXPECT_EQ(value(content<InfoGridModel>(powerDetail(input), "now"), "Battery"), std::nullopt);
    EXPECT_EQ(value(content<InfoGridModel>(powerDetail(input), "now"), "Energy this session"), "0.00 Wh");

    // 5400 s is one and a half hours. Further on, 2700 s reads "45 min", as a zero hour is not
    // written.
    input.stats.timeRemaining = 5400;
    input.stats.batteryVoltage = 12.345;
    input.stats.batteryHealth = 91;
    input.stats.batteryMaxCapacity = 4500;
    input.stats.batteryCycles = 120;
    // Held in Celsius and converted for display: 30 × 9 / 5 + 32 = 86°F.
    input.stats.batteryTemperature = 30;
    input.unit = TemperatureUnit::fahrenheit;
    blocks = batteryDetail(input);
    const InfoGridModel& status = content<InfoGridModel>(blocks, "status");
    EXPECT_EQ(value(status, "Time remaining"), "1 h 30 min");
    EXPECT_EQ(value(status, "Voltage"), "12.35 V");
    EXPECT_EQ(value(status, "Temperature"), "86°F");
    const InfoGridModel& health = content<InfoGridModel>(blocks, "health");
    EXPECT_EQ(value(health, "Maximum capacity"), "91%");
    EXPECT_EQ(value(health, "Full charge"), "4500 mAh");
    EXPECT_EQ(value(health, "Cycle count"), "120");
    // Charging changes the label of the same reading, from the time remaining to the time until
    // full.
    input.stats.isCharging = true;
    input.stats.timeRemaining = 2700;
    EXPECT_EQ(value(content<InfoGridModel>(batteryDetail(input), "status"), "Time to full"), "45 min");
}

// Builds a history from pairs of offset and level. Offsets are seconds from start, negative for
// earlier, and have to be given in rising order to make a history in time order.
std::vector<History::Sample> samplesAt(WallTime start, const std::vector<std::pair<double, double>>& offsetsAndLevels)
{
    std::vector<History::Sample> samples;
    // The offset is a floating-point number of seconds, so it is cast explicitly to the clock's
    // own tick.
    for (const auto& [offset, level] : offsetsAndLevels)
        samples.push_back({start + std::chrono::duration_cast<WallTime::duration>(Seconds(offset)), level});
    return samples;
}

TEST(TileDetailModelTest, NominalShareWeighsEachSampleUntilTheNext)
{
    const WallTime now = wallTimeFromEpochSeconds(1'800'000'000);
    std::vector<std::pair<double, double>> allNominal;
    // 150 samples, two seconds apart, span 298 s. That is just under five minutes, and whole
    // minutes are cut, not rounded, hence "4 min".
    for (double t = -298; t <= 0; t += 2)
        allNominal.push_back({t, 0});
    EXPECT_EQ(nominalShareText(samplesAt(now, allNominal), now), "macOS reported Nominal for 100% of the last 4 min.");
    // Three of the four samples are nominal, so a plain count would give 75%; 78% shows that the
    // share is not one. The 50 s they span are given as one minute, the shortest span the text
    // names.
    EXPECT_EQ(nominalShareText(samplesAt(now, {{-50, 0}, {-40, 0}, {-10, 2}, {0, 0}}), now),
              "macOS reported Nominal for 78% of the last 1 min.");
    EXPECT_EQ(nominalShareText(samplesAt(now, {{-10, 2}}), now), "macOS reported Nominal for 0% of the last 1 min.")
        << "a single sample: its own share over at least a minute";
    // No samples means no text at all, which also keeps the share block out of the sheet below.
    EXPECT_EQ(nominalShareText({}, now), std::nullopt);

    ThermalDetailInput input;
    input.now = now;
    EXPECT_EQ(ids(thermalDetail(input)), (std::vector<std::string>{"chart", "levels"})) << "no text without samples";
    // Kept in a variable because chart refers into it; a temporary list would be gone after the
    // next statement.
    const auto blocks = thermalDetail(input);
    const auto& chart = find<ChartBlock>(blocks, "chart")->config;
    // Thermal levels are discrete, so the line moves in steps and shows no values between two
    // levels.
    EXPECT_EQ(chart.interpolation, ChartInterpolation::stepEnd);
    ASSERT_EQ(chart.yMarks.size(), 4u);
    // The mark's position is the level number, the same 2 that the samples above use for a level
    // that is not nominal.
    EXPECT_EQ(chart.yMarks[2], (ChartAxisMark{2, "Serious"}));
}

// The list has all four levels in order of severity. The current one has a tint of its own, while
// the first, which is not current, is drawn in the secondary tint.
TEST(TileDetailModelTest, ThermalLevelsMarkTheCurrentOne)
{
    const ThermalLevelsModel levels = thermalLevels(ThermalState::serious);
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[2].name, "Serious");
    EXPECT_TRUE(levels[2].current);
    EXPECT_EQ(levels[2].mark, Tint::orange);
    EXPECT_FALSE(levels[0].current);
    EXPECT_EQ(levels[0].mark, Tint::secondary);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
