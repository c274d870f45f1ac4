#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/automation/ActivationController.h"
#include "app/automation/ActivationSource.h"
#include "app/automation/AlertEngine.h"
#include "app/automation/AlertRule.h"
#include "app/automation/NotificationDelivering.h"
#include "app/automation/PausedScheduleInfo.h"
#include "app/automation/GlobalShortcutBinding.h"
#include "app/automation/KeyboardLayout.h"
#include "app/automation/RunningAppInfo.h"
#include "app/automation/ShortcutAction.h"
#include "app/automation/ShortcutConflict.h"
#include "app/automation/TemporaryOverride.h"
#include "app/automation/AppTriggerRule.h"
#include "app/automation/WeeklyScheduleRule.h"
#include "app/control/FanControlState.h"
#include "app/control/FanWriteRetry.h"
#include "app/control/LiveDisplayGate.h"
#include "app/control/QuickMode.h"
#include "app/control/DesiredSpeed.h"
#include "app/control/Tracked.h"
#include "app/hardware/FanControlSupport.h"
#include "app/hardware/HardwareHealthReport.h"
#include "app/hardware/HardwareReading.h"
#include "app/hardware/History.h"
#include "app/hardware/ProcessSample.h"
#include "app/hardware/ShutdownCauseLoader.h"
#include "app/hardware/SystemSnapshot.h"
#include "app/model/DemandGovernor.h"
#include "app/model/Fan.h"
#include "app/model/HelperState.h"
#include "app/model/FanMode.h"
#include "app/model/MenuBarConfig.h"
#include "app/model/PopoverConfig.h"
#include "app/model/PowerSourceRules.h"
#include "app/model/Preset.h"
#include "app/model/AppConfiguration.h"
#include "app/model/ProfileEvaluation.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "app/shell/CSVLoggingConfig.h"
#include "app/shell/ConfigBackupError.h"
#include "app/shell/LaunchJournal.h"
#include "platform/calendar/Calendar.h"
// The whole Json type: Dependencies holds the bundle information by value.
#include "platform/json/JsonCodec.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

class CSVLogger;
struct FullConfigBackup;
class HardwarePolling;
class HelperTransport;
class HistoryStore;
class PreferencesStore;
class SleepWakeSource;
class AppActivityMonitor;
class ApplicationShell;
class GlobalShortcutRegistrar;
class HotKeyBackend;
class LoginItemService;
class WorkspaceSource;

// The one long-lived controller of the application: it runs the control tick, decides each fan's
// speed, sends the helper its commands and keeps the live readouts the views show. Main queue
// only; every reply, timer and poll result reaches it as a main-queue task, never inside the call
// that caused it. Views read tracked state (Tracked<T>, re-rendered on change) and live state
// (plain fields behind accessors that register one read of the display revision). Collaborators
// come in through Dependencies and must outlive the controller; callbacks it hands them do nothing
// once it is gone.
class FanController
{
public:
    struct Dependencies
    {
        PreferencesStore& defaults;
        HelperTransport& helper;
        MainQueue& mainQueue;
        const Clock& clock;
        Calendar calendar;
        // The poller to use; without one, makeDefaultPoller builds one on first use.
        HardwarePolling* poller = nullptr;
        std::function<std::unique_ptr<HardwarePolling>()> makeDefaultPoller {};
        ShutdownCauseLoader* shutdownCauseLoader = nullptr;
        NotificationDelivering* notifications = nullptr;
        // Without one, history is kept in memory only.
        HistoryStore* historyStore = nullptr;
        SleepWakeSource* sleepWake = nullptr;
        // Where the boot time is read (the health report).
        std::filesystem::path systemRoot = "/";
        // --- Configuration half ---
        // The build this runs as: decides the history file, the live hot keys and launch at login.
        AppConfiguration::Channel channel = AppConfiguration::Channel::development;
        // The history file, used only when the controller runs the hardware outside the test
        // channel and no history store is given (then loaded in the background).
        std::optional<std::filesystem::path> historyFile {};
        // Where the launch journal keeps its marks beside the settings, so that a full disk cannot
        // lose them; without one they are kept in the settings alone.
        std::optional<std::filesystem::path> launchRecordFile {};
        // A registrar is built over an injected backend always; over makeLiveHotKeyBackend only
        // when the controller runs the hardware outside the test channel.
        std::shared_ptr<HotKeyBackend> hotKeyBackend {};
        std::function<std::shared_ptr<HotKeyBackend>()> makeLiveHotKeyBackend {};
        // Labels and reserved letters of shortcuts; its change notice re-registers them.
        std::shared_ptr<KeyboardLayoutSource> keyboardLayout {};
        // The running applications; the application monitor exists only with hardware work.
        std::shared_ptr<WorkspaceSource> workspace {};
        LoginItemService* loginItems = nullptr;
        // The application object, once it exists (Dock icon, main window); settable later.
        ApplicationShell* shell = nullptr;
        // Version and build for the launch line ("CFBundleShortVersionString", "CFBundleVersion").
        json::Json bundleInfo = json::Json::object();
    };

