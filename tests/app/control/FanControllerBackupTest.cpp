/*
 * Imports and exports the configuration of a FanController as JSON and compares the controller and
 * its stored settings afterwards. Most tests fill a FullConfigBackup, encode it without validation
 * and pass the text to importConfig(), with a flag that chooses between merging and replacing.
 * They check how preset ids and the rules that point to them stay consistent, which choices remain
 * those of this machine, and that a refused document changes nothing. Reading the settings back
 * from the store shows what the next launch would load.
 */
#include "app/control/FanController.h"
#include "app/shell/ConfigBackupCodec.h"
#include "ConfigurationFixture.h"
#include "fakes/TempFolder.h"

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using Result = std::optional<Expected<void, FanController::AutomaticError>>;

Preset custom(std::string name, std::map<FanId, FanMode> modes = {{0, constantMode(3000)}})
{
    Preset preset;
    preset.name = std::move(name);
    preset.kind = Preset::Kind::custom;
    preset.modes = std::move(modes);
    return preset;
}

// A random id for each rule, so two rules in one list never clash by accident. The schedules and
// shortcuts below do the same, which leaves repeated ids to the cases that want them.
AppTriggerRule trigger(const Uuid& presetID, std::string name = "Editor")
{
    AppTriggerRule rule;
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.presetID = presetID;
    rule.bundleIDs = {"org.example.editor"};
    return rule;
}

// Minutes count from midnight: the defaults 540 and 1020 are 9:00 and 17:00.
WeeklyScheduleRule schedule(const Uuid& presetID, std::string name = "Work", int start = 540, int end = 1020)
{
    WeeklyScheduleRule rule;
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.presetID = presetID;
    rule.weekdays = {2, 3, 4};
    rule.startMinute = start;
    rule.endMinute = end;
    return rule;
}

// The default combination is one the codec accepts. Tests that put two bindings in one list pass
// another key code for the second, such as 19 next to 18.
GlobalShortcutBinding shortcut(ShortcutAction action, std::uint32_t keyCode = 18,
                               ShortcutModifiers modifiers = ShortcutModifiers::command() | ShortcutModifiers::option())
{
    return {Uuid::random(), std::move(action), keyCode, modifiers, true};
}

// Starts from the built-in fan fault rule to get valid contents, then takes away its id and its
// built-in mark. A list made of such rules therefore lacks the real fan fault rule.
AlertRule alertRule(std::string name)
{
    AlertRule rule = AlertRule::defaultFanFault();
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.isBuiltIn = false;
    return rule;
}

// The document as a file would hold it, whatever its contents (the codec has the last word).
std::string file(const FullConfigBackup& document)
{
    // Skips the codec's validation, so invalid rules reach importConfig() instead of failing here.
    // Encoding itself is expected to succeed.
    return *json::encode(document);
}

// An import can fail with either of two error types. get_if gives null for the other one, so a
// refusal for a different reason, such as a running reset, does not count as the expected one.
bool refusedWith(const Expected<int, FanController::ImportError>& result, ConfigBackupError::Case kind)
{
    if (result)
        return false;
    const auto* error = std::get_if<ConfigBackupError>(&result.error());
    return error && error->kind == kind;
}

// Keeps a missing key apart from a stored false: the first is an empty optional, the second a
// value.
std::optional<PreferenceValue> stored(const ConfigurationFixture& fixture, std::string_view key)
{
    return fixture.defaults.objectForKey(key);
}

struct FanControllerBackupTest : ::testing::Test
{
    ConfigurationFixture fixture;
};

