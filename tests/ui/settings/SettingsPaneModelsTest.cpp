/*
 * Checks the plain functions behind the settings panes by value, with no widget involved. One
 * group turns a stored configuration into a display model of texts, indexes and enabled flags. The
 * other takes a configuration plus one user action and returns changed copies, often as an
 * optional or a vector that is empty when the action does not apply. Where an action needs several
 * steps, the vector holds the successive states in order. Inputs are never changed by an edit
 * call, so one fixture can serve several calls in a row, and small helpers build the presets,
 * rules and menu bar input.
 */
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/model/Preset.h"
#include "ui/settings/AlertsAndLogsSettingsModel.h"
#include "ui/settings/AutomationSettingsModel.h"
#include "ui/settings/GeneralSettingsModel.h"
#include "ui/settings/MenuBarSettingsModel.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// --- General ---

TEST(GeneralSettingsModelTest, IntervalLabelsAndReadouts)
{
    std::vector<std::string> labels;
    // Collecting the labels first lets one comparison check their number, wording and order
    // together.
    for (const SamplingOption& option : sensorIntervalOptions())
        labels.push_back(option.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"500 ms", "1 second", "2 seconds", "3 seconds", "5 seconds", "10 seconds"}));
    // Slider positions count half seconds, so 1.5 s sits at position 3. The readout and the
    // position treat extremes differently: 25 still reads "25 s" while its position stops at 20,
    // and 0.1 reads "0.1 s" at position 1. NaN falls back to 2 seconds in both, hence "2 s" and
    // position 4.
    const struct
    {
        double seconds;
        const char* readout;
        int position;
    } cases[] = {{0.5, "500 ms", 1}, {1, "1 s", 2},    {1.5, "1.5 s", 3},       {10, "10 s", 20},
                 {0.1, "0.1 s", 1},  {25, "25 s", 20}, {std::nan(""), "2 s", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(chartRefreshReadout(c.seconds), c.readout);
        EXPECT_EQ(chartSliderPosition(c.seconds), c.position);
    }
    // The second argument is the decimal separator, so a locale with a comma needs no change to
    // the number itself.
    EXPECT_EQ(chartRefreshReadout(1.5, ','), "1,5 s");
    // Positions 0 and 21 lie one step outside the range 1 to 20 and are pulled to its ends.
    EXPECT_EQ(chartRefreshFromSlider(0), 0.5) << "the slider never leaves 0.5 … 10";
    EXPECT_EQ(chartRefreshFromSlider(21), 10);
}

TEST(GeneralSettingsModelTest, LoginOffAndDisabledWhereRegistrationIsNotAllowed)
{
    GeneralSettingsInput input;
    input.launchAtLogin = true;
    // The stored wish stays true here, so a false toggle below can only come from the missing
    // permission to register.
    input.allowsLoginRegistration = false;
    input.updateInterval = 4; // stored by hand, not an option
    GeneralSettingsModel model = generalSettingsModel(input);
    EXPECT_FALSE(model.launchAtLogin);
    EXPECT_FALSE(model.launchAtLoginEnabled);
    // An interval that matches none of the options gives -1, meaning no selection, instead of
    // being moved to a neighbour such as 3 or 5 seconds.
    EXPECT_EQ(model.samplingIndex, -1);
    input.allowsLoginRegistration = true;
    input.updateInterval = 0.5;
    input.unit = TemperatureUnit::fahrenheit;
    model = generalSettingsModel(input);
    EXPECT_TRUE(model.launchAtLogin);
    EXPECT_TRUE(model.launchAtLoginEnabled);
    EXPECT_EQ(model.samplingIndex, 0);
    EXPECT_EQ(model.unitIndex, 1);
}

// --- Power source ---

std::vector<PresetOption> presetList(bool chassis, std::vector<PresetOption> custom = {})
{
    // Without the chassis flag there are five built-in presets, with it six; custom presets are
    // appended. The index checks in the tests below depend on these counts.
    return settingsPresetOptions(chassis, custom);
}

