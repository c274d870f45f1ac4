/*
 * Tests import and export of the configuration backup: which documents are refused and with which
 * error, which values are repaired on import, and what export leaves out. Inputs start from a
 * small valid document and are changed as JSON, then go through decodeAndValidate, which returns
 * either a FullConfigBackup or the first problem found. Reading a file is a separate step with its
 * own size limit, and its errors can come from the file system as well as from the codec.
 */
#include "app/shell/ConfigBackupCodec.h"

#include "fakes/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using json::Json;
using E = ConfigBackupError;

// Passed to each decode because refused shortcuts are named by key in the error text: with this
// layout key code 0 reads as A and 12 as Q.
const NoKeyboardLayout ansi;

// Encoding does not check ranges, so values that the decoder must refuse can be built from the
// ordinary types instead of by hand.
Json encoded(const auto& value)
{
    return json::encodeValue(value);
}

// The id is left as Preset creates it. It has to differ from call to call, since a list of 100 of
// these imports without a duplicate error.
Preset customPreset(std::string name, std::map<FanId, FanMode> modes = {{0, FanMode::Constant {2000}}})
{
    Preset preset;
    preset.name = std::move(name);
    preset.kind = Preset::Kind::custom;
    preset.modes = std::move(modes);
    return preset;
}

AlertRule alertRule(std::string name, double deviation = 500)
{
    AlertRule rule = AlertRule::defaultFanFault();
    // Replaces the id of the default rule, so that several rules made here do not count as
    // duplicates of each other.
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.kind = AlertRule::FanFault {deviation, 30};
    return rule;
}

// Times are minutes after midnight: the defaults 540 and 1020 mean 09:00 to 17:00.
WeeklyScheduleRule schedule(std::string name, int start = 540, int end = 1020)
{
    WeeklyScheduleRule rule;
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.presetID = Preset::quiet().id;
    rule.weekdays = {2, 3, 4};
    rule.startMinute = start;
    rule.endMinute = end;
    return rule;
}

AppTriggerRule appTrigger(std::string name)
{
    AppTriggerRule rule;
    rule.id = Uuid::random();
    rule.name = std::move(name);
    rule.presetID = Preset::quiet().id;
    rule.bundleIDs = {"org.example.editor"};
    return rule;
}

GlobalShortcutBinding shortcut(std::uint32_t keyCode, ShortcutModifiers modifiers, ShortcutAction action)
{
    return {Uuid::random(), std::move(action), keyCode, modifiers, true};
}

// The three keys here are the required ones. The refusal cases remove each in turn and get
// invalidFormat, while a document with nothing else decodes to a default FullConfigBackup.
Json minimal()
{
    return Json {{"schemaVersion", 2}, {"modes", Json::object()}, {"presets", Json::array()}};
}

// Calls make for each element instead of copying one, so that each gets an id of its own and a
// long list is not refused for duplicates.
Json listOf(std::size_t count, const std::function<Json()>& make)
{
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(make());
    return list;
}

Expected<FullConfigBackup, ConfigBackupError> decode(const Json& document)
{
    return ConfigBackupCodec::decodeAndValidate(document.dump(), ansi);
}

struct RefusalCase
{
    const char* name;
    // A function and not a string, so the large inputs are built only when their case runs.
    std::function<std::string()> bytes;
    ConfigBackupError error;
};

// Starts from a document that is accepted, so a refusal can be traced to the one change. The
// change is captured by value because the returned function is called long after this one has
// returned.
std::function<std::string()> with(std::function<void(Json&)> change)
{
    return [change] {
        Json document = minimal();
        change(document);
        return document.dump();
    };
}

