// Configuration export and import: the backup document filled from the settings, and a validated
// document applied whole (presets, settings, repair of the rules it left behind, the imported
// manual default). After the codec has accepted a document nothing here can fail, so an import is
// complete or, refused, changes nothing.
#include "app/control/ConfigImportPlan.h"
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/shell/ConfigBackupCodec.h"

#include <algorithm>

namespace tavelin {

Expected<std::string, json::CodecError> FanController::exportedFullConfig() const
{
    FullConfigBackup backup;
    backup.unit = unit();
    backup.updateInterval = updateInterval();
    backup.chartRefreshInterval = chartRefreshInterval();
    backup.hideDockIcon = hideDockIcon();
    backup.showAllSensors = showAllSensors();
    // The user's own choice; a rule in charge now does not make its preset the user's.
    backup.modes = savedModes();
    backup.presets = customPresets();
    backup.powerSourceRules = powerSourceRules();
    backup.menuBarConfig = menuBarConfig();
    backup.alertRules = alertRules();
    backup.csvLogging = csvLogging();
    backup.appTriggers = appTriggers();
    // Written as the next launch would load them (sanitised, valid, no repeated id, at most 32),
    // and without combinations the system keeps, so an exported file always imports again.
    backup.weeklySchedules = cleanedWeeklySchedules(weeklySchedules());
    std::vector<GlobalShortcutBinding> shortcuts = cleanedGlobalShortcuts(globalShortcuts());
    std::erase_if(shortcuts, [this](const GlobalShortcutBinding& binding) {
        return GlobalShortcutBinding::reservedSystemReason(binding.keyCode, binding.modifiers, std::nullopt,
                                                           keyboardLayout())
            .has_value();
    });
    backup.globalShortcuts = std::move(shortcuts);
    backup.popoverConfig = popoverConfig();
    return ConfigBackupCodec::encode(backup);
}

Expected<int, FanController::ImportError> FanController::importConfig(std::string_view bytes, bool replaceExistingPresets)
{
    if (m_reset.resettingDefaults)
        return makeUnexpected(ImportError {AutomaticError::notConfirmed});
    auto decoded = ConfigBackupCodec::decodeAndValidate(bytes, keyboardLayout());
    if (!decoded)
        return makeUnexpected(ImportError {decoded.error()});
    const FullConfigBackup& backup = *decoded;

    std::set<Uuid> taken = ConfigBackupCodec::reservedBuiltInPresetIDs();
    if (!replaceExistingPresets)
        for (const Preset& preset : allPresets())
            taken.insert(preset.id);
    ConfigImportPlan::PresetImport imported = ConfigImportPlan::importPresets(backup.presets, std::move(taken));
    const int count = static_cast<int>(imported.presets.size());
    if (replaceExistingPresets)
        m_presets.customPresets.set(std::move(imported.presets));
    else
        m_presets.customPresets.modify([&](std::vector<Preset>& presets) {
            presets.insert(presets.end(), imported.presets.begin(), imported.presets.end());
        });
    persistPresets();

    // The rule settings below persist through their setters but evaluate nothing until the
    // imported manual default is in place.
    m_activation.suppressActivationReevaluation = true;
    applyImportedSettings(backup, imported.idMap);
    if (replaceExistingPresets)
        repairAfterReplacingPresets(backup);

    std::map<FanId, FanMode> modes = backup.modes;
    for (const Fan& fan : m_live.fans)
        modes.try_emplace(fan.id, FanMode::Auto {});

    // Reconciling puts the imported manual default on the fans at the next evaluation.
    restartRulesFromManualDefault(true);

    adoptImportedModes(std::move(modes));

    m_activation.suppressActivationReevaluation = false;
    evaluateActivation();
    return count;
}

void FanController::applyImportedSettings(const FullConfigBackup& backup, const ConfigImportPlan::IdMap& idMap)
{
    // A category the document carries replaces the current one whole, merging or not.
    if (backup.unit)
        setUnit(*backup.unit);
    if (backup.updateInterval)
        setUpdateInterval(*backup.updateInterval);
    if (backup.chartRefreshInterval)
        setChartRefreshInterval(*backup.chartRefreshInterval);
    if (backup.hideDockIcon)
        setHideDockIcon(*backup.hideDockIcon);
    if (backup.showAllSensors)
        setShowAllSensors(*backup.showAllSensors);
    if (backup.menuBarConfig)
        setMenuBarConfig(*backup.menuBarConfig);
    if (backup.alertRules)
        setAlertRules(ConfigImportPlan::withFanFaultRule(*backup.alertRules));
    if (backup.csvLogging) {
        // Whether and where this machine logs stays this machine's choice.
        CSVLoggingConfig config = csvLogging();
        config.rotation = backup.csvLogging->rotation;
        config.maxFileSizeMB = backup.csvLogging->maxFileSizeMB;
        setCSVLogging(std::move(config));
    }
    if (backup.powerSourceRules)
        setPowerSourceRules(ConfigImportPlan::remapped(*backup.powerSourceRules, idMap));
    // The rule lists pass the same filters as at launch, so what an import sets is what the next
    // launch loads.
    if (backup.appTriggers)
        setAppTriggers(cleanedAppTriggers(ConfigImportPlan::remapped(*backup.appTriggers, idMap)));
    if (backup.weeklySchedules)
        setWeeklySchedules(cleanedWeeklySchedules(ConfigImportPlan::remapped(*backup.weeklySchedules, idMap)));
    if (backup.globalShortcuts)
        setGlobalShortcuts(cleanedGlobalShortcuts(ConfigImportPlan::remapped(*backup.globalShortcuts, idMap)));
    if (backup.popoverConfig)
        setPopoverConfig(ConfigImportPlan::remapped(*backup.popoverConfig, idMap));
}

void FanController::repairAfterReplacingPresets(const FullConfigBackup& backup)
{
    std::set<Uuid> available = ConfigBackupCodec::reservedBuiltInPresetIDs();
    for (const Preset& preset : m_presets.customPresets.peek())
        available.insert(preset.id);

    // Only what the document left alone can point at a preset that is gone; each is assigned only
    // when the repair changed it.
    const auto repair = [&](bool carried, const auto& current, auto assign) {
        if (carried)
            return;
        auto fixed = ConfigImportPlan::repaired(current, available);
        if (!(fixed == current))
            (this->*assign)(std::move(fixed));
    };
    repair(backup.powerSourceRules.has_value(), m_settings.powerSourceRules.peek(), &FanController::setPowerSourceRules);
    repair(backup.appTriggers.has_value(), m_settings.appTriggers.peek(), &FanController::setAppTriggers);
    repair(backup.weeklySchedules.has_value(), m_settings.weeklySchedules.peek(), &FanController::setWeeklySchedules);
    repair(backup.globalShortcuts.has_value(), m_settings.globalShortcuts.peek(), &FanController::setGlobalShortcuts);
    repair(backup.popoverConfig.has_value(), m_settings.popoverConfig.peek(), &FanController::setPopoverConfig);
}

void FanController::adoptImportedModes(std::map<FanId, FanMode> modes)
{
    const bool forcesAny = std::any_of(modes.begin(), modes.end(), [](const auto& entry) { return !entry.second.isAuto(); });
    // Only the stored flag: a suspension in force now still waits for the user's explicit restore.
    storePlainSetting(m_defaults, settingsKey::requiresExplicitProfileRestore, false);
    if (forcesAny) {
        m_activation.defaultCustomModes = modes;
        m_activation.activation.defaultPresetID.reset();
        storeModesSetting(m_defaults, modes);
        m_defaults.set(std::nullopt, settingsKey::activePreset);
        m_launch.savedModes = std::move(modes);
        return;
    }
    const Uuid automaticID = Preset::automatic().id;
    m_activation.defaultCustomModes.reset();
    m_activation.activation.defaultPresetID = automaticID;
    m_launch.savedModes.clear();
    storeModesSetting(m_defaults, {});
    storePlainSetting(m_defaults, settingsKey::activePreset, automaticID.string());
}

} // namespace tavelin