    struct Options
    {
        // Live composition: timer, initial read, helper check, sleep and wake.
        bool runsHardware = false;
        // Run the first restore of the saved modes once construction is over.
        bool startsAutomatically = false;
        std::optional<HardwareReading> initialReading;
        // Seconds after wake before fan commands resume.
        double wakeGrace = 10;
        // Seconds between "PING"s to a connected helper, so a helper that died while nothing was
        // sent is noticed; 0 never pings.
        double helperPingInterval = 5;
        // The running applications are first read once a live display is on screen (at the latest
        // runningAppsDeferralLimit after construction), so that the first window is painted before
        // the process list is walked. Until then the rules that read them are not evaluated and
        // the first restore shows the saved modes without commanding them: the fans get only what
        // the rules decide with the list in hand.
        bool readsRunningAppsOnceDisplayed = false;
    };
    static constexpr std::chrono::seconds runningAppsDeferralLimit {5};

    // Tile details over a time range.
    struct IntervalStats
    {
        std::optional<double> latest;
        std::optional<double> min;
        std::optional<double> average;
        std::optional<double> max;
        bool operator==(const IntervalStats&) const = default;
    };

    // A diagnostics figure: whole numbers and fractions stay apart, as the recorder writes them.
    using DiagnosticValue = std::variant<std::int64_t, double, bool>;

    enum class AutomaticError
    {
        notConfirmed,
        helperUnavailable,
    };

    FanController(Dependencies dependencies, Options options);
    ~FanController();
    FanController(const FanController&) = delete;
    FanController& operator=(const FanController&) = delete;

    // --- Tracked state (reads register with the current observation scope) ---
    const HelperState& helperState() const { return m_helper.state.get(); }
    const std::optional<std::string>& lastError() const { return m_lastError.get(); }
    void setLastError(std::optional<std::string> text) { m_lastError.set(std::move(text)); }
    bool thermalGuardActive() const { return m_engine.thermalGuardActive.get(); }
    const std::string& menuBarText() const { return m_display.menuBarText.get(); }
    const std::vector<std::string>& menuBarItems() const { return m_display.menuBarItems.get(); }
    bool menuBarControlling() const { return m_display.menuBarControlling.get(); }
    const FanControlSupport& controlSupport() const { return m_display.controlSupport.get(); }
    const std::map<FanId, FanMode>& modes() const { return m_modes.get(); }
    bool safeMode() const { return m_launch.safeMode.get(); }
    const ShutdownCauseLoader::LoadState& shutdownCauseState() const { return m_shutdownCauseState.get(); }
    // The tracked values themselves, for subscribing.
    const TrackedBase& displayRevisionTracker() const { return m_display.displayRevision; }

    // --- Live state (each read registers the display revision) ---
    const std::vector<Fan>& liveFans() const;
    const std::vector<Sensor>& liveSensors() const;
    const SystemSnapshot& liveStats() const;
    const std::vector<ProcessSample>& liveTopProcesses() const;
    double liveEnergyWh() const;
    WallTime liveLastUpdate() const;
    WallTime startedAt() const { return m_startedAt; }

    // --- Fan speeds (desired speed, hand-off, thermal guard) ---
    // The speed the fan should run at, or none when it belongs to the system's automatic control.
    std::optional<double> desiredRPM(const Fan& fan);
    bool isSensorFaulted(const Fan& fan);
    bool thermalGuardConfirmed() const;
    std::optional<double> profileDemand(FanId fan) const;
    std::optional<std::string> profileWinningInput(FanId fan) const;
    bool isControllingAnyFan() const;
    // Where one fan stands between this application and the system's automatic control, as its
    // card reports it: handed off by its curve or profile, guarded for thermal pressure, the
    // return to automatic confirmed or still awaited. Reads register the display revision.
    struct FanHandOffStatus
    {
        bool thermalGuarded = false;
        bool handedOff = false;
        bool confirmedHandedBack = false;
        bool needsAutoConfirmation = false;
        bool operator==(const FanHandOffStatus&) const = default;
    };
    FanHandOffStatus handOffStatus(FanId fan) const;
    bool liveGPUPowerGated() const;
    // Some fan awaiting its confirmed return to automatic would be forced by these modes.
    bool blockedByPendingAutoConfirmation(const std::map<FanId, FanMode>& modes) const;
    // "AUTO" for a fan whose mode became automatic; "AUTOALL" when the Automatic preset is applied.
    void sendAutoConfirmation(FanId fan);
    void sendAutoAllConfirmation();