TEST(ConfigBackupCodecTest, RefusesWhatItCannotTrustWithTheFirstProblem)
{
    const Preset valid = customPreset("Desk");
    const std::string validText = minimal().dump();
    // Limits are tested just outside the range, such as fan index 16, 101 presets or a threshold
    // of 51. The repair test covers the accepted side with 15, 100 and 50. The nested input has
    // 400,000 bytes, which is below the file limit, so it is the parser that has to refuse it
    // without running out of stack.
    const RefusalCase cases[] = {
        {"empty file", [] { return std::string(); }, E::invalidFormat()},
        {"truncated", [&] { return validText.substr(0, validText.size() - 3); }, E::invalidFormat()},
        {"garbage", [] { return std::string("\x7f" "ELF\x02\x01"); }, E::invalidFormat()},
        {"array", [] { return std::string("[1, 2]"); }, E::invalidFormat()},
        {"deeply nested", [] { return std::string(200000, '[') + std::string(200000, ']'); }, E::invalidFormat()},
        {"no version", [] { return std::string(R"({"modes":{},"presets":[]})"); }, E::invalidFormat()},
        {"version as text", with([](Json& d) { d["schemaVersion"] = "2"; }), E::invalidFormat()},
        {"version 3", with([](Json& d) { d["schemaVersion"] = 3; }), E::unsupportedSchemaVersion(3)},
        {"version 0", with([](Json& d) { d["schemaVersion"] = 0; }), E::unsupportedSchemaVersion(0)},
        {"no modes", with([](Json& d) { d.erase("modes"); }), E::invalidFormat()},
        {"no presets", with([](Json& d) { d.erase("presets"); }), E::invalidFormat()},
        {"unknown unit", with([](Json& d) { d["unit"] = "kelvin"; }), E::invalidFormat()},
        {"mode key 16", with([](Json& d) { d["modes"]["16"] = encoded(FanMode {}); }),
         E::invalidMode("fan index 16 out of range")},
        {"mode key -1", with([](Json& d) { d["modes"]["-1"] = encoded(FanMode {}); }),
         E::invalidMode("fan index -1 out of range")},
        {"preset mode key 16",
         with([&](Json& d) { d["presets"].push_back(encoded(customPreset("P", {{16, FanMode {}}}))); }),
         E::invalidPreset("fan index 16 out of range")},
        {"constant above 20000", with([](Json& d) { d["modes"]["0"] = encoded(FanMode(FanMode::Constant {20000.5})); }),
         E::invalidMode("constant RPM out of range")},
        {"negative constant in a preset",
         with([&](Json& d) { d["presets"].push_back(encoded(customPreset("P", {{1, FanMode::Constant {-1}}}))); }),
         E::invalidMode("constant RPM out of range")},
        {"ramp 40 to 40", with([](Json& d) { d["modes"]["0"] = encoded(FanMode(FanMode::Sensor {"cpu.max", 40, 40})); }),
         E::invalidMode("sensor ramp temperatures out of range")},
        {"ramp to 126", with([](Json& d) { d["modes"]["0"] = encoded(FanMode(FanMode::Sensor {"cpu.max", 30, 126})); }),
         E::invalidMode("sensor ramp temperatures out of range")},
        {"ramp without sensor", with([](Json& d) { d["modes"]["0"] = encoded(FanMode(FanMode::Sensor {"", 30, 60})); }),
         E::invalidMode("sensor ramp temperatures out of range")},
        {"curve of one point",
         with([](Json& d) { d["modes"]["0"] = encoded(FanMode(FanMode::Curve {"cpu.max", {CurvePoint {}}, {}})); }),
         E::invalidMode("curve needs 2–32 points")},
        {"curve of 33 points",
         with([](Json& d) {
             // One more than the 32 points allowed. The expected error is about the count,
             // although the points are mere defaults.
             d["modes"]["0"] = encoded(FanMode(FanMode::Curve {"cpu.max", std::vector<CurvePoint>(33), {}}));
         }),
         E::invalidMode("curve needs 2–32 points")},
        {"curve point too hot",
         with([](Json& d) {
             // The number of points is valid and the first point is in range, so the error has to
             // come from the 130 degrees of the second.
             d["modes"]["0"] = encoded(FanMode(FanMode::Curve {"cpu.max", {{Uuid::random(), 40, 1000}, {Uuid::random(), 130, 2000}}, {}}));
         }),
         E::invalidMode("curve point out of range")},
        {"101 presets", with([](Json& d) { d["presets"] = listOf(101, [] { return encoded(customPreset("P")); }); }),
         E::invalidPreset("too many presets (max 100)")},
        {"81-character name",
         with([](Json& d) { d["presets"].push_back(encoded(customPreset(" " + std::string(81, 'x') + " "))); }),
         E::invalidPreset("preset name is empty or too long")},
        {"blank name", with([](Json& d) { d["presets"].push_back(encoded(customPreset(" \n"))); }),
         E::invalidPreset("preset name is empty or too long")},
        {"built-in in a version-1 file",
         [] {
             return Json {{"schemaVersion", 1}, {"modes", Json::object()}, {"presets", {encoded(Preset::quiet())}}}.dump();
         },
         E::invalidPreset("only custom presets can be imported")},
        {"built-in identity",
         with([](Json& d) {
             // The preset is of the custom kind, so it passes the check on kinds. Only the id
             // shows the clash with a built-in preset.
             Preset preset = customPreset("Mine");
             preset.id = Preset::quiet().id;
             d["presets"].push_back(encoded(preset));
         }),
         E::invalidPreset("preset ID conflicts with a built-in preset")},
        {"duplicate preset", with([&](Json& d) { d["presets"] = {encoded(valid), encoded(valid)}; }),
         E::invalidPreset("duplicate preset ID")},
        {"51 alert rules", with([](Json& d) { d["alertRules"] = listOf(51, [] { return encoded(alertRule("A")); }); }),
         E::invalidRule("too many alert rules (max 50)")},
        {"invalid named alert", with([](Json& d) { d["alertRules"] = {encoded(alertRule("Loud", 1))}; }),
         E::invalidRule("Loud")},
        {"invalid unnamed alert", with([](Json& d) { d["alertRules"] = {encoded(alertRule(""))}; }),
         E::invalidRule("invalid rule parameters")},
        {"threshold 4",
         with([](Json& d) { d["powerSourceRules"] = encoded(PowerSourceRules {true, {}, {}, 4, {}}); }),
         E::invalidSettings("low battery threshold must be 5–50%")},
        {"threshold 51",
         with([](Json& d) { d["powerSourceRules"] = encoded(PowerSourceRules {true, {}, {}, 51, {}}); }),
         E::invalidSettings("low battery threshold must be 5–50%")},
        {"menu bar fan 16",
         with([](Json& d) {
             // Valid fan indexes run from 0 to 15. The repair test shows that -1 is accepted here,
             // although it is refused as a key in modes.
             MenuBarConfig config;
             config.fanIndex = 16;
             d["menuBarConfig"] = encoded(config);
         }),
         E::invalidSettings("menu bar fan index out of range")},
        {"33 app triggers", with([](Json& d) { d["appTriggers"] = listOf(33, [] { return encoded(appTrigger("A")); }); }),
         E::invalidRule("too many app triggers (max 32)")},
        {"app trigger without apps",
         with([](Json& d) {
             // A list with one blank entry counts as having no apps. The error carries the rule's
             // name, so the user can find it.
             auto rule = appTrigger("Games");
             rule.bundleIDs = {" "};
             d["appTriggers"] = {encoded(rule)};
         }),
         E::invalidRule("Games")},
        {"duplicate schedule before its own fault",
         with([](Json& d) {
             // The twin has two faults, a repeated id and an end equal to its start. The expected
             // error names the first, so ids are compared before the times of a rule are checked.
             auto rule = schedule("Night");
             auto twin = rule;
             twin.endMinute = twin.startMinute;
             d["weeklySchedules"] = {encoded(rule), encoded(twin)};
         }),
         E::invalidRule("duplicate weekly schedule ID")},
        {"schedule with equal start and end", with([](Json& d) { d["weeklySchedules"] = {encoded(schedule("Lunch", 720, 720))}; }),
         E::invalidRule("Lunch")},
        {"33 schedules", with([](Json& d) { d["weeklySchedules"] = listOf(33, [] { return encoded(schedule("S")); }); }),
         E::invalidRule("too many weekly schedules (max 32)")},
        {"33 shortcuts",
         with([](Json& d) {
             // The 33 entries share one key combination and differ in their ids, and the error
             // expected is the one for the count.
             d["globalShortcuts"] = listOf(33, [] {
                 return encoded(shortcut(0, ShortcutModifiers::control(), ShortcutAction::openWindow()));
             });
         }),
         E::invalidRule("too many global shortcuts (max 32)")},
        {"shortcut with shift alone",
         with([](Json& d) { d["globalShortcuts"] = {encoded(shortcut(0, ShortcutModifiers::shift(), ShortcutAction::openWindow()))}; }),
         E::invalidRule("invalid global shortcut (⇧A)")},
        {"shortcut the system keeps",
         with([](Json& d) { d["globalShortcuts"] = {encoded(shortcut(12, ShortcutModifiers::command(), ShortcutAction::automatic()))}; }),
         E::invalidRule("invalid global shortcut (⌘Q)")},
        {"one byte over the bound", [] { return std::string(ConfigBackupCodec::maxFileBytes + 1, ' '); }, E::fileTooLarge()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the codec directly, because several inputs are not JSON documents at all. The last
        // one is blank text one byte over the limit: it gets fileTooLarge and not invalidFormat,
        // so the size is checked before parsing.
        const auto result = ConfigBackupCodec::decodeAndValidate(c.bytes(), ansi);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error) << result.error().errorDescription();
    }
}