TEST_F(FanControllerBackupTest, MergingGivesAClashingPresetANewIdThatTheImportedRulesFollow)
{
    auto& c = fixture.start();
    const Preset mine = c.savePreset(std::nullopt, "Mine", {{0, constantMode(2500)}}, false);

    FullConfigBackup document;
    Preset theirs = custom("Theirs");
    // Forces the clash: two different presets, one id.
    theirs.id = mine.id;
    document.presets = {theirs};
    document.appTriggers = {trigger(mine.id)};
    document.weeklySchedules = {schedule(mine.id)};
    // The AC slot points to the clashing preset and the battery slot to a built-in one. The first
    // must follow the new id and the second must stay, so a blind rewrite of all ids would fail.
    document.powerSourceRules = PowerSourceRules {true, mine.id, Preset::quiet().id, std::nullopt, std::nullopt};
    document.globalShortcuts = {shortcut(ShortcutAction::applyPreset(mine.id))};
    PopoverConfig popover;
    popover.hiddenPresetIDs = {mine.id};
    document.popoverConfig = popover;

    // False asks for a merge, which keeps the preset already here and adds the imported one.
    const auto result = c.importConfig(file(document), false);
    ASSERT_TRUE(result);
    // The result counts imported presets, not the rules that came with them.
    EXPECT_EQ(*result, 1);
    ASSERT_EQ(c.customPresets().size(), 2U);
    EXPECT_EQ(c.customPresets()[0], mine) << "the preset already here keeps its id";
    // The new id is not known beforehand, so it is read back here and each reference below is
    // compared with it.
    const Uuid copy = c.customPresets()[1].id;
    EXPECT_NE(copy, mine.id);
    EXPECT_EQ(c.customPresets()[1].name, "Theirs");

    ASSERT_EQ(c.appTriggers().size(), 1U);
    EXPECT_EQ(c.appTriggers()[0].presetID, copy);
    ASSERT_EQ(c.weeklySchedules().size(), 1U);
    EXPECT_EQ(c.weeklySchedules()[0].presetID, copy);
    EXPECT_EQ(c.powerSourceRules().acPresetID, copy);
    EXPECT_EQ(c.powerSourceRules().batteryPresetID, Preset::quiet().id);
    ASSERT_EQ(c.globalShortcuts().size(), 1U);
    EXPECT_EQ(c.globalShortcuts()[0].action, ShortcutAction::applyPreset(copy));
    EXPECT_EQ(c.popoverConfig().hiddenPresetIDs, std::set<Uuid> {copy});

    // Stored as the next launch reads them.
    const SavedProfile saved = loadSavedProfile(fixture.defaults);
    // Compares the store with the controller. An id changed in memory but stored unchanged would
    // leave rules pointing to the wrong preset after a launch.
    EXPECT_EQ(saved.presets, c.customPresets());
    EXPECT_EQ(loadControllerSettings(fixture.defaults).appTriggers, c.appTriggers());
}