    // --- Helper ---
    void checkHelper();
    // Synchronously returns every fan to automatic; true only when the helper confirmed.
    bool restoreAutomatic();
    void willSleep();
    void didWake();
    void reapplyAll();
    void installHelper();
    bool isHardwareControlReady() const;

    // --- Live displays and menu bar ---
    void setLiveDisplay(std::uintptr_t identity, bool visible);
    std::string formattedMenuBarReadout(MenuBarConfig::Readout readout) const;
    std::string modeDescription(FanId fan) const;
    std::string defaultSensorID() const;

    // --- Readout queries ---
    History history(const std::string& key) const;
    // The last `limit` values of one live series, oldest first (fewer when it is shorter, none for
    // an unknown key): what a sparkline draws, without copying the whole series.
    std::vector<double> recentValues(const std::string& key, std::size_t limit) const;
    double peakValue(const std::string& key) const;
    // The lowest value one live series ever held (+infinity for an unknown key or none yet),
    // without copying the series: the sensors pane asks it of every sensor on every reading.
    double lowestValue(const std::string& key) const;
    void resetPeaks();
    void clearHistory();
    std::optional<Sensor> sensor(const std::string& sensorID) const;
    std::vector<std::vector<History::Sample>> chartSegments(const std::string& key, WallTime since, double range) const;
    IntervalStats intervalStats(const std::string& key, double range) const;
    HardwareHealthReport healthReport() const;
    [[nodiscard]] Expected<std::string, std::string> hardwareReport();
    std::map<std::string, DiagnosticValue> readOnlyDiagnosticCounts() const;
    void loadShutdownCauses();
    bool hasChassisSensors() const;

    // ===== Configuration half =====

    // The one controller of the process, built on first access by the composition root
    // (ApplicationControllerFactory), which the program's main prepares first.
    static FanController& shared();

    // --- Fan modes (FanControllerModes.cpp) ---
    // The user's or the rules' per-fan modes; `replaceAll` puts every other known fan on automatic.
    // A user's choice becomes the rules' manual default and is saved for the next launch.
    void setModes(std::map<FanId, FanMode> modes, bool userInitiated = true, bool replaceAll = false);
    std::optional<QuickMode> quickMode() const;
    void setQuickMode(QuickMode mode);

    // --- Presets (FanControllerPresets.cpp) ---
    const std::vector<Preset>& customPresets() const { return m_presets.customPresets.get(); }
    const std::optional<Uuid>& activePresetID() const { return m_presets.activePresetID.get(); }
    // The built-ins for this Mac, then the user's; built again only after either changed.
    const std::vector<Preset>& allPresets() const;
    void apply(const Preset& preset, bool userInitiated);
    bool canApply(const Preset& preset) const;
    bool canApplyCustomPreset() const;
    bool isActive(const Preset& preset) const;
    std::string activePresetName() const;
    // Changes the custom preset with `id`, or adds a new one under a fresh identifier.
    Preset savePreset(std::optional<Uuid> id, std::string name, std::map<FanId, FanMode> modes, bool reapplyIfActive);
    Preset duplicatePreset(const Preset& preset);
    // A custom preset, with every rule, shortcut and override that applies it.
    void deletePreset(const Preset& preset);