TEST(ConfigBackupCodecTest, RepairsWhatCanBeRepaired)
{
    CoolingProfile profile = CoolingProfile::balanced();
    // Profile values are brought into range instead of refused: 150 becomes 100 and -1 becomes 0.
    // The built-in mark is removed, since an imported profile is the user's own.
    profile.floorPercent = 150;
    profile.response = -1;
    profile.isBuiltIn = true;
    // Given as 70, 40, 55 and expected back as 40, 55, 70: import sorts the points by temperature
    // and keeps their ids.
    const CurvePoint p70 {Uuid::random(), 70, 3000}, p40 {Uuid::random(), 40, 1000}, p55 {Uuid::random(), 55, 2000};
    MenuBarConfig menuBar;
    menuBar.fanIndex = -1;
    // The repeated readout is dropped and the first occurrence keeps its place.
    menuBar.items = {MenuBarConfig::Readout::cpuTemp, MenuBarConfig::Readout::fanRPM, MenuBarConfig::Readout::cpuTemp};
    PopoverConfig popover;
    popover.sections = {PopoverConfig::Section::presets, PopoverConfig::Section::presets};

    Json document = minimal();
    document["modes"]["0"] = encoded(FanMode(FanMode::Curve {"cpu.max", {p70, p40, p55}, true}));
    document["modes"]["1"] = encoded(FanMode(FanMode::Profile {profile}));
    document["modes"]["15"] = encoded(FanMode(FanMode::Constant {20000}));
    // Together with the one added next this makes 100, the largest number accepted. The last has
    // blanks around its name, which have to be trimmed.
    document["presets"] = listOf(99, [] { return encoded(customPreset("P")); });
    document["presets"].push_back(encoded(customPreset("  Desk\n")));
    document["menuBarConfig"] = encoded(menuBar);
    document["popoverConfig"] = encoded(popover);
    document["powerSourceRules"] = encoded(PowerSourceRules {true, {}, {}, 50, {}});
    // A shortcut that applies the built-in full blast preset by id comes back as the dedicated
    // full blast action.
    document["globalShortcuts"] = {encoded(shortcut(3, ShortcutModifiers::control() | ShortcutModifiers::option(),
                                                    ShortcutAction::applyPreset(Preset::fullBlast().id)))};
    document["weeklySchedules"] = listOf(32, [] { return encoded(schedule("  Evening ")); });
    // Logging is always switched off on import and its folder cleared, so a backup cannot make the
    // program write to a path from another machine. The size is kept but raised from 0 to 1.
    document["csvLogging"] = encoded(CSVLoggingConfig {true, "/home/ann/logs", CSVLoggingConfig::Rotation::daily, 0});
    // Below the shortest chart interval, so it is raised to 0.5. The longest is 10, as the table
    // further down shows.
    document["chartRefreshInterval"] = 0.1;
    // Sensor intervals move to one of a set of values, and 7.5 becomes 5.
    document["updateInterval"] = 7.5;

    const auto result = decode(document);
    ASSERT_TRUE(result) << result.error().errorDescription();
    const auto& curve = *result->modes.at(0).as<FanMode::Curve>();
    EXPECT_EQ(curve.points, (std::vector<CurvePoint> {p40, p55, p70}));
    EXPECT_EQ(curve.systemBelow, true);
    const auto& repaired = result->modes.at(1).as<FanMode::Profile>()->profile;
    EXPECT_EQ(repaired.floorPercent, 100);
    EXPECT_EQ(repaired.response, 0);
    EXPECT_FALSE(repaired.isBuiltIn);
    EXPECT_EQ(result->presets.size(), 100u);
    EXPECT_EQ(result->presets.back().name, "Desk");
    EXPECT_EQ(result->menuBarConfig->items,
              (std::vector<MenuBarConfig::Readout> {MenuBarConfig::Readout::cpuTemp, MenuBarConfig::Readout::fanRPM}));
    EXPECT_EQ(result->popoverConfig, popover.normalized());
    EXPECT_EQ(result->globalShortcuts->front().action, ShortcutAction::fullBlast());
    EXPECT_EQ(result->weeklySchedules->front().name, "Evening");
    EXPECT_EQ(result->csvLogging, (CSVLoggingConfig {false, "", CSVLoggingConfig::Rotation::daily, 1}));
    EXPECT_EQ(result->chartRefreshInterval, 0.5);
    EXPECT_EQ(result->updateInterval, 5);
    EXPECT_EQ(result->unit, std::nullopt);

    const std::pair<double, double> chart[] = {{50, 10}, {2.5, 2.5}};
    // Unlike chart intervals, values within the range are moved too: 4 becomes 3 and 0.75 becomes
    // 0.5, while a chart interval of 2.5 stays.
    const std::pair<double, double> sensor[] = {{4, 3}, {0.75, 0.5}};
    for (const auto& [given, kept] : chart) {
        Json d = minimal();
        d["chartRefreshInterval"] = given;
        EXPECT_EQ(decode(d)->chartRefreshInterval, kept);
    }
    for (const auto& [given, kept] : sensor) {
        Json d = minimal();
        d["updateInterval"] = given;
        EXPECT_EQ(decode(d)->updateInterval, kept);
    }
    Json big = minimal();
    // The upper end of the size repair: 900 is lowered to 500, the same limit that capBytes()
    // uses.
    big["csvLogging"] = encoded(CSVLoggingConfig {false, "", CSVLoggingConfig::Rotation::single, 900});
    EXPECT_EQ(decode(big)->csvLogging->maxFileSizeMB, 500);
}