TEST(PowerSourceModelTest, PresetListPutsTheUsersAfterTheBuiltIns)
{
    const PresetOption mine{Uuid::random(), "Mine & Yours"};
    const auto without = presetList(false, {mine});
    const auto with = presetList(true, {mine});
    // These two must be assertions, because the lines after them index into the lists. Six is five
    // built-ins plus the one custom preset.
    ASSERT_EQ(without.size(), 6u);
    ASSERT_EQ(with.size(), 7u);
    // The chassis preset is inserted in front of Performance and not added at the end, so it
    // shifts the index of what follows it.
    EXPECT_EQ(with[3].id, Preset::coolChassis().id);
    EXPECT_EQ(with[4].id, Preset::performance().id);
    EXPECT_EQ(with.back(), mine);
    EXPECT_EQ(without[0].id, Preset::automatic().id);
}

TEST(PowerSourceModelTest, SwitchingOffDisablesEverythingAndCopyNeedsAPreset)
{
    PowerSourceInput input{{}, presetList(false)};
    input.rules.acPresetID = Preset::quiet().id;
    PowerSourceModel model = powerSourceModel(input);
    EXPECT_FALSE(model.enabled);
    // An adapter preset is set, yet copying stays off because the whole feature is switched off;
    // both conditions are needed.
    EXPECT_FALSE(model.copyToBatteryEnabled);
    // Picker indexes are one higher than preset list indexes, since "No change" takes index 0.
    // Quiet is at 1 in the list and so at 2 here.
    EXPECT_EQ(model.acPicker.index, 2) << "No change, Automatic, Quiet";
    EXPECT_EQ(model.batteryPicker.index, 0);
    EXPECT_EQ(model.batteryPicker.titles.front(), "No change");
    EXPECT_EQ(model.lowBatteryPicker.titles.front(), "Same as Battery");
    input.rules.enabled = true;
    model = powerSourceModel(input);
    EXPECT_TRUE(model.copyToBatteryEnabled);
    EXPECT_FALSE(model.copyToAdapterEnabled) << "the battery preset is No change";
    // An identifier missing from the list must give -1. Index 0 would wrongly tell the user that
    // "No change" is stored.
    input.rules.batteryPresetID = Uuid::random(); // a deleted preset
    EXPECT_EQ(powerSourceModel(input).batteryPicker.index, -1);
}

TEST(PowerSourceModelTest, LowBatteryToggleWritesTwentyThenAutomaticOnlyWhenUnset)
{
    PowerSourceRules rules;
    rules.lowBatteryThreshold = 35;
    // Switching off takes a single write that clears the threshold; an empty threshold is what
    // marks the low-battery rule as off.
    auto writes = lowBatteryToggled(rules, false);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_FALSE(writes[0].lowBatteryThreshold);

    // The previous result is fed back in, as if the user toggled off and on again. The 35 is gone
    // by then, so the default of 20 is used, and a second write fills in the missing preset.
    writes = lowBatteryToggled(writes[0], true);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].lowBatteryThreshold, 20) << "not the 35 it had";
    // Each element is a complete rule set after one step, so the first one must not yet contain
    // the preset.
    EXPECT_FALSE(writes[0].lowBatteryPresetID);
    EXPECT_EQ(writes[1].lowBatteryPresetID, Preset::automatic().id);

    rules.lowBatteryThreshold.reset();
    rules.lowBatteryPresetID = Preset::quiet().id;
    writes = lowBatteryToggled(rules, true);
    ASSERT_EQ(writes.size(), 1u) << "a low-battery preset chosen earlier stays";
    EXPECT_EQ(writes[0].lowBatteryPresetID, Preset::quiet().id);
    EXPECT_EQ(powerSourceModel({writes[0], presetList(false)}).thresholdLabel, "Battery threshold: 20%");
    // The optional is nested: the outer level says whether the index is valid, the inner one
    // whether a preset was chosen. Index 0 is therefore a filled outer optional around an empty
    // inner one, while 7 leaves the outer one empty, as valid indexes end at 5.
    EXPECT_EQ(presetAtPickerIndex(presetList(false), 0), std::make_optional(std::optional<Uuid>())) << "No change";
    EXPECT_FALSE(presetAtPickerIndex(presetList(false), 7));
}