// Replacing removes the preset "Mine", so rules left over from before would point to nothing and
// must be repaired. Merging keeps it and has nothing to repair.
TEST_F(FanControllerBackupTest, OnlyReplacingRepairsAndOnlyWhatTheFileLeftAlone)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "merge");
        ConfigurationFixture local;
        auto& c = local.start();
        const Preset mine = c.savePreset(std::nullopt, "Mine", {{0, constantMode(2500)}}, false);
        // One rule depends on the preset that replacing removes, the other on a built-in preset
        // that no import removes. The shortcuts, power slots and hidden presets below are mixed in
        // the same way.
        const auto triggers = std::vector {trigger(mine.id, "Mine"), trigger(Preset::quiet().id, "Built-in")};
        c.setAppTriggers(triggers);
        c.setPowerSourceRules(PowerSourceRules {true, mine.id, Preset::quiet().id, std::nullopt, std::nullopt});
        c.setGlobalShortcuts({shortcut(ShortcutAction::applyPreset(mine.id)), shortcut(ShortcutAction::automatic(), 19)});
        PopoverConfig popover;
        popover.hiddenPresetIDs = {mine.id, Preset::quiet().id};
        c.setPopoverConfig(popover);
        c.setWeeklySchedules({schedule(mine.id, "Mine")});
        // Lets the work queued by the setters finish, so the import starts from a settled
        // configuration.
        local.main.runUntilIdle();

        // The file carries presets and schedules only; schedules it carries replace the current ones.
        FullConfigBackup document;
        // Triggers, power rules, shortcuts and popover settings are left unset in the document,
        // which means the current ones are kept, not emptied.
        document.presets = {custom("Other")};
        document.weeklySchedules = {schedule(Preset::balanced().id, "Theirs")};
        const auto result = c.importConfig(file(document), replace);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, 1);
        // True for both modes: a schedule list in the file takes the place of the current list
        // even when merging.
        ASSERT_EQ(c.weeklySchedules().size(), 1U);
        EXPECT_EQ(c.weeklySchedules()[0].name, "Theirs");

        // "Mine" is still there next to "Other", so each old reference is still good and must be
        // left as it was.
        if (!replace) {
            EXPECT_EQ(c.customPresets().size(), 2U);
            EXPECT_EQ(c.appTriggers(), triggers);
            EXPECT_EQ(c.powerSourceRules().acPresetID, mine.id);
            EXPECT_EQ(c.globalShortcuts().size(), 2U);
            EXPECT_EQ(c.popoverConfig().hiddenPresetIDs.size(), 2U);
            continue;
        }
        // What happens to a lost reference depends on its kind: the trigger and the shortcut are
        // dropped, the power rule only loses its AC slot, and the hidden set loses one id.
        ASSERT_EQ(c.customPresets().size(), 1U);
        EXPECT_EQ(c.customPresets()[0].name, "Other");
        ASSERT_EQ(c.appTriggers().size(), 1U);
        EXPECT_EQ(c.appTriggers()[0].name, "Built-in") << "a rule on a built-in preset stays";
        // Emptied, not the whole rule thrown away: the battery slot next to it still works.
        EXPECT_EQ(c.powerSourceRules().acPresetID, std::nullopt);
        EXPECT_EQ(c.powerSourceRules().batteryPresetID, Preset::quiet().id);
        ASSERT_EQ(c.globalShortcuts().size(), 1U);
        EXPECT_EQ(c.globalShortcuts()[0].action, ShortcutAction::automatic());
        EXPECT_EQ(c.popoverConfig().hiddenPresetIDs, std::set<Uuid> {Preset::quiet().id});
        EXPECT_EQ(loadControllerSettings(local.defaults).powerSourceRules, c.powerSourceRules()) << "repairs are stored";
    }
}