TEST(ConfigBackupCodecTest, VersionOneAndMinimalDocumentsCarryOnlyModesAndPresets)
{
    const Preset desk = customPreset("Desk");
    // The unit is valid in itself but does not belong in a version-1 file. It is ignored, neither
    // imported nor treated as an error.
    Json v1 {{"schemaVersion", 1},
             {"modes", {{"0", encoded(FanMode(FanMode::Constant {1800}))}}},
             {"presets", {encoded(desk)}},
             {"unit", "fahrenheit"}};
    FullConfigBackup expected;
    expected.schemaVersion = 1;
    expected.modes = {{0, FanMode::Constant {1800}}};
    expected.presets = {desk};
    EXPECT_EQ(decode(v1), expected) << "a version-1 file has nothing but modes and presets";

    EXPECT_EQ(decode(minimal()), FullConfigBackup {});
    Json nulls = minimal();
    // An explicit null counts as a missing key, so these two settings stay unset instead of making
    // the document invalid.
    nulls["unit"] = nullptr;
    nulls["alertRules"] = nullptr;
    EXPECT_EQ(decode(nulls), FullConfigBackup {});
}

TEST(ConfigBackupCodecTest, ExportWritesSortedKeysWithoutTheLoggingFolderAndImportsBack)
{
    // Fills the optional settings with values that import leaves alone, such as intervals of 2 and
    // 1, so a setting lost on the way shows up in the comparison at the end.
    FullConfigBackup backup;
    backup.unit = TemperatureUnit::fahrenheit;
    backup.updateInterval = 2;
    backup.chartRefreshInterval = 1;
    backup.hideDockIcon = true;
    backup.showAllSensors = false;
    backup.modes = {{0, FanMode::Constant {2100}}, {1, FanMode {}}};
    backup.presets = {customPreset("Desk")};
    backup.powerSourceRules = PowerSourceRules {true, Preset::quiet().id, {}, 20, Preset::automatic().id};
    backup.menuBarConfig = MenuBarConfig {};
    backup.alertRules = std::vector<AlertRule> {AlertRule::defaultFanFault()};
    // The enabled flag and the folder are the two values that must not survive the round trip.
    // Rotation and size must.
    backup.csvLogging = CSVLoggingConfig {true, "/home/ann/logs", CSVLoggingConfig::Rotation::perLaunch, 20};
    backup.appTriggers = std::vector<AppTriggerRule> {appTrigger("Editor")};
    backup.weeklySchedules = std::vector<WeeklyScheduleRule> {schedule("Work")};
    backup.globalShortcuts = std::vector<GlobalShortcutBinding> {
        shortcut(3, ShortcutModifiers::control() | ShortcutModifiers::option(), ShortcutAction::openWindow())};
    backup.popoverConfig = PopoverConfig {};

    const auto text = ConfigBackupCodec::encode(backup);
    ASSERT_TRUE(text);
    // The first quote in the text has to open "alertRules", which sorts before the other keys. The
    // document begins with an object, so that quote belongs to a key.
    EXPECT_EQ(text->find("\"alertRules\""), text->find('"')) << "the first key, sorted";
    EXPECT_LT(text->find("\"updateInterval\""), text->find("\"weeklySchedules\""));
    // Import would clear the folder as well, so this looks at the exported text itself to show
    // that the path is never written out.
    EXPECT_NE(text->find("\"directoryPath\": \"\""), std::string::npos);
    EXPECT_NE(text->find('\n'), std::string::npos) << "pretty-printed";

    auto expected = backup;
    expected.csvLogging->enabled = false;
    expected.csvLogging->directoryPath.clear();
    EXPECT_EQ(ConfigBackupCodec::decodeAndValidate(*text, ansi), expected);
}