// --- App triggers ---

AppTriggerRule ruleWithApps(int count)
{
    AppTriggerRule rule;
    rule.id = Uuid::random();
    rule.name = "Games";
    rule.presetID = Preset::quiet().id;
    // Identifiers run from app0 upwards and are distinct. No display names are stored, which lets
    // tests check the fallback to the identifier.
    for (int i = 0; i < count; ++i)
        rule.bundleIDs.push_back("app" + std::to_string(i));
    return rule;
}

TEST(AppTriggersModelTest, NewRuleWithAndWithoutRunningApps)
{
    // The first argument is the number of existing rules, and the name uses that number plus one.
    // With no running app to put in, the rule starts empty and switched off.
    const AppTriggerRule lone = newAppTriggerRule(0, presetList(false), {}, Uuid::random());
    EXPECT_EQ(lone.name, "App Rule 1");
    EXPECT_FALSE(lone.enabled);
    EXPECT_EQ(lone.presetID, Preset::performance().id);
    EXPECT_EQ(lone.mode, AppTriggerRule::MatchMode::running);
    EXPECT_TRUE(lone.bundleIDs.empty());

    const std::vector<RunningAppInfo> apps{{"org.gnome.Calculator", "Calculator", 1, {}},
                                           {"org.mozilla.firefox", "Firefox", 2, {}}};
    // With running apps, the first one in the list is put into the rule together with its name,
    // and the rule starts enabled.
    const AppTriggerRule second = newAppTriggerRule(1, presetList(false), apps, Uuid::random());
    EXPECT_EQ(second.name, "App Rule 2");
    EXPECT_TRUE(second.enabled);
    EXPECT_EQ(second.bundleIDs, std::vector<std::string>{"org.gnome.Calculator"});
    EXPECT_EQ(second.appNames.at("org.gnome.Calculator"), "Calculator");

    const AppTriggersModel model = appTriggersModel({{lone}, presetList(false)});
    ASSERT_EQ(model.rows.size(), 1u);
    EXPECT_FALSE(model.showsEmptyText);
    EXPECT_EQ(model.rows[0].modeIndex, 0);
    // The title is looked up through the row's index, so this checks that index and list agree
    // without fixing Performance to a position.
    EXPECT_EQ(model.presetTitles[static_cast<std::size_t>(model.rows[0].presetIndex)], "Performance");
    // A single row is both first and last, so it can move in neither direction.
    EXPECT_FALSE(model.rows[0].moveUpEnabled);
    EXPECT_FALSE(model.rows[0].moveDownEnabled);
    EXPECT_EQ(model.rows[0].appsCaption, "Apps (0/32):");
}

TEST(AppTriggersModelTest, MenuOffersOnlyAppsNotInTheRuleAndFullRulesHaveNone)
{
    const std::vector<RunningAppInfo> apps{{"a", "Alpha", 1, {}}, {"b", "Beta", 2, {}}};
    EXPECT_EQ(appMenuItems({"a"}, apps), (std::vector<AppMenuItem>{{"b", "Beta"}}));
    // Both apps are already in the rule, listed in reverse, so the filter must not depend on their
    // order.
    EXPECT_TRUE(appMenuItems({"b", "a"}, apps).empty());

    // One fixture reaches both limits: 32 apps inside the rule and, through the copies below, 32
    // rules in the list.
    AppTriggerRule full = ruleWithApps(32);
    full.appNames["app0"] = "Zero";
    AppTriggersModel model = appTriggersModel({std::vector<AppTriggerRule>(32, full), presetList(false)});
    EXPECT_FALSE(model.rows[0].showsAddMenu);
    EXPECT_EQ(model.rows[0].appsCaption, "Apps (32/32):");
    EXPECT_EQ(model.rows[0].chips[0].title, "Zero");
    EXPECT_EQ(model.rows[0].chips[1].title, "app1") << "no stored name: the identifier";
    EXPECT_EQ(model.rows[0].chips[0].removeHelp, "Remove Zero");
    EXPECT_FALSE(model.addEnabled) << "32 rules";
    // Only one rule is passed here, so the refusal must come from the app limit and not from the
    // number of rules.
    EXPECT_TRUE(appAdded({full}, 0, "another", "Another").empty()) << "a 33rd app is refused";
}

