/*
 * Checks the functions that turn sensor readings, fan modes and settings into the texts, tints and
 * row lists of the popover, without creating a widget. A test fills an input struct, calls the
 * function and compares the returned model, often row by row from a table. The tests share no
 * state, except that one switches the process locale for a moment and puts it back. Order matters
 * in most of the expected lists, since it is the order in which rows are shown.
 */
#include "ui/popover/MenuBarModel.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Section = PopoverConfig::Section;
using G = SensorGroup;

Sensor sensor(std::string id, std::string name, SensorGroup group, double value)
{
    return {std::move(id), std::move(name), group, value};
}

// Reduces sensors to their ids in the order given. Comparing whole sensors would fail for a NaN
// reading, which is not equal even to itself.
std::vector<std::string> ids(const std::vector<Sensor>& sensors)
{
    std::vector<std::string> out;
    for (const Sensor& s : sensors)
        out.push_back(s.id);
    return out;
}

TEST(MenuBarModelTest, ThermalGuardLineAndHeader)
{
    MenuBarHeaderInput input;
    EXPECT_FALSE(makeMenuBarHeader(input, {}).visible()) << "no guard and no banner: no header, no divider";
    input.thermalGuardActive = true;
    input.thermalState = ThermalState::serious;
    // The guard flag decides whether the line exists, and the confirmation decides its wording:
    // control already handed over, or still on its way back.
    input.thermalGuardConfirmed = true;
    MenuBarHeaderModel header = makeMenuBarHeader(input, {});
    EXPECT_TRUE(header.visible());
    EXPECT_EQ(header.thermalGuardLine, "Thermal pressure (Serious) — constrained fans handed to macOS");
    input.thermalGuardConfirmed = false;
    // A value outside the named states must still give a readable line, so it falls to the word
    // Unknown.
    input.thermalState = static_cast<ThermalState>(99);
    EXPECT_EQ(makeMenuBarHeader(input, {}).thermalGuardLine,
              "Thermal pressure (Unknown) — returning constrained fans to macOS…");
}

TEST(MenuBarModelTest, ScrollAreaFollowsMeasuredContentUpToTheRoomOnScreen)
{
    const struct
    {
        // The first three columns belong to acceptedContentHeight and the last two to
        // scrollAreaHeight. A report of 300.4 against 300 is too small a change to take over, and
        // 0, −5 and NaN are no measurement, so 300 stays.
        double current, reported, kept, room, height;
    } cases[] = {
        {popoverHeight::initial, 30, 30, 900, 44},
        {popoverHeight::initial, 300, 300, 900, 300},
        {popoverHeight::initial, 497, 497, 900, 497}, // a little over 480 still fits a tall screen
        {popoverHeight::initial, 600, 600, 480, 480},
        {popoverHeight::initial, 600, 600, 20, 44},
        {popoverHeight::initial, 600, 600, std::nan(""), 44},
        {300, 300.4, 300, 900, 300},
        {300, 0, 300, 900, 300},
        {300, -5, 300, 900, 300},
        {300, std::nan(""), 300, 900, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " → " << c.reported << " in " << c.room);
        // The two functions are chained: the height kept from the report is what the scroll area
        // is computed from. Content of 30 is raised to the minimum of 44, 600 is cut to a room of
        // 480, and a room of 20 or NaN still gives 44.
        const double kept = acceptedContentHeight(c.current, c.reported);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(scrollAreaHeight(kept, c.room), c.height);
    }
    EXPECT_EQ(scrollAreaHeight(popoverHeight::initial, 900), 360) << "until measured";
    // A NaN height counts as unmeasured and would take the same 360 as above, but the room of 200
    // is smaller and wins.
    EXPECT_EQ(scrollAreaHeight(std::nan(""), 200), 200) << "unmeasured, on a short screen";
}

