/*
 * Tests the logic of the sensors pane without any widget: readings and a state of search text,
 * category and expanded groups go in, and a model of sections, rows, chip and footer comes out.
 * Helpers build the readings and reduce rows to their ids in order, so one comparison covers both
 * which rows appear and how they are sorted. Tints, bar geometry and ranking are also tested on
 * their own.
 */
#include "ui/sensors/SensorsPaneModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Minus infinity means that no peak is recorded: the bar then has no marker and the row help shows
// a dash.
constexpr double noPeak = -std::numeric_limits<double>::infinity();

Sensor sensor(std::string id, std::string name, SensorGroup group, double value)
{
    return {std::move(id), std::move(name), group, value};
}

std::vector<std::string> ids(const std::vector<Sensor>& sensors)
{
    std::vector<std::string> out;
    for (const Sensor& s : sensors)
        out.push_back(s.id);
    return out;
}

std::vector<std::string> ids(const std::vector<SensorRowModel>& rows)
{
    std::vector<std::string> out;
    for (const SensorRowModel& row : rows)
        out.push_back(row.id);
    return out;
}

// Peak and low both equal the current value, so a test that needs another history fills the
// readings itself.
SensorsPaneInput paneInput(const std::vector<Sensor>& sensors, TemperatureUnit unit = TemperatureUnit::celsius)
{
    SensorsPaneInput input;
    input.unit = unit;
    for (const Sensor& s : sensors)
        input.readings.push_back({s, s.value, s.value});
    return input;
}

// cpu.avg, cpu.max and `dies` die sensors, hottest die last.
std::vector<Sensor> cpuGroup(int dies, bool aggregates = true)
{
    std::vector<Sensor> sensors;
    if (aggregates) {
        sensors.push_back(sensor("cpu.avg", "CPU Average", SensorGroup::cpu, 55));
        sensors.push_back(sensor("cpu.max", "CPU Hottest", SensorGroup::cpu, 64));
    }
    for (int i = 0; i < dies; ++i)
        sensors.push_back(sensor("smc:TC" + std::to_string(i) + "C", "CPU Die " + std::to_string(i + 1),
                                 SensorGroup::cpu, 60 + i));
    return sensors;
}

TEST(TemperatureBandsTest, BoundariesInCelsiusWhateverTheUnit)
{
    // NaN compares false with every bound, yet it must come out red in all three tints and not
    // pass for a cool reading.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double celsius;
        Tint text, fill, chip;
    } cases[] = {
        {49.9, Tint::primary, Tint::green, Tint::teal},   {50, Tint::primary, Tint::green, Tint::green},
        {71.9, Tint::primary, Tint::green, Tint::green},  {72, Tint::orange, Tint::orange, Tint::orange},
        {84.9, Tint::orange, Tint::orange, Tint::orange}, {85, Tint::red, Tint::red, Tint::red},
        {nan, Tint::red, Tint::red, Tint::red},
    };
    // A bound belongs to the band above it: 71.9 is still primary and green, 72 is orange, 85 is
    // red. The chip alone also splits at 50, from teal to green.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.celsius);
        EXPECT_EQ(temperatureTextTint(c.celsius), c.text);
        EXPECT_EQ(temperatureFillTint(c.celsius), c.fill);
        EXPECT_EQ(temperatureChipTint(c.celsius), c.chip);
        // The pane's chip and rows take the same tints when shown in Fahrenheit.
        const SensorsPaneModel model = SensorsPaneModel::build(
            paneInput({sensor("smc:Tp0P", "Palm Rest", SensorGroup::system, c.celsius)}, TemperatureUnit::fahrenheit),
            {});
        // The sensor is in the system group because one in other would get no chip. 49.9 °C is
        // about 122 °F, which would turn red if the bands were applied to the converted number.
        ASSERT_TRUE(model.chip);
        EXPECT_EQ(model.chip->tint, c.chip);
        EXPECT_EQ(model.sections.at(0).primary.at(0).valueTint, c.text);
    }
}