TEST(AppTriggersModelTest, EditsAddressRulesByPositionAndIgnoreStaleOnes)
{
    // Rule 0 already holds app0 and rule 1 is empty, which gives both a duplicate case and a plain
    // addition.
    const std::vector<AppTriggerRule> rules{ruleWithApps(1), ruleWithApps(0)};
    const auto writes = appAdded(rules, 1, "org.gnome.Calculator", "Calculator");
    ASSERT_EQ(writes.size(), 2u) << "the identifier, then its name";
    // The first index picks the write, the second the rule, since each write carries the whole
    // rule list.
    EXPECT_EQ(writes[0][1].bundleIDs, std::vector<std::string>{"org.gnome.Calculator"});
    EXPECT_TRUE(writes[0][1].appNames.empty());
    EXPECT_EQ(writes[1][1].appNames.at("org.gnome.Calculator"), "Calculator");
    EXPECT_TRUE(appAdded(rules, 0, "app0", "Again").empty()) << "a duplicate does nothing";
    // Position 2 is just past the end and -1 just before the start; both must be turned away
    // before the list is indexed.
    EXPECT_TRUE(appAdded(rules, 2, "x", "X").empty());
    EXPECT_TRUE(appAdded(rules, -1, "x", "X").empty());

    // The last argument is an offset, so rule 1 swaps with rule 0. The two checks for failure
    // below show that moves stop at the ends and do not wrap around.
    const auto moved = movedAppTrigger(rules, 1, -1);
    ASSERT_TRUE(moved);
    EXPECT_EQ((*moved)[0].id, rules[1].id);
    EXPECT_FALSE(movedAppTrigger(rules, 0, -1));
    EXPECT_FALSE(movedAppTrigger(rules, 1, 1));
    EXPECT_EQ(deletedAppTrigger(rules, 0)->size(), 1u);
    EXPECT_FALSE(deletedAppTrigger(rules, 5));

    // This takes out the rule's only app. The enabled flag must not change as a side effect,
    // although the rule now matches nothing by identifier.
    const auto removed = appRemoved(rules, 0, "app0");
    ASSERT_TRUE(removed);
    EXPECT_TRUE((*removed)[0].bundleIDs.empty()) << "the rule stays, with no apps";
    EXPECT_EQ((*removed)[0].enabled, rules[0].enabled);
}