TEST(ConfigBackupCodecTest, ReadsFilesUpToTheBoundAndNoFurther)
{
    TempFolder folder;
    std::string exact = minimal().dump();
    // Trailing blanks are allowed in JSON, so the file reaches the exact limit and still decodes.
    exact.resize(ConfigBackupCodec::maxFileBytes, ' ');
    const auto atBound = folder.write("exact.json", exact);
    const auto overBound = folder.write("over.json", exact + " ");
    const auto empty = folder.write("empty.json", "");

    const auto read = ConfigBackupCodec::readBoundedFile(atBound);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), ConfigBackupCodec::maxFileBytes);
    EXPECT_TRUE(ConfigBackupCodec::decodeAndValidate(*read, ansi));

    const auto over = ConfigBackupCodec::readBoundedFile(overBound);
    ASSERT_FALSE(over);
    EXPECT_EQ(ConfigBackupCodec::describe(over.error()), "Configuration file exceeds the 512 KB safety limit.");
    // An empty file is read without an error. It is decoding that refuses the empty text, as
    // invalidFormat.
    EXPECT_EQ(ConfigBackupCodec::readBoundedFile(empty), std::string());

    const auto missing = ConfigBackupCodec::readBoundedFile(folder / "missing.json");
    ASSERT_FALSE(missing);
    // The error is either a FileError or a ConfigBackupError. The alternative is asserted first
    // because std::get throws on the wrong one.
    ASSERT_TRUE(std::holds_alternative<FileError>(missing.error()));
    EXPECT_EQ(std::get<FileError>(missing.error()).status, FileStatus::notFound);
}

TEST(ConfigBackupCodecTest, ErrorTexts)
{
    // The detail is added unchanged after a fixed beginning that depends on the kind of error. The
    // refusal test compares errors, so the wording shown to the user is checked here.
    const std::pair<ConfigBackupError, const char*> cases[] = {
        {E::unsupportedSchemaVersion(3), "Unsupported configuration version (3)."},
        {E::invalidMode("x"), "Invalid fan mode in configuration: x"},
        {E::invalidPreset("x"), "Invalid preset in configuration: x"},
        {E::invalidRule("x"), "Invalid rule in configuration: x"},
        {E::invalidSettings("x"), "Invalid setting in configuration: x"},
        {E::fileTooLarge(), "Configuration file exceeds the 512 KB safety limit."},
        {E::invalidFormat(), "File is not a valid Tavelin configuration JSON."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.errorDescription(), text);
    // These ids are the ones an imported custom preset may not use. A change in the number of
    // built-in presets has to be matched here.
    EXPECT_EQ(ConfigBackupCodec::reservedBuiltInPresetIDs().size(), 6u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