// The import starts while both fans are forced at 4000, so a part of the old choice that survives
// would show in the modes or in the saved profile.
TEST_F(FanControllerBackupTest, ImportedModesBecomeTheManualDefaultAndTheSavedProfile)
{
    struct Case
    {
        const char* name;
        std::map<FanId, FanMode> document;
        std::optional<std::map<FanId, FanMode>> manualModes; // none: the built-in Automatic preset
    };
    // Modes that force no fan become the built-in Automatic preset, whether they list each fan as
    // automatic or none at all. If at least one fan is forced they are kept as custom modes, and
    // fans the file leaves out are added as automatic: {0: 3000} becomes {0: 3000, 1: automatic}.
    const Case cases[] = {
        {"every fan automatic", {{0, automaticMode}, {1, automaticMode}}, std::nullopt},
        {"no modes", {}, std::nullopt},
        {"fan 0 only, on a two-fan machine", {{0, constantMode(3000)}}, std::map<FanId, FanMode> {{0, constantMode(3000)}, {1, automaticMode}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationFixture local;
        // A user's own forced choice and a preset in force, which the import must replace.
        auto& controller = local.startControlling({{0, constantMode(4000)}, {1, constantMode(4000)}});

        FullConfigBackup document;
        document.modes = c.document;
        ASSERT_TRUE(controller.importConfig(file(document), false));
        // The import may leave work on the main queue; the modes and the store are read after it
        // has run.
        local.main.runUntilIdle();

        // Must be stored as false, not merely be absent.
        EXPECT_EQ(stored(local, settingsKey::requiresExplicitProfileRestore), PreferenceValue {false});
        const SavedProfile saved = loadSavedProfile(local.defaults);
        // The manual default is either a set of custom modes or a preset id. Each branch checks
        // that one is set and the other is empty, so the two never compete.
        if (c.manualModes) {
            EXPECT_EQ(controller.defaultCustomModes(), c.manualModes);
            EXPECT_EQ(controller.activation().defaultPresetID, std::nullopt);
            EXPECT_EQ(controller.savedModes(), *c.manualModes);
            EXPECT_EQ(saved.modes, *c.manualModes);
            // Custom modes belong to no preset. An active preset left in the store would
            // contradict them at the next launch.
            EXPECT_FALSE(saved.hasActivePresetText);
            EXPECT_EQ(controller.modes(), *c.manualModes) << "the evaluation puts the manual default on the fans";
        } else {
            EXPECT_EQ(controller.defaultCustomModes(), std::nullopt);
            EXPECT_EQ(controller.activation().defaultPresetID, Preset::automatic().id);
            // For the Automatic preset, the stored preset id alone carries the choice and the
            // saved modes stay empty.
            EXPECT_TRUE(controller.savedModes().empty());
            EXPECT_TRUE(saved.modes.empty());
            EXPECT_EQ(stored(local, settingsKey::activePreset), PreferenceValue {Preset::automatic().id.string()});
            EXPECT_EQ(controller.activePresetID(), Preset::automatic().id);
        }
        EXPECT_TRUE(controller.activationSource().isManualDefault());
    }
}

TEST_F(FanControllerBackupTest, AlertRulesGainTheFanFaultRuleAndLoggingStaysThisMachinesChoice)
{
    TempFolder folder;
    auto& c = fixture.start();
    // Logging is on here, into a folder that exists, and each value differs from the document's
    // except the switch itself.
    c.setCSVLogging(CSVLoggingConfig {true, folder.path().string(), CSVLoggingConfig::Rotation::daily, 50});

    FullConfigBackup document;
    document.alertRules = {alertRule("Hot")};
    // The import takes the rotation and the 120 from this, but not the path: a folder named by
    // another machine need not exist here.
    document.csvLogging = CSVLoggingConfig {true, "/elsewhere", CSVLoggingConfig::Rotation::perLaunch, 120};
    document.unit = TemperatureUnit::fahrenheit;
    ASSERT_TRUE(c.importConfig(file(document), false));

    // The document brings one rule and the controller ends with two, the fan fault rule placed
    // first. Without it an import could silently end the warning about a broken fan.
    ASSERT_EQ(c.alertRules().size(), 2U);
    EXPECT_EQ(c.alertRules()[0].id, AlertRule::defaultFanFaultID());
    EXPECT_EQ(c.alertRules()[1].name, "Hot");
    // The folder is still the one set above, while perLaunch and 120 replaced daily and 50.
    EXPECT_EQ(c.csvLogging(), (CSVLoggingConfig {true, folder.path().string(), CSVLoggingConfig::Rotation::perLaunch, 120}));
    EXPECT_EQ(c.unit(), TemperatureUnit::fahrenheit);

    // Off here stays off, whatever the file says.
    c.setCSVLogging(CSVLoggingConfig {false, folder.path().string(), CSVLoggingConfig::Rotation::daily, 50});
    ASSERT_TRUE(c.importConfig(file(document), false));
    EXPECT_FALSE(c.csvLogging().enabled);
    EXPECT_EQ(c.csvLogging().directoryPath, folder.path().string());
}

// Tries two refusals, one caused by the document and one by the controller's state. For both, the
// whole store is compared before and after, so a single key written too early would show.
TEST_F(FanControllerBackupTest, RefusedImportsChangeNothing)
{
    auto& c = fixture.startControlling({{0, constantMode(3000)}});
    c.savePreset(std::nullopt, "Mine", {{0, constantMode(2500)}}, false);
    fixture.main.runUntilIdle();
    FullConfigBackup valid;
    valid.presets = {custom("Theirs")};
    valid.unit = TemperatureUnit::fahrenheit;

    // A document the codec refuses.
    PreferenceMap before = fixture.defaults.values();
    // Asks for replacing with an empty preset list. Had the import started before the check was
    // complete, the preset "Mine" would be gone.
    const auto refused = c.importConfig(R"({"schemaVersion": 2, "modes": {"16": {"auto": {}}}, "presets": []})", true);
    EXPECT_TRUE(refusedWith(refused, ConfigBackupError::Case::invalidMode));
    EXPECT_EQ(fixture.defaults.values(), before);
    EXPECT_EQ(c.customPresets().size(), 1U);

    // Any document while a factory reset waits for the helper.
    fixture.helper.holding = true;
    // Stays empty until the reset reports its outcome. The callback writes here by reference, so
    // the variable has to live until the replies are released below.
    Result reset;
    c.resetToFactoryDefaults([&reset](Expected<void, FanController::AutomaticError> outcome) { reset = outcome; });
    fixture.main.runUntilIdle();
    ASSERT_TRUE(c.resettingDefaults());
    // Taken again because starting the reset may already have changed the store. The comparison is
    // about the import alone.
    before = fixture.defaults.values();
    // This document is valid, so the refusal can only come from the reset that is still waiting.
    const auto during = c.importConfig(file(valid), true);
    ASSERT_FALSE(during);
    // Checked with an ASSERT because std::get on the next line throws if the other error type is
    // held.
    ASSERT_TRUE(std::holds_alternative<FanController::AutomaticError>(during.error()));
    EXPECT_EQ(std::get<FanController::AutomaticError>(during.error()), FanController::AutomaticError::notConfirmed);
    EXPECT_EQ(fixture.defaults.values(), before);
    EXPECT_EQ(c.customPresets().size(), 1U);
    EXPECT_EQ(c.unit(), TemperatureUnit::celsius);

    // The refused import must not have disturbed the reset, which still ends with success once the
    // helper's replies arrive.
    fixture.helper.releaseAll();
    fixture.main.runUntilIdle();
    EXPECT_TRUE(reset && reset->has_value());
}

// The controller's setters accept these lists although the codec would refuse them. An export that
// copied them unchanged would make a backup that cannot be imported.
TEST_F(FanControllerBackupTest, ExportLeavesOutWhatAnImportWouldRefuse)
{
    auto& c = fixture.start();
    WeeklyScheduleRule noDays = schedule(Preset::quiet().id, "No days");
    // A schedule without weekdays is valid nowhere in a backup, so it is left out. The other one
    // only has blanks around its name and is exported as "Work".
    noDays.weekdays.clear();
    c.setWeeklySchedules({schedule(Preset::quiet().id, "  Work  "), noDays});
    // With command alone, both of these key codes are refused; the third binding uses the default
    // combination and is the one that remains.
    const std::uint32_t q = 12, space = 49;
    c.setGlobalShortcuts({shortcut(ShortcutAction::automatic(), q, ShortcutModifiers::command()),
                          shortcut(ShortcutAction::automatic(), space, ShortcutModifiers::command()),
                          shortcut(ShortcutAction::fullBlast())});

    const auto bytes = c.exportedFullConfig();
    ASSERT_TRUE(bytes);
    // The export is read with the same codec an import uses, so success here shows that it would
    // be accepted.
    const auto document = ConfigBackupCodec::decodeAndValidate(*bytes, NoKeyboardLayout {});
    ASSERT_TRUE(document) << document.error().errorDescription();
    // Two schedules were set and one is left. Of the three shortcuts below, one is left as well.
    ASSERT_EQ(document->weeklySchedules->size(), 1U);
    EXPECT_EQ(document->weeklySchedules->front().name, "Work");
    ASSERT_EQ(document->globalShortcuts->size(), 1U);
    EXPECT_EQ(document->globalShortcuts->front().action, ShortcutAction::fullBlast());
}

// Sets values all over the configuration, exports them, imports the text on two machines and
// exports again. A setting lost or altered on the way makes the second text differ from the first.
TEST_F(FanControllerBackupTest, ExportThenImportLeavesTheConfigurationEqual)
{
    TempFolder folder;
    auto& source = fixture.startControlling({{0, constantMode(3000)}, {1, automaticMode}});
    const Preset quiet = source.savePreset(std::nullopt, "Quiet", {{0, constantMode(2000)}, {1, automaticMode}}, false);
    source.savePreset(std::nullopt, "Loud", {{0, constantMode(5000)}}, false);
    // The trigger, schedule, shortcut, power rule and hidden set all point to "Quiet", so the
    // comparison also covers ids that must come through unchanged.
    source.setAppTriggers({trigger(quiet.id)});
    source.setWeeklySchedules({schedule(quiet.id)});
    source.setGlobalShortcuts({shortcut(ShortcutAction::applyPreset(quiet.id)), shortcut(ShortcutAction::automatic(), 19)});
    source.setPowerSourceRules(PowerSourceRules {true, quiet.id, Preset::automatic().id, 20, Preset::fullBlast().id});
    MenuBarConfig menuBar;
    menuBar.fanIndex = 1;
    source.setMenuBarConfig(menuBar);
    source.setAlertRules({AlertRule::defaultFanFault(), alertRule("Hot")});
    source.setCSVLogging(CSVLoggingConfig {true, folder.path().string(), CSVLoggingConfig::Rotation::single, 200});
    source.setUnit(TemperatureUnit::fahrenheit);
    source.setUpdateInterval(5);
    source.setChartRefreshInterval(1);
    source.setShowAllSensors(true);
    source.setHideDockIcon(true);
    PopoverConfig popover;
    popover.hiddenPresetIDs = {quiet.id};
    source.setPopoverConfig(popover);
    fixture.main.runUntilIdle();
    const auto exported = source.exportedFullConfig();
    ASSERT_TRUE(exported);

    // Onto a machine with a configuration of its own, and back onto this one.
    ConfigurationFixture other;
    auto& target = other.start();
    // This preset and the trigger below are not in the file, so replacing has to remove them;
    // otherwise the count or the second export would be wrong.
    target.savePreset(std::nullopt, "Theirs", {{0, constantMode(2500)}}, false);
    target.setAppTriggers({trigger(Preset::quiet().id, "Theirs")});
    // The source imports its own export too. Its presets have the same ids as those in the file,
    // and replacing must not treat that as a clash and hand out new ones.
    for (FanController* controller : {&target, &source}) {
        const auto count = controller->importConfig(*exported, true);
        ASSERT_TRUE(count);
        // "Quiet" and "Loud", the two custom presets; the built-in ones are not counted.
        EXPECT_EQ(*count, 2);
        const auto again = controller->exportedFullConfig();
        ASSERT_TRUE(again);
        // Compares the complete text, which also catches settings that have no check of their own
        // below.
        EXPECT_EQ(*again, *exported);
    }
    EXPECT_EQ(target.customPresets(), source.customPresets());
    EXPECT_EQ(target.globalShortcuts(), source.globalShortcuts());
    EXPECT_EQ(target.powerSourceRules(), source.powerSourceRules());
    EXPECT_EQ(target.savedModes(), source.savedModes());
}

// What an import sets is what the next launch loads from the store: the codec refuses a list the
// launch filters would shorten, and repairs one they would only tidy.
TEST_F(FanControllerBackupTest, ImportedRuleListsAreWhatTheNextLaunchLoads)
{
    // Put into a list twice, this one object gives two entries with the same id, while everything
    // else about them is valid.
    const WeeklyScheduleRule repeated = schedule(Preset::quiet().id, "Repeated");
    const GlobalShortcutBinding repeatedBinding = shortcut(ShortcutAction::automatic());
    struct Case
    {
        const char* name;
        std::vector<WeeklyScheduleRule> schedules;
        std::vector<GlobalShortcutBinding> shortcuts;
        bool refused;
    };
    std::vector<WeeklyScheduleRule> many;
    std::vector<GlobalShortcutBinding> manyBindings;
    // Makes 33 of each, one more than is accepted. Names and key codes differ from entry to entry,
    // so the length is the only reason to refuse the lists.
    for (std::uint32_t i = 0; i < 33; ++i) {
        many.push_back(schedule(Preset::quiet().id, "S" + std::to_string(i)));
        manyBindings.push_back(shortcut(ShortcutAction::automatic(), i));
    }
    // Leaves off the last entry, giving lists of exactly 32, the longest that pass.
    std::vector<WeeklyScheduleRule> thirtyTwo(many.begin(), many.end() - 1);
    std::vector<GlobalShortcutBinding> thirtyTwoBindings(manyBindings.begin(), manyBindings.end() - 1);
    // Refused rows break one rule each. The limits are tested close by: 32 passes and 33 does not,
    // and key code 128 is one past the last allowed 127. A day has 1440 minutes, so a start at
    // 2000 lies outside it.
    const Case cases[] = {
        {"valid lists", {schedule(Preset::quiet().id)}, {shortcut(ShortcutAction::automatic())}, false},
        {"32 of each", thirtyTwo, thirtyTwoBindings, false},
        {"a name with blanks and a built-in preset by id",
         {schedule(Preset::quiet().id, "  Work  ")},
         {shortcut(ShortcutAction::applyPreset(Preset::fullBlast().id))},
         false},
        {"33 schedules", many, {}, true},
        {"33 shortcuts", {}, manyBindings, true},
        {"a repeated schedule id", {repeated, repeated}, {}, true},
        {"a repeated shortcut id", {}, {repeatedBinding, repeatedBinding}, true},
        {"a start minute past the day", {schedule(Preset::quiet().id, "Late", 2000, 100)}, {}, true},
        {"a shortcut with shift alone", {}, {shortcut(ShortcutAction::automatic(), 18, ShortcutModifiers::shift())}, true},
        {"a key code past 127", {}, {shortcut(ShortcutAction::automatic(), 128)}, true},
        {"command-Q", {}, {shortcut(ShortcutAction::automatic(), 12, ShortcutModifiers::command())}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationFixture local;
        auto& controller = local.start();
        // A valid list of the controller's own, so that a refused import has something it could
        // have destroyed.
        const auto schedulesBefore = std::vector {schedule(Preset::balanced().id, "Mine")};
        controller.setWeeklySchedules(schedulesBefore);

        FullConfigBackup document;
        document.weeklySchedules = c.schedules;
        document.globalShortcuts = c.shortcuts;
        const auto result = controller.importConfig(file(document), false);
        // One bad entry refuses the whole document; the good entries are not taken over either.
        if (c.refused) {
            EXPECT_TRUE(refusedWith(result, ConfigBackupError::Case::invalidRule));
            EXPECT_EQ(controller.weeklySchedules(), schedulesBefore);
            continue;
        }
        ASSERT_TRUE(result);
        // Equal sizes show that an accepted list loses no entry on import.
        EXPECT_EQ(controller.weeklySchedules().size(), c.schedules.size());
        EXPECT_EQ(controller.globalShortcuts().size(), c.shortcuts.size());
        const ControllerSettings relaunched = loadControllerSettings(local.defaults);
        // Loading applies the launch's own filters. For the schedule named "  Work  " the two
        // sides can only be equal if the import has already tidied the name in the same way.
        EXPECT_EQ(relaunched.weeklySchedules, controller.weeklySchedules());
        EXPECT_EQ(relaunched.globalShortcuts, controller.globalShortcuts());
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