TEST(AppTriggersModelTest, ChosenDesktopEntryGivesItsIdAndName)
{
    // These are the base folders for building identifiers. A path below one of them is made
    // relative and its slashes become dashes, so kde/org.kde.kate.desktop gives kde-org.kde.kate.
    const std::vector<std::filesystem::path> folders{"/home/u/.local/share/applications", "/usr/share/applications"};
    // A file outside the folders uses its bare file name, and without a Name line the identifier
    // doubles as the name. Type=Link, Hidden=true and an extension other than .desktop each give
    // no result.
    const struct
    {
        const char* path;
        const char* text;
        std::optional<ChosenApplication> expected;
    } cases[] = {
        {"/usr/share/applications/org.gnome.Calculator.desktop",
         "[Desktop Entry]\nType=Application\nName=Calculator\nName[de]=Rechner\nExec=gnome-calculator\n",
         ChosenApplication{"org.gnome.Calculator", "Rechner"}},
        {"/usr/share/applications/kde/org.kde.kate.desktop", "[Desktop Entry]\nType=Application\nName=Kate\n",
         ChosenApplication{"kde-org.kde.kate", "Kate"}},
        {"/opt/tools/my-tool.desktop", "[Desktop Entry]\nType=Application\nExec=/opt/tools/run\n",
         ChosenApplication{"my-tool", "my-tool"}},
        {"/usr/share/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\n", std::nullopt},
        {"/usr/share/applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n",
         std::nullopt},
        {"/usr/share/applications/notes.txt", "[Desktop Entry]\nType=Application\nName=Notes\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The file text is passed in, so none of these paths has to exist. The locale de_DE.UTF-8
        // has to be reduced to de to match Name[de] and yield "Rechner"; Kate has no translation
        // and keeps its plain Name.
        EXPECT_EQ(chosenApplication(c.path, c.text, folders, "de_DE.UTF-8"), c.expected);
    }
}

// --- Alerts ---

AlertRule alertRule(AlertRule::Kind kind, bool enabled = true)
{
    // Name and identifier are filler here; the kind and the enabled flag are what the tests vary.
    AlertRule rule;
    rule.id = Uuid::random();
    rule.name = "Rule";
    rule.enabled = enabled;
    rule.kind = std::move(kind);
    return rule;
}

TEST(AlertRulesModelTest, SummariesInTheCurrentUnit)
{
    // Temperatures are stored in Celsius and converted only for display: 95 × 9 / 5 + 32 = 203.
    // Durations for a finished job are stored in seconds and shown in whole minutes, so 90 s reads
    // "1 min".
    const struct
    {
        AlertRule::Kind kind;
        TemperatureUnit unit;
        const char* summary;
    } cases[] = {
        {AlertRule::FanFault{500, 30}, TemperatureUnit::celsius,
         "0 RPM while driven or off target by > 500 rpm for 30 s"},
        {AlertRule::TemperatureAbove{AlertRule::TempScope::hottestCPU, std::nullopt, 95, 15}, TemperatureUnit::celsius,
         "Hottest CPU ≥ 95°C for 15 s"},
        {AlertRule::TemperatureAbove{AlertRule::TempScope::hottestCPU, std::nullopt, 95, 15},
         TemperatureUnit::fahrenheit, "Hottest CPU ≥ 203°F for 15 s"},
        {AlertRule::JobFinished{AlertRule::JobMetric::gpu, 10, 90}, TemperatureUnit::celsius,
         "GPU load ≤ 10% for 1 min after load"},
        {AlertRule::ThermalPressure{AlertRule::ThermalLevel::critical, 0}, TemperatureUnit::celsius,
         "Critical or higher for 0 s"},
        {AlertRule::BatteryBelow{15}, TemperatureUnit::celsius, "Discharging at or below 15%"},
        {AlertRule::BatteryService{}, TemperatureUnit::celsius, "Once per session if macOS reports battery service"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(alertRuleSummary(alertRule(c.kind), c.unit), c.summary);
    }
    // The label also takes the stored Celsius value, even when it shows Fahrenheit. Minutes, in
    // contrast, are passed as shown.
    EXPECT_EQ(alertStepperLabel(AlertParameter::threshold, 95, TemperatureUnit::fahrenheit), "Threshold: 203°F");
    EXPECT_EQ(alertStepperLabel(AlertParameter::minutes, 2, TemperatureUnit::celsius), "For: 2 min");
}

TEST(AlertRulesModelTest, RowsShowEditorsOnlyWhileEnabledAndBuiltInsCannotBeDeleted)
{
    AlertRulesInput input;
    // Row numbers below follow this order: the default fan rule, a finished job, thermal pressure,
    // battery service, and a battery level rule that is switched off.
    input.rules = {AlertRule::defaultFanFault(), alertRule(AlertRule::JobFinished{AlertRule::JobMetric::cpu, 15, 90}),
                   alertRule(AlertRule::ThermalPressure{AlertRule::ThermalLevel::serious, 15}),
                   alertRule(AlertRule::BatteryService{}), alertRule(AlertRule::BatteryBelow{15}, false)};
    input.permission = NotificationPermissionStatus::denied;
    input.notificationError = "Delivery failed";
    const AlertRulesModel model = alertRulesModel(input);
    EXPECT_TRUE(model.showsPermissionDenied);
    EXPECT_EQ(model.notificationErrorLine, "Notification error: Delivery failed");
    EXPECT_EQ(model.templateNames.size(), 7u);
    EXPECT_FALSE(model.rows[0].deletable);
    EXPECT_TRUE(model.rows[1].deletable);
    EXPECT_EQ(model.rows[1].steppers[1].value, 1) << "90 s shows as 1 min";
    // The level picker starts at "serious", so that level has index 0.
    EXPECT_EQ(model.rows[2].levelIndex, 0);
    EXPECT_EQ(model.rows[2].steppers.size(), 1u);
    EXPECT_TRUE(model.rows[3].steppers.empty()) << "battery service has no editor";
    EXPECT_TRUE(model.rows[4].steppers.empty()) << "switched off: no editor line";
    // The sound control follows the rule's enabled flag as well, not only the editor line.
    EXPECT_FALSE(model.rows[4].soundEnabled);
    EXPECT_TRUE(alertRulesModel({}).showsEmptyText);
}

TEST(AlertRulesModelTest, EditsClampAndKeepWhatTheRowShowed)
{
    const AlertRule::TemperatureAbove specific{AlertRule::TempScope::specific, std::string("smc:TC0P"), 95, 15};
    // Rule 0 has a temperature threshold and rule 1 a job metric; the index column in the table
    // refers to these.
    const std::vector<AlertRule> rules{alertRule(specific),
                                       alertRule(AlertRule::JobFinished{AlertRule::JobMetric::gpu, 10, 90})};
    // Out-of-range values are clamped: a threshold of 200 becomes 115, a hold of -5 becomes 0, and
    // 1 percent becomes 5. Minutes are stored as seconds, so 2 gives 120, and 99 stops at 30
    // minutes, or 1800. The last row also shows that editing the percentage leaves the 90 seconds
    // alone and does not round them to the displayed minute.
    const struct
    {
        int index;
        AlertParameter parameter;
        int value;
        AlertRule::Kind expected;
    } cases[] = {
        {0, AlertParameter::threshold, 200,
         AlertRule::TemperatureAbove{AlertRule::TempScope::specific, "smc:TC0P", 115, 15}},
        {0, AlertParameter::threshold, 96,
         AlertRule::TemperatureAbove{AlertRule::TempScope::specific, "smc:TC0P", 96, 15}},
        {0, AlertParameter::hold, -5, AlertRule::TemperatureAbove{AlertRule::TempScope::specific, "smc:TC0P", 95, 0}},
        {1, AlertParameter::minutes, 2, AlertRule::JobFinished{AlertRule::JobMetric::gpu, 10, 120}},
        {1, AlertParameter::minutes, 99, AlertRule::JobFinished{AlertRule::JobMetric::gpu, 10, 1800}},
        {1, AlertParameter::belowPercent, 1, AlertRule::JobFinished{AlertRule::JobMetric::gpu, 5, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.parameter));
        // The kind is passed along with the index because the edit starts from the values the row
        // displayed and changes one field of them.
        const auto edited =
            alertParameterEdited(rules, c.index, rules[static_cast<std::size_t>(c.index)].kind, c.parameter, c.value);
        ASSERT_TRUE(edited);
        EXPECT_EQ((*edited)[static_cast<std::size_t>(c.index)].kind, c.expected);
    }
    EXPECT_FALSE(alertParameterEdited(rules, 2, rules[0].kind, AlertParameter::hold, 10)) << "stale position";
    // Changing the level must carry over the 30 second hold, as both live in the same kind value.
    const auto level = alertLevelEdited({alertRule(AlertRule::ThermalPressure{AlertRule::ThermalLevel::serious, 30})},
                                        0, AlertRule::ThermalPressure{AlertRule::ThermalLevel::serious, 30},
                                        AlertRule::ThermalLevel::critical);
    ASSERT_TRUE(level);
    EXPECT_EQ((*level)[0].kind, (AlertRule::Kind{AlertRule::ThermalPressure{AlertRule::ThermalLevel::critical, 30}}));

    const Uuid id = Uuid::random();
    // The inner result is the outer call's input, so the same template is added twice. Names may
    // repeat; the identifier supplied by the caller tells the rules apart.
    const auto twice = alertTemplateAdded(alertTemplateAdded({}, 0, Uuid::random()), 0, id);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].name, twice[1].name);
    EXPECT_EQ(twice[1].id, id);
    EXPECT_TRUE(alertRuleDeleted(twice, 0));
}