TEST(MenuBarModelTest, StatusRowOnlyWithoutFansAndPresets)
{
    // The row appears when neither fans nor presets are listed. Its text follows the controlling
    // flag alone, so a single fixed fan still reads as Automatic. The button needs control to be
    // active or some mode not to be automatic, and the divider needs a section above the row.
    const struct
    {
        const char* name;
        std::vector<Section> sections;
        bool controlling;
        bool allAuto;
        bool row;
        bool divider;
        bool enabled;
        const char* text;
    } cases[] = {
        {"all hidden, nothing controlled", {}, false, true, true, false, false, "Fans on Automatic"},
        {"one fan fixed", {Section::temperatures}, false, false, true, true, true, "Fans on Automatic"},
        {"controlling", {Section::systemMetrics, Section::topProcesses}, true, true, true, true, true,
         "Tavelin controlling fans"},
        {"fans shown", {Section::temperatures, Section::fans}, true, false, false, false, false, ""},
        {"presets shown", {Section::presets}, true, false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarLayoutInput input;
        input.visibleSections = c.sections;
        input.menuBarControlling = c.controlling;
        input.allModesAutomatic = c.allAuto;
        const MenuBarLayoutModel model = makeMenuBarLayout(input);
        EXPECT_EQ(model.sections, c.sections);
        ASSERT_EQ(model.statusRow.has_value(), c.row);
        // Rows without a status row end here, because the checks below read through the optional.
        if (!c.row)
            continue;
        EXPECT_EQ(model.statusRow->text, c.text);
        EXPECT_EQ(model.statusRow->divider, c.divider);
        EXPECT_EQ(model.statusRow->returnEnabled, c.enabled);
    }
}

TEST(MenuBarModelTest, RepresentativeSensors)
{
    const double nan = std::nan("");
    const struct
    {
        const char* name;
        std::vector<Sensor> input;
        // The well-known ids come first in their own order, whatever the input order, followed by
        // one sensor each for storage, battery and system. If nothing matches, the first five of
        // the input are taken. In the NaN row, chip.max is taken by id and must be recognised
        // again when its group comes up; a comparison that included the reading would list it
        // twice.
        std::vector<std::string> expected;
    } cases[] = {
        {"ids first, then groups",
         {sensor("smc:Ts0P", "Palm", G::system, 30), sensor("smc:TB0T", "Battery", G::battery, 31),
          sensor("smc:TH0x", "SSD", G::storage, 32), sensor("chip.max", "Chip", G::system, 60),
          sensor("gpu.avg", "GPU", G::gpu, 50), sensor("cpu.avg", "CPU", G::cpu, 55)},
         {"cpu.avg", "gpu.avg", "chip.max", "smc:TH0x", "smc:TB0T", "smc:Ts0P"}},
        {"none preferred: first five",
         {sensor("a", "A", G::cpu, 1), sensor("b", "B", G::cpu, 2), sensor("c", "C", G::gpu, 3),
          sensor("d", "D", G::cpu, 4), sensor("e", "E", G::cpu, 5), sensor("f", "F", G::cpu, 6)},
         {"a", "b", "c", "d", "e"}},
        {"a preferred id in a preferred group is not taken twice",
         {sensor("chip.max", "Chip", G::storage, 60), sensor("smc:TH0x", "SSD", G::storage, 32)},
         {"chip.max", "smc:TH0x"}},
        {"a reading that is not a number is still the same sensor",
         {sensor("chip.max", "Chip", G::system, nan), sensor("smc:Ts0P", "Palm", G::system, 30)},
         {"chip.max", "smc:Ts0P"}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(representativeSensors(c.input)), c.expected);
    }
}

TEST(MenuBarModelTest, TemperaturesSummaryShowAllAndGPUIdle)
{
    TemperaturesSectionInput input;
    input.unit = TemperatureUnit::fahrenheit;
    input.gpuPowerGated = true;
    // The three sensors cover the cases of the summary: an average that belongs in it, a die
    // sensor and a GPU cluster that do not. The peak is set one degree above the reading so the
    // two cannot be confused.
    for (const Sensor& s : {sensor("cpu.avg", "CPU Average", G::cpu, 84.9), sensor("smc:TC0C", "CPU Die 1", G::cpu, 85),
                            sensor("smc:Tg0f", "GPU Cluster", G::gpu, 40)})
        input.readings.push_back({s, s.value + 1});

    TemperaturesSectionModel summary = makeTemperaturesSection(input, false);
    ASSERT_EQ(summary.rows.size(), 1u) << "the die sensor never, the GPU cluster only when all are shown";
    // 84.9 °C is 184.82 °F, shown as 185. Only the text is converted: the tint and the peak below
    // stay on the °C figures.
    EXPECT_EQ(summary.rows[0].value, "185°F");
    EXPECT_EQ(summary.rows[0].valueTint, Tint::orange) << "bands on °C: 84.9 is orange";
    EXPECT_EQ(summary.rows[0].peak, 85.9);
    EXPECT_EQ(summary.toggleText, "Show all (3)");
    // The GPU is gated and the summary has no GPU row, so the idle note explains the absence. With
    // all sensors listed, the cluster is there and the note goes.
    EXPECT_TRUE(summary.showsGPUIdle);

    TemperaturesSectionModel all = makeTemperaturesSection(input, true);
    ASSERT_EQ(all.rows.size(), 3u);
    EXPECT_EQ(all.rows[1].name, "CPU Die 1");
    // This sensor reads exactly 85, so the red band includes its lower limit, while 84.9 above is
    // still orange.
    EXPECT_EQ(all.rows[1].valueTint, Tint::red);
    EXPECT_EQ(all.toggleText, "Summary");
    EXPECT_FALSE(all.showsGPUIdle) << "a GPU sensor is shown";

    // Keeps just the CPU average. Summary and full list would then be the same, so there is
    // nothing to switch between.
    input.readings.resize(1);
    EXPECT_FALSE(makeTemperaturesSection(input, false).toggleText) << "the summary holds every sensor";
}

TEST(MenuBarModelTest, MetricItems)
{
    SystemSnapshot stats;
    stats.cpuLoad = 0.423;
    stats.gpuLoad = 0.08;
    stats.systemPower = 12.34;
    stats.batteryPercent = 81;
    stats.thermalState = ThermalState::nominal;
    stats.isLowPowerMode = true;
    std::vector<MetricItem> items = metricItems(stats);
    // Loads are fractions turned into whole percentages, 0.423 to 42%, and power keeps one
    // decimal, 12.34 to 12.3. The order is fixed, and the locale check below relies on it by
    // reading index 2 as the power figure.
    const std::vector<MetricItem> expected {
        {"CPU", "42%", "cpu", Tint::purple},
        {"GPU", "8%", "square.stack.3d.up.fill", Tint::indigo},
        {"Power", "12.3 W", "bolt.fill", Tint::orange},
        {"Battery", "81%", "battery.75percent", Tint::orange},
        {"Thermal", "Nominal", "thermometer.variable", Tint::green},
        {"Power Mode", "Low Power", "leaf.fill", Tint::orange},
    };
    EXPECT_EQ(items, expected);

    // Qt gives the process the desktop's LC_NUMERIC; the figures keep their point.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null where the German locale is not installed, and the check is then
    // skipped. The earlier name was copied into a string because a later setlocale call may
    // overwrite the buffer it came from.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(metricItems(stats)[2].value, "12.3 W");
        // The locale belongs to the whole process, so leaving it changed would affect tests that
        // run afterwards.
        std::setlocale(LC_NUMERIC, previous.c_str());
    }

    const struct
    {
        const char* name;
        bool charging, onAC;
        // Charging gives green before the other figures count. On the adapter, red needs both a
        // known adapter input near nothing, 0.5, and a battery that delivers, 5. If the adapter
        // figure is missing, the same 5 stays blue.
        std::optional<double> adapter, battery;
        Tint tint;
        const char* symbol;
    } batteries[] = {
        {"charging", true, true, 60, 20, Tint::green, "battery.100percent.bolt"},
        {"on battery", false, false, std::nullopt, 5, Tint::orange, "battery.75percent"},
        {"adapter not powering", false, true, 0.5, 5, Tint::red, "battery.75percent"},
        {"adapter unknown", false, true, std::nullopt, 5, Tint::blue, "battery.75percent"},
        {"idle on adapter", false, true, 30, 0.5, Tint::blue, "battery.75percent"},
    };
    for (const auto& b : batteries) {
        SCOPED_TRACE(b.name);
        SystemSnapshot s;
        s.batteryPercent = 50;
        s.isCharging = b.charging;
        s.onACPower = b.onAC;
        s.adapterInput = b.adapter;
        s.batteryPowerSMC = b.battery;
        // Figures without a value are left out of the list. CPU, GPU and power have none here, so
        // the battery moves up to index 0.
        const MetricItem battery = metricItems(s).at(0);
        EXPECT_EQ(battery.tint, b.tint);
        EXPECT_EQ(battery.symbol, b.symbol);
    }
    EXPECT_EQ(metricItems(SystemSnapshot {}).size(), 1u) << "only the thermal state is always known";
}

