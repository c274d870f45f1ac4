/*
 * Writes a settings backup as JSON and reads one back under strict limits. Reading checks the
 * size, decodes by schema version, validates modes, presets and rules in that order, and finally
 * repairs plain settings; the first problem ends it with an error and no partial backup.
 * Validation also rewrites data, for example by trimming names and sorting curve points, so
 * callers must use the returned backup rather than the raw document. The CSV logging switch and
 * folder are dropped both when writing and when reading.
 */
#include "app/shell/ConfigBackupCodec.h"

#include "app/automation/UserText.h"
#include "app/model/RefreshInterval.h"
#include "platform/files/FileIO.h"
#include "platform/json/JsonCodec.h"

#include <algorithm>
#include <cmath>

namespace tavelin::ConfigBackupCodec {

namespace {

// Inclusive, so indexes 0 to 15 are accepted.
constexpr int maxFanIndex = 15;
// The preset and alert rule errors spell out "max 100" and "max 50" as literal text, so a change
// to maxPresets or maxAlertRules must be made there too.
constexpr std::size_t maxPresets = 100;
constexpr std::size_t maxPresetNameLength = 80;
constexpr std::size_t maxAlertRules = 50;
// Shared by app triggers, weekly schedules and global shortcuts, each list counted on its own.
constexpr std::size_t maxRuleListLength = 32;
constexpr double maxRPM = 20000;
constexpr double maxTemperature = 125;

using Result = Expected<FullConfigBackup, ConfigBackupError>;

// Both ends are allowed; NaN and the infinities fail whatever the bounds are.
bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

std::string fanIndexOutOfRange(FanId index)
{
    return "fan index " + std::to_string(index) + " out of range";
}

// Returns the mode to store, which may differ from the one passed in: constant and sensor modes
// come back unchanged, curves sorted, profiles repaired. The caller must keep the result.
Expected<FanMode, ConfigBackupError> validateMode(const FanMode& mode)
{
    if (const auto* constant = mode.as<FanMode::Constant>()) {
        if (!within(constant->rpm, 0, maxRPM))
            return makeUnexpected(ConfigBackupError::invalidMode("constant RPM out of range"));
        return mode;
    }
    if (const auto* sensor = mode.as<FanMode::Sensor>()) {
        // The start must lie strictly below the maximum, so a ramp from 60 to 60, which has no
        // width, is refused.
        if (sensor->sensorID.empty() || !within(sensor->startTemp, 0, maxTemperature)
            || !within(sensor->maxTemp, 0, maxTemperature) || !(sensor->startTemp < sensor->maxTemp))
            return makeUnexpected(ConfigBackupError::invalidMode("sensor ramp temperatures out of range"));
        return mode;
    }
    if (const auto* curve = mode.as<FanMode::Curve>()) {
        if (curve->sensorID.empty() || curve->points.size() < 2 || curve->points.size() > 32)
            return makeUnexpected(ConfigBackupError::invalidMode("curve needs 2–32 points"));
        for (const auto& point : curve->points)
            if (!within(point.temp, 0, maxTemperature) || !within(point.rpm, 0, maxRPM))
                return makeUnexpected(ConfigBackupError::invalidMode("curve point out of range"));
        // Points may be listed in any order in the file; they are stored by rising temperature, so
        // 70, 40, 55 becomes 40, 55, 70. Points of equal temperature keep their order from the
        // file.
        FanMode::Curve sorted = *curve;
        std::stable_sort(sorted.points.begin(), sorted.points.end(),
                         [](const CurvePoint& a, const CurvePoint& b) { return a.temp < b.temp; });
        return FanMode(std::move(sorted));
    }
    if (const auto* profileMode = mode.as<FanMode::Profile>()) {
        // Profile numbers are repaired rather than refused: a floor of 130 becomes 100, and a
        // response that is not finite becomes 0.2. This has to precede validationError(), which
        // judges the repaired copy.
        CoolingProfile profile = profileMode->profile;
        for (auto& curve : profile.curves)
            curve = curve.sanitized();
        profile.floorPercent = std::isfinite(profile.floorPercent) ? std::clamp(profile.floorPercent, 0.0, 100.0) : 0.0;
        profile.response = std::isfinite(profile.response) ? std::clamp(profile.response, 0.0, 1.0) : 0.2;
        // An imported profile is never marked as built in, whatever the file says.
        profile.isBuiltIn = false;
        if (auto problem = profile.validationError())
            return makeUnexpected(ConfigBackupError::invalidMode(*problem));
        return FanMode(FanMode::Profile {std::move(profile)});
    }
    // Any other kind of mode passes through without a check.
    return mode;
}

// Fan indexes first, then each mode; `indexError` makes the error of a bad index.
Expected<std::map<FanId, FanMode>, ConfigBackupError> validateModes(const std::map<FanId, FanMode>& modes,
                                                                  ConfigBackupError (*indexError)(std::string))
{
    std::map<FanId, FanMode> result;
    for (const auto& [index, mode] : modes) {
        if (index < 0 || index > maxFanIndex)
            return makeUnexpected(indexError(fanIndexOutOfRange(index)));
        auto valid = validateMode(mode);
        // The mode's own error is passed on as it is; indexError shapes only index problems.
        // Inside a preset, a bad index is therefore an invalid preset, but a bad speed is still an
        // invalid mode.
        if (!valid)
            return makeUnexpected(valid.error());
        result.emplace(index, std::move(*valid));
    }
    return result;
}

// Edits the presets in place, so after an error the earlier ones are already changed.
// decodeAndValidate works on its own backup and drops it in that case.
Expected<void, ConfigBackupError> validatePresets(std::vector<Preset>& presets)
{
    if (presets.size() > maxPresets)
        return makeUnexpected(ConfigBackupError::invalidPreset("too many presets (max 100)"));
    std::set<Uuid> seen;
    for (auto& preset : presets) {
        // The limits apply to the trimmed name, which is also the one stored, and length is
        // counted in characters, not bytes.
        const std::string name = trimmedText(preset.name);
        if (name.empty() || characterCount(name) > maxPresetNameLength)
            return makeUnexpected(ConfigBackupError::invalidPreset("preset name is empty or too long"));
        if (preset.kind != Preset::Kind::custom)
            return makeUnexpected(ConfigBackupError::invalidPreset("only custom presets can be imported"));
        if (reservedBuiltInPresetIDs().count(preset.id))
            return makeUnexpected(ConfigBackupError::invalidPreset("preset ID conflicts with a built-in preset"));
        // insert() reports false for an id already seen, which makes the second holder of an id
        // the one that fails.
        if (!seen.insert(preset.id).second)
            return makeUnexpected(ConfigBackupError::invalidPreset("duplicate preset ID"));
        preset.name = name;
        auto modes = validateModes(preset.modes, &ConfigBackupError::invalidPreset);
        if (!modes)
            return makeUnexpected(modes.error());
        preset.modes = std::move(*modes);
    }
    return {};
}

std::string tooMany(const char* what)
{
    return std::string("too many ") + what + " (max " + std::to_string(maxRuleListLength) + ")";
}

// Each section is optional: an absent one is skipped and stays absent. Errors quote the rule's
// name, or a fixed text when it has none.
Expected<void, ConfigBackupError> validateRules(FullConfigBackup& backup, const KeyboardLayout& layout)
{
    if (backup.alertRules) {
        if (backup.alertRules->size() > maxAlertRules)
            return makeUnexpected(ConfigBackupError::invalidRule("too many alert rules (max 50)"));
        std::set<Uuid> seen;
        for (const auto& rule : *backup.alertRules) {
            if (!seen.insert(rule.id).second)
                return makeUnexpected(ConfigBackupError::invalidRule("duplicate alert rule ID"));
            if (!rule.isValid())
                return makeUnexpected(
                    ConfigBackupError::invalidRule(rule.name.empty() ? "invalid rule parameters" : rule.name));
        }
    }

    if (backup.powerSourceRules && backup.powerSourceRules->lowBatteryThreshold) {
        // Both ends, 5 and 50, are valid; a missing threshold is accepted without a check.
        const std::int64_t threshold = *backup.powerSourceRules->lowBatteryThreshold;
        if (threshold < 5 || threshold > 50)
            return makeUnexpected(ConfigBackupError::invalidSettings("low battery threshold must be 5–50%"));
    }

    if (backup.menuBarConfig) {
        auto& config = *backup.menuBarConfig;
        // -1 is accepted here in addition to the fan range, unlike in the mode maps.
        if (config.fanIndex < -1 || config.fanIndex > maxFanIndex)
            return makeUnexpected(ConfigBackupError::invalidSettings("menu bar fan index out of range"));
        // Repeated readouts are dropped instead of refused; the first of each stays in place, so
        // A, B, A becomes A, B.
        std::vector<MenuBarConfig::Readout> unique;
        for (const auto item : config.items)
            if (std::find(unique.begin(), unique.end(), item) == unique.end())
                unique.push_back(item);
        config.items = std::move(unique);
    }

    if (backup.appTriggers) {
        if (backup.appTriggers->size() > maxRuleListLength)
            return makeUnexpected(ConfigBackupError::invalidRule(tooMany("app triggers")));
        std::set<Uuid> seen;
        for (auto& rule : *backup.appTriggers) {
            if (!seen.insert(rule.id).second)
                return makeUnexpected(ConfigBackupError::invalidRule("duplicate app trigger ID"));
            // Validity is judged after sanitizing, so a trigger that sanitizing puts right is
            // accepted. The error still quotes the name from the file.
            AppTriggerRule sanitized = rule.sanitized();
            if (!sanitized.isValid())
                return makeUnexpected(
                    ConfigBackupError::invalidRule(rule.name.empty() ? "invalid app trigger" : rule.name));
            rule = std::move(sanitized);
        }
    }

    if (backup.weeklySchedules) {
        if (backup.weeklySchedules->size() > maxRuleListLength)
            return makeUnexpected(ConfigBackupError::invalidRule(tooMany("weekly schedules")));
        std::set<Uuid> seen;
        for (auto& rule : *backup.weeklySchedules) {
            if (!seen.insert(rule.id).second)
                return makeUnexpected(ConfigBackupError::invalidRule("duplicate weekly schedule ID"));
            // The order is the reverse of that for app triggers: a schedule must be valid as read,
            // and sanitizing afterwards cannot rescue it.
            if (!rule.isValid())
                return makeUnexpected(
                    ConfigBackupError::invalidRule(rule.name.empty() ? "invalid weekly schedule" : rule.name));
            rule = rule.sanitized();
        }
    }

    if (backup.globalShortcuts) {
        if (backup.globalShortcuts->size() > maxRuleListLength)
            return makeUnexpected(ConfigBackupError::invalidRule(tooMany("global shortcuts")));
        std::set<Uuid> seen;
        for (auto& binding : *backup.globalShortcuts) {
            if (!seen.insert(binding.id).second)
                return makeUnexpected(ConfigBackupError::invalidRule("duplicate global shortcut ID"));
            // Made canonical first, so that the structure check sees the action in the form that
            // is stored.
            binding.action = binding.action.canonicalized();
            // The keyboard layout takes part in the reserved-key check as well as in the text of
            // the message, so the result belongs to the layout passed in.
            if (!binding.hasValidStructure()
                || GlobalShortcutBinding::reservedSystemReason(binding.keyCode, binding.modifiers, std::nullopt, layout))
                return makeUnexpected(ConfigBackupError::invalidRule(
                    "invalid global shortcut ("
                    + GlobalShortcutBinding::displayString(binding.keyCode, binding.modifiers, layout) + ")"));
        }
    }
    return {};
}

// Nothing here can fail: values that are out of range are adjusted, and absent sections stay
// absent.
void repairSettings(FullConfigBackup& backup)
{
    if (backup.popoverConfig)
        backup.popoverConfig = backup.popoverConfig->normalized();
    if (backup.updateInterval)
        backup.updateInterval = RefreshInterval::sensorOption(*backup.updateInterval);
    if (backup.chartRefreshInterval) {
        const double interval = *backup.chartRefreshInterval;
        // 30 becomes 10 and 0.1 becomes 0.5, while NaN or infinity gives 2. The finite test is
        // needed because clamp would let NaN through.
        backup.chartRefreshInterval = std::isfinite(interval) ? std::clamp(interval, 0.5, 10.0) : 2.0;
    }
    if (backup.csvLogging) {
        // Importing a backup never switches logging on or brings in a folder, even if the file
        // names one. The size limit is stored clamped, so 900 becomes 500.
        backup.csvLogging->enabled = false;
        backup.csvLogging->directoryPath.clear();
        backup.csvLogging->maxFileSizeMB = backup.csvLogging->clampedFileSizeMB();
    }
}

// The version is read before anything else because it decides how the rest of the document is
// decoded.
Result decodeDocument(std::string_view bytes)
{
    auto parsed = json::parse(bytes);
    if (!parsed || !parsed->is_object())
        return makeUnexpected(ConfigBackupError::invalidFormat());
    std::int64_t version = 0;
    try {
        version = json::required<std::int64_t>(*parsed, "schemaVersion");
    } catch (const std::exception&) {
        // A missing version or one of the wrong type arrives as an exception and becomes an
        // ordinary format error, so it does not escape to the caller.
        return makeUnexpected(ConfigBackupError::invalidFormat());
    }

    if (version == FullConfigBackup::currentSchemaVersion) {
        auto decoded = json::decodeJson<FullConfigBackup>(*parsed);
        if (!decoded)
            return makeUnexpected(ConfigBackupError::invalidFormat());
        return std::move(*decoded);
    }
    if (version == 1) {
        // The older profile export: just the saved modes and the user's presets.
        try {
            // Only modes and presets are filled in; the other sections stay as a
            // default-constructed backup has them. The version remains 1 in the result, since no
            // later step changes it.
            FullConfigBackup backup;
            backup.schemaVersion = 1;
            const auto modes = parsed->find("modes");
            if (modes == parsed->end())
                return makeUnexpected(ConfigBackupError::invalidFormat());
            backup.modes = json::decodeIndexMap<FanMode>(*modes);
            backup.presets = json::required<std::vector<Preset>>(*parsed, "presets");
            return backup;
        } catch (const std::exception&) {
            return makeUnexpected(ConfigBackupError::invalidFormat());
        }
    }
    // A well-formed document with another version gets its own error carrying the number, which
    // tells it apart from a damaged file.
    return makeUnexpected(ConfigBackupError::unsupportedSchemaVersion(version));
}

} // namespace

std::string describe(const ReadError& error)
{
    if (const auto* file = std::get_if<FileError>(&error))
        return file->message;
    // Relies on ReadError holding one of these two types; with a third, std::get would throw.
    return std::get<ConfigBackupError>(error).errorDescription();
}

Expected<std::string, json::CodecError> encode(const FullConfigBackup& backup)
{
    // Works on a copy, so the caller's settings keep their logging switch and folder.
    FullConfigBackup copy = backup;
    if (copy.csvLogging) {
        copy.csvLogging->enabled = false;
        copy.csvLogging->directoryPath.clear();
    }
    return json::encode(copy, 2);
}

Expected<std::string, ReadError> readBoundedFile(const std::filesystem::path& path)
{
    auto bytes = readFileBounded(path, maxFileBytes);
    if (bytes)
        return std::move(*bytes);
    // An oversized file gives the same error as decodeAndValidate would; other read failures keep
    // their file error and its message.
    if (bytes.error().status == FileStatus::tooLarge)
        return makeUnexpected(ReadError(ConfigBackupError::fileTooLarge()));
    return makeUnexpected(ReadError(bytes.error()));
}

Expected<FullConfigBackup, ConfigBackupError> decodeAndValidate(std::string_view bytes, const KeyboardLayout& layout)
{
    // Checked here too, so bytes that did not come through readBoundedFile meet the same limit.
    // Exactly maxFileBytes is still accepted.
    if (bytes.size() > maxFileBytes)
        return makeUnexpected(ConfigBackupError::fileTooLarge());
    auto decoded = decodeDocument(bytes);
    if (!decoded)
        return decoded;
    FullConfigBackup backup = std::move(*decoded);

    auto modes = validateModes(backup.modes, &ConfigBackupError::invalidMode);
    if (!modes)
        return makeUnexpected(modes.error());
    backup.modes = std::move(*modes);
    if (auto presets = validatePresets(backup.presets); !presets)
        return makeUnexpected(presets.error());
    if (auto rules = validateRules(backup, layout); !rules)
        return makeUnexpected(rules.error());
    repairSettings(backup);
    return backup;
}

const std::set<Uuid>& reservedBuiltInPresetIDs()
{
    // Built once, on first use, so each preset must have the same id every time it is made. A new
    // built-in preset has to be added here before imports with its id are refused.
    static const std::set<Uuid> ids {Preset::automatic().id, Preset::fullBlast().id,   Preset::quiet().id,
                                     Preset::balanced().id,  Preset::coolChassis().id, Preset::performance().id};
    return ids;
}

} // namespace tavelin::ConfigBackupCodec