TEST(LogsModelTest, FolderWritingLineAndErrors)
{
    LogsInput input;
    // The path is set while logging is still off, to show that a known file alone does not bring
    // up the "Writing to" line.
    input.currentFilePath = "/home/u/Documents/Tavelin Logs/tavelin.csv";
    LogsModel model = logsModel(input);
    EXPECT_EQ(model.folderText, "Not selected");
    EXPECT_FALSE(model.writingToLine) << "logging is off";
    // This is the index for the default rotation; choosing single below moves it to 0.
    EXPECT_EQ(model.rotationIndex, 2);
    input.config.enabled = true;
    input.config.directoryPath = "/home/u/logs";
    input.config.rotation = CSVLoggingConfig::Rotation::single;
    input.historyLastError = "Disk full";
    model = logsModel(input);
    EXPECT_EQ(model.folderText, "/home/u/logs");
    EXPECT_EQ(model.writingToLine, "Writing to /home/u/Documents/Tavelin Logs/tavelin.csv");
    EXPECT_EQ(model.rotationIndex, 0);
    EXPECT_EQ(model.historyError, "Disk full");
    EXPECT_EQ(csvSizeLabel(50), "Max file size: 50 MB");
}

// --- Menu bar ---

MenuBarSettingsInput menuBarInput(std::vector<MenuBarConfig::Readout> items)
{
    // The fans have indexes 0 and 1, and the one custom preset comes last, so tests can reach it
    // with back().
    MenuBarSettingsInput input;
    input.menuBar.items = std::move(items);
    input.fans = {{0, "Left Fan"}, {1, "Right Fan"}};
    input.sensors = {{"cpu.avg", "CPU Average"}, {"smc:TB0T", "Battery"}};
    input.presets = presetList(false, {{Uuid::random(), "Mine"}});
    return input;
}