TEST(MenuBarModelTest, FanSubtitle)
{
    const FanMode profile = FanMode::Profile {};
    const FanMode curve = FanMode::Curve {"cpu.max", {}, true};
    const FanMode automatic = FanMode::Auto {};
    const struct
    {
        const char* name;
        // The flags have an order of precedence. The guard wins over everything, as its returning
        // row has all the other reasons set as well. Next, a handed-off profile hides its winning
        // input. Awaiting confirmation changes the text for the automatic mode and not for a fixed
        // speed.
        bool guarded, confirmed, needsConfirmation, handedOff;
        FanMode mode;
        std::optional<std::string> winning;
        const char* expected;
    } cases[] = {
        {"guarded, confirmed", true, true, false, false, curve, {}, "Thermal guard → macOS Automatic"},
        {"guarded, returning", true, false, true, true, automatic, {}, "Thermal guard (returning…)"},
        {"automatic awaiting confirmation", false, false, true, false, automatic, {}, "Returning to macOS Automatic…"},
        {"fixed awaiting confirmation", false, false, true, false, FanMode::Constant {2000}, {}, "Fixed 2000"},
        {"profile handed off, confirmed", false, true, false, true, profile, "CPU 60°C", "Idle → macOS Automatic"},
        {"profile handed off, returning", false, false, false, true, profile, "CPU 60°C", "Idle (returning…)"},
        {"profile winning input", false, false, false, false, profile, "CPU 60°C", "CPU 60°C"},
        {"profile without one", false, false, false, false, profile, {}, "Fixed 2000"},
        {"curve handed off reads its description", false, true, false, true, curve, {}, "Fixed 2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialised by position, so the table columns must keep the order of the struct's
        // fields. The last value is the mode's plain description, which is shown when no special
        // case applies.
        FanSubtitleInput input {c.guarded, c.confirmed, c.needsConfirmation, c.handedOff, c.mode, c.winning,
                                "Fixed 2000"};
        EXPECT_EQ(fanSubtitle(input), c.expected);
    }
}

TEST(MenuBarModelTest, FanRowsSpeedSliderAndBar)
{
    PopoverFansInput input;
    // An empty input must work: no fan rows, and a picker that cannot be used.
    EXPECT_TRUE(makePopoverFans(input).fans.empty());
    EXPECT_FALSE(makePopoverFans(input).picker.enabled);
    input.helperConnected = true;
    // The first fan has a fractional speed and a constant mode; the second has a NaN speed and the
    // default mode. Together they cover both forms of the speed text and the slider's presence and
    // absence.
    input.fans = {{{0, "Left", 1200, 6000, 2345.9, 0, false}, FanMode::Constant {2400}, 2400.0, {}},
                  {{1, "Right", 1200, 6000, std::nan(""), 0, false}, FanMode {}, std::nullopt, {}}};
    const PopoverFansModel model = makePopoverFans(input);
    ASSERT_EQ(model.fans.size(), 2u);
    EXPECT_TRUE(model.picker.enabled);
    EXPECT_EQ(model.fans[0].speed, "2345 rpm") << "the fraction dropped";
    EXPECT_EQ(model.fans[0].constantRPM, 2400.0);
    EXPECT_EQ(model.fans[0].rangeBar.target, 2400.0);
    EXPECT_FALSE(model.fans[0].rangeBar.peakText) << "the popover marks no peak";
    EXPECT_EQ(model.fans[1].speed, "— rpm") << "a speed that is not a number";
    EXPECT_FALSE(model.fans[1].constantRPM) << "no slider off the fixed mode";
}

// The random id matters because presets are hidden and selected by id, never by name.
Preset custom(std::string name)
{
    Preset preset;
    preset.id = Uuid::random();
    preset.name = std::move(name);
    preset.kind = Preset::Kind::custom;
    return preset;
}

TEST(MenuBarModelTest, PresetPickerAndTimerMenu)
{
    const Preset mine = custom("Mine & Yours");
    const Preset hidden = custom("Hidden");
    PopoverPresetsInput input;
    // The second value marks the active preset and the third says whether it can be applied. No
    // built-in is active, so the hidden custom preset added last is the one in force.
    for (const Preset& preset : Preset::builtIns(false))
        input.presets.push_back({preset, false, true});
    input.presets.push_back({mine, false, false});
    input.presets.push_back({hidden, true, true});
    // Three ids are hidden, but only Quiet disappears: Automatic is always listed, and the custom
    // preset stays for as long as it is active.
    input.hiddenPresetIDs = {hidden.id, Preset::automatic().id, Preset::quiet().id};
    input.canApplyCustomPreset = true;

    const auto titles = [](const PresetsSectionModel& model) {
        std::vector<std::string> out;
        for (const auto& entry : model.entries)
            out.push_back(entry.title);
        return out;
    };
    PresetsSectionModel model = makePresetsSection(input);
    EXPECT_EQ(titles(model),
              (std::vector<std::string> {"Automatic", "Balanced", "Performance", "Full Blast", "Mine & Yours", "Hidden"}))
        << "Automatic never hidden; a hidden preset listed while active";
    // The selection is an index into the entries shown, not into the input. Quiet has dropped out,
    // so the last preset is at 5 here and at a later position in the input.
    EXPECT_EQ(model.entries.at(model.selected).id, hidden.id);
    EXPECT_FALSE(model.entries.at(4).enabled) << "disabled where it cannot be applied";
    ASSERT_FALSE(model.timerPresets.empty());
    EXPECT_NE(model.timerPresets.front().id, Preset::automatic().id) << "no Automatic in the timer menu";
    EXPECT_TRUE(model.timerEnabled);

    // The same input with nothing active: the hidden preset loses its reason to be listed, and the
    // picker needs an entry to stand on.
    input.presets.back().active = false;
    input.canApplyCustomPreset = false;
    model = makePresetsSection(input);
    EXPECT_EQ(titles(model), (std::vector<std::string> {"Custom", "Automatic", "Balanced", "Performance",
                                                        "Full Blast", "Mine & Yours"}))
        << "nothing active: Custom first, and the hidden preset leaves";
    EXPECT_EQ(model.selected, 0u);
    // The Custom entry stands for no preset, so it has no id to apply.
    EXPECT_FALSE(model.entries[0].id);
    EXPECT_FALSE(model.timerEnabled);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