    // --- Rule activation (FanControllerActivation.cpp) ---
    void evaluateActivation();
    // The power-source rule bucket of the latest reading; none when the power state is unknown.
    std::optional<PowerSourceRules::Bucket> currentPowerBucket() const;
    void applyTemporary(const Preset& preset, TemporaryOverride::Expiry expiry);
    void cancelTemporaryOverride();
    // No id: the schedule in charge now.
    void pauseCurrentScheduleOccurrence(const std::optional<Uuid>& ruleID);
    // No id: every paused and held-back schedule.
    void resumeScheduleOccurrences(const std::optional<Uuid>& ruleID);
    void copyPowerSourceRule(bool fromAC);
    const std::optional<TemporaryOverride>& temporaryOverride() const { return m_activation.temporaryOverride.get(); }
    const ActivationSource& activationSource() const { return m_activation.activationSource.get(); }
    const std::optional<ActivationSource>& pendingActivationSource() const { return m_activation.pendingActivationSource.get(); }
    const std::vector<PausedScheduleInfo>& pausedSchedules() const { return m_activation.pausedSchedules.get(); }
    const ActivationController& activation() const { return m_activation.activation; }
    // The source under which the preset in force was applied; manualDefault when the user chose it.
    const ActivationSource& appliedActivationSource() const { return m_activation.appliedActivationSource; }
    // Makes the next evaluateActivation() apply the rules' choice even when it has not changed, as
    // after the active preset's modes were rewritten.
    void setNeedsBaselineReconciliation(bool needed) { m_activation.needsBaselineReconciliation = needed; }
    const std::optional<std::map<FanId, FanMode>>& defaultCustomModes() const { return m_activation.defaultCustomModes; }
    // The user's applications running now, sorted by name, read afresh (the application pickers'
    // list); the test list when one was set, else empty without an application monitor.
    std::vector<RunningAppInfo> userApps() const;
    // The calendar the rules run on: where "today at 18:00" is.
    const Calendar& calendar() const { return m_calendar; }
    // Tests without an application monitor: the running applications the rules see.
    void setRunningAppsForTesting(std::vector<RunningAppInfo> apps, std::optional<std::string> frontmostBundleID);

    // --- Global shortcuts (FanControllerShortcuts.cpp) ---
    void syncGlobalShortcuts();
    void triggerShortcutAction(const ShortcutAction& action);
    // The recorder sets this while it captures a combination; no hot key is registered meanwhile.
    void setShortcutsSuspended(bool suspended);
    bool shortcutsSuspended() const { return m_shortcuts.suspended; }
    // At quit: nothing registered, no errors or conflicts, not suspended.
    void unregisterGlobalShortcuts();
    const std::map<Uuid, std::string>& shortcutRegistrationErrors() const { return m_shortcuts.registrationErrors.get(); }
    const std::vector<ShortcutConflict>& shortcutConflicts() const { return m_shortcuts.conflicts.get(); }
    // How many times the keyboard layout has been switched since launch; key labels read from the
    // layout are drawn again when it moves.
    std::uint64_t keyboardLayoutChanges() const { return m_shortcuts.layoutChanges.get(); }
    void setOnRequestOpenMainWindow(std::function<void()> action) { m_onRequestOpenMainWindow = std::move(action); }
    void setApplicationShell(ApplicationShell* shell) { m_shell = shell; }