TEST(MenuBarSettingsModelTest, ReadoutListAddMenuAndSources)
{
    using R = MenuBarConfig::Readout;
    // With nothing chosen, all ten readouts are on offer, and neither picker appears because no
    // listed readout needs a source.
    MenuBarSettingsModel model = menuBarSettingsModel(menuBarInput({}));
    EXPECT_TRUE(model.showsNoReadoutsText);
    EXPECT_EQ(model.availableReadouts.size(), 10u);
    EXPECT_EQ(model.availableLabels.front(), "CPU temperature");
    EXPECT_FALSE(model.fanPicker);
    EXPECT_FALSE(model.sensorPicker);

    model = menuBarSettingsModel(menuBarInput({R::fanPercent}));
    ASSERT_TRUE(model.fanPicker);
    EXPECT_FALSE(model.sensorPicker);
    // "Fastest fan" is put in front of the real fans, so a fan's picker index is its list position
    // plus one.
    EXPECT_EQ(model.fanPicker->titles, (std::vector<std::string>{"Fastest fan", "Left Fan", "Right Fan"}));
    EXPECT_EQ(model.fanPicker->index, 1) << "fan 0";
    EXPECT_FALSE(model.readouts[0].row.moveUpEnabled);
    EXPECT_FALSE(model.readouts[0].row.moveDownEnabled);

    MenuBarSettingsInput input = menuBarInput({R::customSensor, R::cpuTemp});
    // The readout is present but its sensor is not in the input, as when a stored sensor has
    // disappeared. The picker must still appear so that another can be chosen.
    input.menuBar.customSensorID = "smc:gone";
    model = menuBarSettingsModel(input);
    EXPECT_FALSE(model.fanPicker);
    ASSERT_TRUE(model.sensorPicker);
    EXPECT_EQ(model.sensorPicker->index, -1) << "an unmatched source shows no selection";
    EXPECT_EQ(model.readouts[0].row.moveDownHelp, "Move Specific sensor down");
    EXPECT_EQ(model.readouts[1].removeHelp, "Remove CPU temperature");

    // With every readout in use, the add menu has nothing left to offer.
    std::vector<R> all(MenuBarConfig::allReadouts.begin(), MenuBarConfig::allReadouts.end());
    EXPECT_TRUE(menuBarSettingsModel(menuBarInput(all)).availableReadouts.empty());
}