TEST(TemperatureBarTest, FillAndPeakMarker)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 62.5 fills half of a bar 200 wide. The fill does not drop below 4, even in a bar 1 wide, and
    // 110 fills the whole 74 without running past it. A peak of 120 puts the marker at 72.5, which
    // is 1.5 short of the end, and a peak of 10 puts it at 0.
    const struct
    {
        double width, value, peak, fill;
        std::optional<double> marker;
    } cases[] = {
        {74, 20, noPeak, 4, std::nullopt},   {74, -5, 10, 4, 0.0},    {200, 62.5, 62.5, 100, 100.0},
        {74, 110, 120, 74, 72.5},            {1, 105, 105, 4, 0.0},   {74, 20, inf, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.value << " " << c.peak);
        const TemperatureBarGeometry geometry = temperatureBarGeometry(c.width, c.value, c.peak);
        EXPECT_DOUBLE_EQ(geometry.fillWidth, c.fill);
        // The optional itself is compared, so a missing marker, as for an infinite peak of either
        // sign, stays distinct from one at 0.
        EXPECT_EQ(geometry.peakOffset, c.marker);
    }
}

// Candidates are chosen first, then sorted by whole degree, hottest first, with the name deciding
// ties. Once a CPU die reports, cpu.max is dropped even if it reads higher: 80 gives way to a HID
// die at 70. Averages and chip.max appear only when there is no other candidate.
TEST(SensorRankingTest, HottestCandidates)
{
    using G = SensorGroup;
    const struct
    {
        const char* name;
        std::vector<Sensor> input;
        // In the whole-degree case 71.4 counts as 71 while 71.6 and 72.4 both count as 72, so
        // Alpha precedes Beta although it is cooler, and Zeta comes last.
        std::vector<std::string> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"only other keys", {sensor("smc:TA0P", "Ambient", G::other, 90)}, {}},
        {"a die drops cpu.max",
         {sensor("cpu.avg", "CPU Average", G::cpu, 60), sensor("cpu.max", "CPU Hottest", G::cpu, 80),
          sensor("gpu.max", "GPU Hottest", G::gpu, 70), sensor("smc:TC0C", "CPU Die 1", G::cpu, 80.2)},
         {"smc:TC0C", "gpu.max"}},
        {"no die keeps cpu.max",
         {sensor("cpu.avg", "CPU Average", G::cpu, 60), sensor("cpu.max", "CPU Hottest", G::cpu, 80),
          sensor("chip.max", "Chip", G::system, 80)},
         {"cpu.max"}},
        {"aggregates only fall back to all",
         {sensor("cpu.avg", "B", G::cpu, 60), sensor("gpu.avg", "A", G::gpu, 60), sensor("chip.max", "C", G::system, 61)},
         {"chip.max", "gpu.avg", "cpu.avg"}},
        {"smc:TC0X is no die",
         {sensor("cpu.max", "CPU Hottest", G::cpu, 80), sensor("smc:TC0X", "Other CPU", G::cpu, 70)},
         {"cpu.max", "smc:TC0X"}},
        {"a HID die reports dies",
         {sensor("cpu.max", "CPU Hottest", G::cpu, 80), sensor("hid:PMU tdie3", "PMU tdie3", G::cpu, 70)},
         {"hid:PMU tdie3"}},
        {"same whole degree ordered by name, 71.4 below",
         {sensor("a", "Zeta", G::system, 71.4), sensor("b", "Beta", G::system, 72.4), sensor("c", "Alpha", G::system, 71.6)},
         {"c", "b", "a"}},
        // U+FF21 is one UTF-16 unit above the high surrogate of U+1F321: code points order it first.
        {"code points, not UTF-16 units",
         {sensor("astral", "\xF0\x9F\x8C\xA1", G::system, 60), sensor("wide", "\xEF\xBC\xA1", G::system, 60)},
         {"wide", "astral"}},
        // "e" + U+0301 composes to U+00E9, which orders after "f" and ties with the composed name.
        {"names compared after composition",
         {sensor("decomposed", "Be\xCC\x81", G::system, 60), sensor("plain", "Bf", G::system, 60),
          sensor("composed", "B\xC3\xA9", G::system, 60)},
         {"plain", "decomposed", "composed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The decomposed and composed spellings tie in degree and name, so they are expected in
        // input order; sorting by id would put composed first.
        EXPECT_EQ(ids(SensorRanking::hottestCandidates(c.input)), c.expected);
    }
}

// Folding needs both the aggregates and enough dies: five fold behind the toggle, two do not, and
// five without cpu.avg and cpu.max stay in the list. Choosing the CPU category or searching for
// the dies also lists them directly, with no toggle.
TEST(SensorsPaneModelTest, DieSensorsFoldBehindTheirToggle)
{
    using G = SensorGroup;
    const struct
    {
        const char* name;
        std::vector<Sensor> sensors;
        SensorsPaneState state;
        std::vector<std::string> primary;
        std::optional<std::string> toggle;
        // Dies listed under the toggle: 0 while it is collapsed, though its title still counts 5.
        std::size_t leaves;
    } cases[] = {
        {"five dies fold", cpuGroup(5), {}, {"cpu.avg", "cpu.max"}, "CPU die sensors, 5 sensors, collapsed", 0},
        {"expanded group", cpuGroup(5), {"", "All", {G::cpu}}, {"cpu.avg", "cpu.max"},
         "CPU die sensors, 5 sensors, expanded", 5},
        {"two dies stay", cpuGroup(2), {}, {"cpu.avg", "cpu.max", "smc:TC0C", "smc:TC1C"}, std::nullopt, 0},
        {"no aggregate shows every die", cpuGroup(5, false), {},
         {"smc:TC0C", "smc:TC1C", "smc:TC2C", "smc:TC3C", "smc:TC4C"}, std::nullopt, 0},
        {"category selects the group", cpuGroup(5), {"", "CPU", {}},
         {"cpu.avg", "cpu.max", "smc:TC0C", "smc:TC1C", "smc:TC2C", "smc:TC3C", "smc:TC4C"}, std::nullopt, 0},
        {"search shows every match", cpuGroup(5), {"die", "All", {}},
         {"smc:TC0C", "smc:TC1C", "smc:TC2C", "smc:TC3C", "smc:TC4C"}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SensorsPaneModel model = SensorsPaneModel::build(paneInput(c.sensors), c.state);
        ASSERT_EQ(model.sections.size(), 1u);
        const SensorSectionModel& section = model.sections[0];
        EXPECT_EQ(ids(section.primary), c.primary);
        EXPECT_EQ(section.leaves.size(), c.leaves);
        ASSERT_EQ(section.dieToggle.has_value(), c.toggle.has_value());
        if (c.toggle) {
            EXPECT_EQ(section.dieToggle->accessibleName, *c.toggle);
            EXPECT_EQ(section.dieToggle->title, "CPU die sensors (5)");
            // The hottest of the five dies reads 60 + 4, and the toggle reports it whether they
            // are folded or not.
            EXPECT_EQ(section.dieToggle->maxText, "max 64°C");
        }
    }
}

// The text is matched as a plain substring of the name, ignoring case. A bracket or a dot is no
// pattern, so the dot finds only SSD.Main, and smc or TB0T finds nothing because they occur only
// in ids.
TEST(SensorsPaneModelTest, FilterIsPlainTextOnNamesOnly)
{
    using G = SensorGroup;
    // The battery's name holds a double space, so a search for two spaces finds it as long as the
    // text is not trimmed. The battery also comes before storage here, while the unfiltered result
    // follows the order of the groups.
    const std::vector<Sensor> sensors = {
        sensor("smc:TB0T", "Battery  Pack (left)", G::battery, 30), sensor("smc:Tp0P", "Palm Rest", G::system, 31),
        sensor("smc:TH0x", "SSD.Main", G::storage, 32), sensor("smc:TW0P", "Wireless", G::other, 33),
    };
    const struct
    {
        const char* search;
        std::vector<std::string> shown;
    } cases[] = {
        {"  ", {"smc:TB0T"}},   {"(", {"smc:TB0T"}},        {".", {"smc:TH0x"}},
        {"PALM", {"smc:Tp0P"}}, {"smc", {}},                {"TB0T", {}},
        {"", {"smc:TH0x", "smc:TB0T", "smc:Tp0P", "smc:TW0P"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        const SensorsPaneModel model = SensorsPaneModel::build(paneInput(sensors), {c.search, "All", {}});
        std::vector<std::string> shown;
        for (const SensorSectionModel& section : model.sections)
            for (const std::string& id : ids(section.primary))
                shown.push_back(id);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(model.showsClearButton, *c.search != '\0');
        // The picker offers every present group whatever the filter.
        EXPECT_EQ(model.categories,
                  (std::vector<std::string> {"All", "Storage", "Battery", "System", "Other SMC Keys"}));
    }

    // Blank text filters by those spaces without unfolding the dies.
    std::vector<Sensor> dies = cpuGroup(5);
    // The aggregates get the double space too, so all seven rows pass the filter. A search for die
    // would remove the toggle; blank text has to keep it, collapsed.
    for (Sensor& s : dies)
        s.name = "Core  " + s.name;
    const SensorsPaneModel blank = SensorsPaneModel::build(paneInput(dies), {"  ", "All", {}});
    ASSERT_TRUE(blank.sections.at(0).dieToggle);
    EXPECT_FALSE(blank.sections[0].dieToggle->expanded);
}

TEST(SensorsPaneModelTest, CategoryChipMenuAndFooter)
{
    using G = SensorGroup;
    // A stored category not offered selects nothing and shows nothing, and is left as stored.
    SensorsPaneModel model = SensorsPaneModel::build(paneInput(cpuGroup(3)), {"", "GPU", {}});
    EXPECT_EQ(model.categoryIndex, -1);
    EXPECT_TRUE(model.sections.empty());
    model = SensorsPaneModel::build(paneInput(cpuGroup(3)), {"", "CPU", {}});
    EXPECT_EQ(model.categoryIndex, 1);

    // Nothing live: only "All", no chip, the footer still reports.
    model = SensorsPaneModel::build({}, {});
    EXPECT_EQ(model.categories, std::vector<std::string> {"All"});
    EXPECT_FALSE(model.chip);
    EXPECT_EQ(model.footer.subtitle, "No warnings reported");
    EXPECT_FALSE(model.footer.hasWarnings);

    // Only "Other SMC Keys": listed, no chip.
    model = SensorsPaneModel::build(paneInput({sensor("smc:TW0P", "Wireless", G::other, 40)}), {});
    EXPECT_EQ(model.sections.size(), 1u);
    EXPECT_FALSE(model.chip);

    model = SensorsPaneModel::build(paneInput({sensor("smc:Tp0P", "Palm & Rest", G::system, 48.4)}), {});
    ASSERT_TRUE(model.chip);
    EXPECT_EQ(model.chip->value, "48°C");
    EXPECT_EQ(model.chip->help, "Hottest sensor: Palm & Rest (48°C). Click for ranking.");

    // The title follows the expanded groups in the state, not the readings, which are empty here.
    EXPECT_EQ(SensorsPaneModel::build({}, {"", "All", {G::gpu}}).dieMenuTitle, "Collapse Die Sensors");
    EXPECT_EQ(SensorsPaneModel::build({}, {}).dieMenuTitle, "Expand All Die Sensors");
    // The toggle acts on the whole set: from nothing expanded both die groups open, and from a set
    // that holds just storage everything closes.
    EXPECT_EQ(toggledDieGroups({}), (std::set<G> {G::cpu, G::gpu}));
    EXPECT_EQ(toggledDieGroups({G::storage}), std::set<G> {});

    using Item = HardwareHealthReport::Item;
    const auto warning = [](std::string title) {
        return Item {"x", std::move(title), "", HardwareHealthReport::Severity::warning};
    };
    SensorsPaneInput input;
    input.warnings = {warning("Fan stalled")};
    EXPECT_EQ(SensorsPaneModel::build(input, {}).footer.subtitle, "1 warning · Fan stalled");
    // The subtitle counts all warnings and quotes the first one in the given order.
    input.warnings = {warning("Sensor missing"), warning("Fan stalled"), warning("Hot")};
    EXPECT_EQ(SensorsPaneModel::build(input, {}).footer.subtitle, "3 warnings · Sensor missing");
}

// A reading holds the sensor, its peak and its low, in Celsius. A cleared peak is minus infinity
// and a cleared low plus infinity, and the help shows a dash for either.
TEST(SensorsPaneModelTest, RowHelpAfterPeaksReset)
{
    SensorsPaneInput input;
    input.unit = TemperatureUnit::fahrenheit;
    input.readings = {{sensor("smc:Tp0P", "Palm Rest", SensorGroup::system, 40), noPeak, 30},
                      {sensor("smc:Ts0P", "Chassis", SensorGroup::system, 40),
                       45, std::numeric_limits<double>::infinity()}};
    const SensorsPaneModel model = SensorsPaneModel::build(input, {});
    const SensorSectionModel& section = model.sections.at(0);
    EXPECT_TRUE(section.showsProximityNote);
    // The maximum comes from the current 40 °C, which is 104 °F, not from the 45 °C peak, which
    // would give 113 °F.
    EXPECT_EQ(section.maxText, "max 104°F");
    EXPECT_EQ(section.primary.at(0).help, "Palm Rest: now 104°F · session low 86°F · peak —");
    EXPECT_EQ(section.primary.at(1).help, "Chassis: now 104°F · session low — · peak 113°F");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