    // --- Persisted settings (FanControllerSettings.cpp): each assignment writes its key ---
    TemperatureUnit unit() const { return m_settings.unit.get(); }
    void setUnit(TemperatureUnit unit);
    double updateInterval() const { return m_settings.updateInterval.get(); }
    void setUpdateInterval(double seconds);
    double chartRefreshInterval() const { return m_settings.chartRefreshInterval.get(); }
    void setChartRefreshInterval(double seconds);
    const MenuBarConfig& menuBarConfig() const { return m_settings.menuBarConfig.get(); }
    void setMenuBarConfig(MenuBarConfig config);
    const PowerSourceRules& powerSourceRules() const { return m_settings.powerSourceRules.get(); }
    void setPowerSourceRules(PowerSourceRules rules);
    const std::vector<AppTriggerRule>& appTriggers() const { return m_settings.appTriggers.get(); }
    void setAppTriggers(std::vector<AppTriggerRule> rules);
    const std::vector<WeeklyScheduleRule>& weeklySchedules() const { return m_settings.weeklySchedules.get(); }
    void setWeeklySchedules(std::vector<WeeklyScheduleRule> rules);
    const std::vector<GlobalShortcutBinding>& globalShortcuts() const { return m_settings.globalShortcuts.get(); }
    void setGlobalShortcuts(std::vector<GlobalShortcutBinding> bindings);
    const PopoverConfig& popoverConfig() const { return m_settings.popoverConfig.get(); }
    void setPopoverConfig(PopoverConfig config);
    const std::vector<AlertRule>& alertRules() const { return m_settings.alertRules.get(); }
    void setAlertRules(std::vector<AlertRule> rules);
    const CSVLoggingConfig& csvLogging() const { return m_settings.csvLogging.get(); }
    void setCSVLogging(CSVLoggingConfig config);
    bool hideDockIcon() const { return m_settings.hideDockIcon.get(); }
    void setHideDockIcon(bool hide);
    bool showAllSensors() const { return m_settings.showAllSensors.get(); }
    void setShowAllSensors(bool show);
    // The login item itself, read anew each time; false outside the local, beta and production
    // channels, where setting it does nothing. A failure shows in lastError.
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool enabled);

    // --- Factory reset and return to automatic (FanControllerReset.cpp) ---
    // Both hand every fan back to the system and wait for the helper's "OK" before they report
    // success; the completion runs on the main queue, never inside the call.
    using AutomaticCompletion = std::function<void(Expected<void, AutomaticError>)>;
    // Back to the first-launch configuration. Fails with notConfirmed while a reset runs, and with
    // helperUnavailable (nothing changed) when fans need handing back but the helper is not there.
    void resetToFactoryDefaults(AutomaticCompletion completion);
    // Suspends control and returns every fan to automatic, so the application can relaunch; the
    // saved profile then waits for an explicit restore.
    void returnAllToAutomatic(AutomaticCompletion completion);
    bool resettingDefaults() const { return m_reset.resettingDefaults; }

    // --- Configuration export and import (FanControllerBackup.cpp) ---
    // Why an import changed nothing: a factory reset is running (notConfirmed), or the document was
    // refused (its errorDescription() is the user's message).
    using ImportError = std::variant<AutomaticError, ConfigBackupError>;
    // The whole configuration as a backup document: the modes saved for the next launch (never a
    // rule's), the custom presets and every setting; never the logging folder or logging switched
    // on. Changes nothing; fails only where the encoder does.
    [[nodiscard]] Expected<std::string, json::CodecError> exportedFullConfig() const;
    // Applies a backup file completely or not at all and returns how many presets it carried.
    // Merging keeps the custom presets (clashing imports get new ids, carried into the imported
    // rules); replacing drops them and clears what of the kept rules pointed at them. The imported
    // modes become the manual default, put on the fans by the next rule evaluation.
    [[nodiscard]] Expected<int, ImportError> importConfig(std::string_view bytes, bool replaceExistingPresets);

    // --- Launch (FanControllerLaunch.cpp) ---
    bool requiresExplicitRestore() const { return m_launch.requiresExplicitRestore.get(); }
    // The modes saved by the user's last own choice; the safe-mode notice restores them.
    const std::map<FanId, FanMode>& savedModes() const { return m_launch.savedModes; }
    bool isControlSuspended() const { return m_launch.controlSuspended; }
    // The run's launch journal; none without hardware work. The quit sequence marks the clean end.
    const LaunchJournal* journal() const { return m_launch.journal ? &*m_launch.journal : nullptr; }
    PreferencesStore& defaults() const { return m_defaults; }
    HistoryStore& historyStore() const { return *m_historyStore; }
    CSVLogger& csvLogger() const { return *m_csvLogger; }

    // --- What the collaborators report ---
    const std::optional<std::string>& csvCurrentFilePath() const { return m_status.csvCurrentFilePath.get(); }
    const std::optional<std::string>& csvLastError() const { return m_status.csvLastError.get(); }
    const std::optional<std::string>& historyLastError() const { return m_status.historyLastError.get(); }
    NotificationPermissionStatus notificationPermissionStatus() const { return m_status.notificationPermissionStatus.get(); }
    const std::optional<std::string>& notificationLastError() const { return m_status.notificationLastError.get(); }

    // The tick interval the timer runs at for a requested one: 0.5 ... 10 s, 2 s when not finite.
    static double clampedInterval(double requested);