TEST(MenuBarSettingsModelTest, EditsAreGuardedNeighbourSwapsAndSetOperations)
{
    using R = MenuBarConfig::Readout;
    MenuBarSettingsInput input = menuBarInput({R::cpuTemp, R::fanRPM});
    EXPECT_EQ(readoutMoved(input.menuBar, 0, 1)->items, (std::vector<R>{R::fanRPM, R::cpuTemp}));
    EXPECT_FALSE(readoutMoved(input.menuBar, 0, -1));
    EXPECT_FALSE(readoutMoved(input.menuBar, 1, 1));
    EXPECT_EQ(readoutRemoved(input.menuBar, 0)->items, std::vector<R>{R::fanRPM});
    EXPECT_EQ(readoutAdded(input.menuBar, R::gpuLoad).items.back(), R::gpuLoad);
    // The picker maps back with the same shift of one: entry 0 stores -1, entry 2 stores fan 1,
    // and 3 is past the last entry.
    EXPECT_EQ(fanChosen(input.menuBar, input, 0)->fanIndex, -1) << "Fastest fan";
    EXPECT_EQ(fanChosen(input.menuBar, input, 2)->fanIndex, 1);
    EXPECT_FALSE(fanChosen(input.menuBar, input, 3));
    // The sensor picker has no leading extra entry, so its index is used unshifted and 1 is the
    // second sensor.
    EXPECT_EQ(sensorChosen(input.menuBar, input, 1)->customSensorID, "smc:TB0T");

    const PopoverConfig popover;
    // In the default order Fans comes first, so moving it down by one brings the system metrics to
    // the top.
    const auto moved = popoverSectionMoved(popover, 0, 1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->sections[0], PopoverConfig::Section::systemMetrics);
    EXPECT_FALSE(popoverSectionMoved(popover, 4, 1));
    EXPECT_EQ(popoverSectionShown(popover, PopoverConfig::Section::fans, false).hiddenSections.size(), 1u);
    const Uuid mine = input.presets.back().id;
    // Visibility is stored as a set of hidden identifiers, so hiding inserts one and showing again
    // erases it, which leaves the set empty.
    const auto hidden = popoverPresetShown(popover, mine, false);
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->hiddenPresetIDs.count(mine), 1u);
    EXPECT_TRUE(popoverPresetShown(*hidden, mine, true)->hiddenPresetIDs.empty());
    EXPECT_FALSE(popoverPresetShown(popover, Preset::automatic().id, false)) << "Automatic stays";

    // The edit function refuses to hide Automatic, but a stored configuration could still contain
    // it. The model must then ignore the entry, show the preset and lock its switch, while the
    // custom preset is hidden as stored.
    input.popover.hiddenPresetIDs = {Preset::automatic().id, mine};
    const MenuBarSettingsModel model = menuBarSettingsModel(input);
    EXPECT_TRUE(model.presets[0].shown);
    EXPECT_FALSE(model.presets[0].enabled);
    EXPECT_FALSE(model.presets.back().shown);
    EXPECT_EQ(model.sections[0].row.label, "Fans");
    // The first and last of the five sections each lose the one direction that would take them out
    // of the list.
    EXPECT_FALSE(model.sections[0].row.moveUpEnabled);
    EXPECT_FALSE(model.sections[4].row.moveDownEnabled);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