private:
    // --- Live readings: plain fields, refreshed in bulk once per reading ---
    struct LiveState
    {
        std::vector<Fan> fans;
        std::vector<Sensor> sensors;
        SystemSnapshot stats;
        SeriesMap<History> history;
        SeriesMap<double> sessionPeaks;
        std::vector<ProcessSample> topProcesses;
        WallTime lastUpdate;
        double energyWh = 0;
        LiveDisplayGate displays;
        std::set<std::string> discoveredSensorIDs;
        std::set<std::string> presentSensorIDs; // the latest reading's
        std::map<std::string, std::vector<std::string>> aggregateInputs;
        std::set<std::string> degradedAggregates;
        bool gpuPowerGated = false;
        std::uint64_t acceptedVisibilityGeneration = 1;
    };

    // --- What the views observe of the live state ---
    struct DisplayState
    {
        Tracked<std::int64_t> displayRevision{0};
        Tracked<std::string> menuBarText;
        Tracked<std::vector<std::string>> menuBarItems;
        Tracked<bool> menuBarControlling{false};
        Tracked<FanControlSupport> controlSupport;
    };

    // --- The controller's view of the helper, sleep and wake ---
    struct HelperView
    {
        Tracked<HelperState> state{HelperStateChecking{}};
        Tracked<bool> isSleeping{false};
        // Monotonic, as the re-check below: a wall clock set back after wake must not stretch either.
        Tracked<MonoTime> controlResumesAt{MonoTime::min()};
        Tracked<std::optional<MonoTime>> lastHelperRecheck;
        double wakeGrace = 10;
        double pingInterval = 5;
        std::optional<MonoTime> lastPing;
        bool pingInFlight = false;
    };

    // --- The tick ---
    struct TickState
    {
        std::optional<TimerId> timer;
        std::unique_ptr<HardwarePolling> defaultPoller;
    };

    // --- Rule activation glue (owned by the configuration half) ---
    struct ActivationGlue
    {
        ActivationController activation;
        ActivationSource appliedActivationSource;
        bool needsBaselineReconciliation = false;
        bool suppressActivationReevaluation = false;
        // The manual default when it is hand-made modes rather than a preset.
        std::optional<std::map<FanId, FanMode>> defaultCustomModes;
        std::optional<ActivationController::PersistedScheduleOverrides> lastPersistedScheduleOverrides;
        Tracked<std::optional<TemporaryOverride>> temporaryOverride;
        Tracked<ActivationSource> activationSource;
        Tracked<std::optional<ActivationSource>> pendingActivationSource;
        Tracked<std::vector<PausedScheduleInfo>> pausedSchedules;
    };

    // --- The preset library and the preset in force ---
    struct PresetState
    {
        Tracked<std::vector<Preset>> customPresets;
        Tracked<std::optional<Uuid>> activePresetID;
        // allPresets() and whether it was built with chassis sensors; dropped when the custom
        // presets change.
        mutable std::shared_ptr<const std::vector<Preset>> all;
        mutable bool allWithChassis = false;
        ObservationToken allToken;
    };

    // --- Global shortcuts ---
    struct ShortcutState
    {
        std::unique_ptr<GlobalShortcutRegistrar> registrar;
        bool suspended = false;
        Tracked<std::map<Uuid, std::string>> registrationErrors;
        Tracked<std::vector<ShortcutConflict>> conflicts;
        // Bumped on every switch of keyboard layout: what was drawn from the old one is stale.
        Tracked<std::uint64_t> layoutChanges {0};
    };

    // --- What the CSV logger, history store and notification deliverer last reported ---
    struct CollaboratorStatus
    {
        Tracked<std::optional<std::string>> csvCurrentFilePath;
        Tracked<std::optional<std::string>> csvLastError;
        Tracked<std::optional<std::string>> historyLastError;
        Tracked<NotificationPermissionStatus> notificationPermissionStatus {NotificationPermissionStatus::unknown};
        Tracked<std::optional<std::string>> notificationLastError;
    };

    // --- Launch ---
    struct LaunchState
    {
        Tracked<bool> safeMode{false};
        Tracked<bool> requiresExplicitRestore{false};
        std::map<FanId, FanMode> savedModes;
        bool controlSuspended = true;
        bool resolvedInitialModes = false;
        // Options::readsRunningAppsOnceDisplayed, until a live display came on screen.
        bool runningAppsDeferred = false;
        // The first restore set the saved modes and left their evaluation and commands for then.
        bool modesAwaitRunningApps = false;
        std::optional<LaunchJournal> journal;
    };

    // --- Factory reset (the configuration half) ---
    struct ResetState
    {
        bool resettingDefaults = false;
        // The reset's "AUTOALL" is out; callers of returnAllToAutomatic() meanwhile share its reply.
        bool autoAllInFlight = false;
        std::vector<std::function<void(std::optional<std::string>)>> autoAllWaiters;
    };

    // --- Persisted settings the control half reads (the configuration half persists them) ---
    struct Settings
    {
        Tracked<TemperatureUnit> unit{TemperatureUnit::celsius};
        Tracked<double> updateInterval{2};
        Tracked<double> chartRefreshInterval{2};
        Tracked<MenuBarConfig> menuBarConfig;
        Tracked<std::vector<AlertRule>> alertRules;
        Tracked<CSVLoggingConfig> csvLogging;
        Tracked<bool> showAllSensors{false};
        Tracked<PowerSourceRules> powerSourceRules;
        Tracked<std::vector<AppTriggerRule>> appTriggers;
        Tracked<std::vector<WeeklyScheduleRule>> weeklySchedules;
        Tracked<std::vector<GlobalShortcutBinding>> globalShortcuts;
        Tracked<PopoverConfig> popoverConfig;
        Tracked<bool> hideDockIcon{false};
    };

    // Tick (FanControllerTick.cpp)
    void startTimer();
    void tick();
    void processReading(HardwareReading reading);
    void recheckLostHelper();
    void pingConnectedHelper();
    HardwarePolling* poller();

    // Mode pass and replies (FanControllerCommands.cpp)
    void applyModes();
    std::uint64_t beginCommand(FanId fan);
    void endCommand(FanId fan, std::uint64_t token);
    void handBack(FanId fan);
    void sendSpeed(const Fan& fan, double rpm, std::int64_t wholeRPM, bool faulted);
    // After "AUTOALL" was not confirmed at quit or sleep: each fan that may be forced, at its maximum.
    void runForcedFansAtMaximum();
    // How long quit and sleep wait for the helper's synchronous replies.
    static constexpr std::chrono::milliseconds handBackWait{5000};
    // Records a hand-back the helper could not confirm; true when that is new for the fan.
    bool noteUnconfirmedHandBack(FanId fan, const std::optional<std::string>& reply);
    struct SentSet
    {
        FanId fan = 0;
        std::uint64_t token = 0;
        bool wasFaulted = false;
        double rpm = 0;
    };
    void handleSetReply(const SentSet& sent, const std::optional<std::string>& reply);
    void handleHandBackReply(FanId fan, std::uint64_t token, const std::optional<std::string>& reply);
    void handleAutoConfirmationReply(FanId fan, std::uint64_t token, const std::optional<std::string>& reply);
    void handleAutoAllReply(const std::map<FanId, std::uint64_t>& tokens, const std::optional<std::string>& reply);
    void afterConfirmedAutomatic();
    // Ends an "AUTO"/"AUTOALL" exchange for one fan; true when its reply is still the current one.
    bool settleHandBack(FanId fan, std::uint64_t token);
    void markHelperUnreachable();
    const Fan* liveFan(FanId fan) const;
    // The fan's mode, automatic when it has none. Valid until the modes change: the mode pass asks
    // several times per fan and reading, and a copy each time copied a whole cooling profile.
    const FanMode& modeOf(FanId fan) const;

    // Desired speed (FanControllerSpeeds.cpp)
    ProfileEvaluation evaluateProfile(const CoolingProfile& profile);
    void updateCurveHandOff();
    std::map<FanId, ProfileEvaluation> updateProfiles(MonoTime at);
    void updateThermalGuard(MonoTime at, const std::map<FanId, ProfileEvaluation>& evaluations);

    // Live intake (FanControllerLive.cpp)
    // A new reading into the live state (fans, sensors, statistics, histories, menu-bar text).
    void applyReading(HardwareReading reading);
    void record(const HardwareReading& reading);
    void updateMenuBarText();
    void updateGPUSamplingFrequency();
    void rediscoverSensors();
    void bumpDisplayRevision();
    std::uint64_t currentVisibilityGeneration();

    // Alerts (FanControllerQueries.cpp)
    void evaluateAlerts();

    // Configuration half: modes and presets (FanControllerModes.cpp, FanControllerPresets.cpp)
    // Sets lastError to why this Mac's fans cannot be forced, when they cannot.
    bool refusedWithoutFanControl();
    // `modes` without the entries that hold a non-finite number, each logged.
    std::map<FanId, FanMode> acceptedModes(std::map<FanId, FanMode> modes) const;
    void takeManualBaseline(const std::optional<Uuid>& defaultPresetID);
    std::vector<PausedScheduleInfo> currentPausedSchedules() const;
    void persistModes();
    void persistPresets();
    std::set<Uuid> availablePresetIDs() const;
    std::optional<Preset> findPreset(const Uuid& id) const;
    // Activation (FanControllerActivation.cpp)
    void recordManualDefaultIfInCharge();
    void persistScheduleOverrides();
    std::vector<RunningAppInfo> currentRunningApps() const;
    // allPresets() held for a pass that may change the library on its way.
    std::shared_ptr<const std::vector<Preset>> presetList() const;
    // Follows the running applications only while a rule or an override reads them.
    void followRunningAppsWhileNeeded();
    // A rule or an override reads the running applications, and they are not read yet because the
    // launch has put no window on screen.
    bool awaitingRunningApps() const;
    void endRunningAppsDeferral();
    std::optional<std::string> currentFrontmostBundleID() const;
    // Shortcuts (FanControllerShortcuts.cpp)
    void reportShortcutRefusal(const Preset& preset);
    const KeyboardLayout& keyboardLayout() const;
    // Launch (FanControllerLaunch.cpp), in the order the constructor runs them
    void openLaunchJournal();
    void loadSettings();
    void connectCollaboratorStatus(bool loadsHistoryFile);
    void restoreSavedProfile();
    void setUpShortcuts(std::shared_ptr<HotKeyBackend> injected,
                        const std::function<std::shared_ptr<HotKeyBackend>()>& makeLive);
    void startAppMonitor(std::shared_ptr<WorkspaceSource> workspace);
    void scheduleSteadyMark();
    void resolveInitialModes();

    // Factory reset (FanControllerReset.cpp)
    bool handBackNeeded() const;
    void clearControlState();
    void finishReset(const std::vector<std::pair<FanId, std::uint64_t>>& owned, const std::optional<std::string>& reply,
                     AutomaticCompletion completion);
    void resetSettings();
    void completeAutomatic(AutomaticCompletion completion, Expected<void, AutomaticError> result);

    // Configuration import (FanControllerBackup.cpp)
    void applyImportedSettings(const FullConfigBackup& backup, const std::map<Uuid, Uuid>& idMap);
    void repairAfterReplacingPresets(const FullConfigBackup& backup);
    void adoptImportedModes(std::map<FanId, FanMode> modes);
    // The rules start over from the manual default: no override, pause, held-back occurrence or
    // pending switch (stored too); `reconcileBaseline` re-applies the manual default at the next
    // evaluation.
    void restartRulesFromManualDefault(bool reconcileBaseline);

    // Posts a task that runs only while this controller exists.
    void postIfAlive(std::function<void()> task);
    // The task, called with whatever arguments it is given, only while this controller exists.
    // Call it on the main queue: it reads m_alive.
    template <typename Task>
    auto whileAlive(Task task)
    {
        return [alive = std::weak_ptr<char>(m_alive), task = std::move(task)](auto&&... arguments) mutable {
            if (alive.lock())
                task(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    PreferencesStore& m_defaults;
    HelperTransport& m_helperTransport;
    MainQueue& m_mainQueue;
    const Clock& m_clock;
    Calendar m_calendar;
    HardwarePolling* m_customPoller;
    std::function<std::unique_ptr<HardwarePolling>()> m_makeDefaultPoller;
    ShutdownCauseLoader* m_shutdownCauseLoader;
    NotificationDelivering* m_notifications;
    SleepWakeSource* m_sleepWake;
    std::filesystem::path m_systemRoot;
    const bool m_runsHardware;
    const WallTime m_startedAt;

    std::unique_ptr<HistoryStore> m_ownHistoryStore;
    HistoryStore* m_historyStore;
    std::unique_ptr<CSVLogger> m_csvLogger;
    AlertEngine m_alertEngine;
    // What the alert engine reads, every field assigned afresh on each reading: assigning over
    // the last one reuses its storage, where a new one copied the sensors into new allocations.
    AlertEngine::Input m_alertInput;

    LiveState m_live;
    DisplayState m_display;
    // Per-fan engine and command state; m_engine and m_commands name its two halves.
    FanControlState m_control;
    FanEngineState& m_engine = m_control.engine;
    FanCommandState& m_commands = m_control.commands;
    HelperView m_helper;
    TickState m_tick;
    ActivationGlue m_activation;
    LaunchState m_launch;
    ResetState m_reset;
    Settings m_settings;
    Tracked<std::map<FanId, FanMode>> m_modes;
    // The user-facing text of the last failure anywhere in the controller; the main window shows it.
    Tracked<std::optional<std::string>> m_lastError;
    Tracked<ShutdownCauseLoader::LoadState> m_shutdownCauseState{ShutdownCauseLoader::Idle{}};

    // Configuration half
    const AppConfiguration::Channel m_channel;
    const bool m_allowsLoginRegistration;
    const json::Json m_bundleInfo;
    const std::optional<std::filesystem::path> m_launchRecordFile;
    std::unique_ptr<NotificationDelivering> m_ownNotifications;
    std::shared_ptr<KeyboardLayoutSource> m_keyboardLayout;
    LoginItemService* m_loginItems;
    ApplicationShell* m_shell;
    std::unique_ptr<AppActivityMonitor> m_appMonitor;
    std::optional<std::pair<std::vector<RunningAppInfo>, std::optional<std::string>>> m_testRunningApps;
    std::function<void()> m_onRequestOpenMainWindow;
    PresetState m_presets;
    ShortcutState m_shortcuts;
    CollaboratorStatus m_status;

    // Callbacks handed out hold this weakly and do nothing once it is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

// Case names, as the log writes them ("connected", "unsupported(reason: …)").
std::string_view helperStateName(const HelperState& state);
std::string controlSupportName(const FanControlSupport& support);

} // namespace tavelin
