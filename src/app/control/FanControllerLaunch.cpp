// The launch: the journal and safe mode, loading every setting, wiring the collaborators' status
// callbacks, the saved profile, the shortcut registrar, the application monitor, the steady mark
// and the one-time first restore.
#include "app/automation/AppActivityMonitor.h"
#include "app/automation/GlobalShortcutRegistrar.h"
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/shell/CSVLogger.h"
#include "app/shell/HistoryStore.h"
#include "app/shell/LaunchJournal.h"
#include "platform/Log.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/json/JsonCodec.h"

#include <chrono>

namespace tavelin {

namespace {

// A crash after this long no longer counts as a crash during start-up.
constexpr std::chrono::seconds steadyAfter {30};

// Takes the program from its stored state to its first fan modes. openLaunchJournal has to run
// before loadSettings, because in safe mode it stores a setting that loadSettings then reads.
// loadSettings comes before connectCollaboratorStatus, which passes the loaded CSV settings to the
// logger. restoreSavedProfile decides whether the user must restore explicitly, and
// resolveInitialModes acts on that decision, either applying the saved modes or leaving control
// suspended.
std::string infoText(const json::Json& info, const char* key)
{
    // A missing key and a value that is not a string both give "?", so the launch line can be
    // logged whatever the bundle information holds.
    const auto found = info.find(key);
    return found != info.end() && found->is_string() ? found->get<std::string>() : "?";
}

} // namespace

void FanController::openLaunchJournal()
{
    if (!m_runsHardware)
        return;
    const LaunchJournal journal(m_defaults, m_launchRecordFile);
    const LaunchJournal::BeginResult begun = journal.begin();
    // Safe mode switches the full sensor list off in the stored settings, not just for this run.
    if (begun.safeMode)
        storePlainSetting(m_defaults, settingsKey::showAllSensors, false);
    const json::Json& info = m_bundleInfo;
    Log::notice(LogCategory::lifecycle,
                "Launch " + infoText(info, "CFBundleShortVersionString") + " (" + infoText(info, "CFBundleVersion")
                    + ") channel " + std::string(rawValue(m_channel)) + ", previous run: "
                    + LaunchJournal::describe(begun.previous) + ", safe mode: " + (begun.safeMode ? "true" : "false"));
}

void FanController::loadSettings()
{
    registerControllerDefaults(m_defaults);
    ControllerSettings loaded = loadControllerSettings(m_defaults);
    // Straight into storage: loading neither writes back nor runs any side effect.
    m_settings.unit.set(loaded.unit);
    m_settings.updateInterval.set(loaded.updateInterval);
    m_settings.chartRefreshInterval.set(loaded.chartRefreshInterval);
    m_settings.menuBarConfig.set(std::move(loaded.menuBarConfig));
    m_settings.powerSourceRules.set(std::move(loaded.powerSourceRules));
    m_settings.appTriggers.set(std::move(loaded.appTriggers));
    m_settings.weeklySchedules.set(std::move(loaded.weeklySchedules));

    // There are three outcomes. Decoded overrides are restored, and an absent entry counts as an
    // empty set already persisted. An entry that is present but cannot be decoded takes neither
    // branch, so lastPersistedScheduleOverrides keeps the value it had.
    const StoredScheduleOverrides overrides = loadScheduleOverrides(m_defaults);
    if (overrides.decoded) {
        // Built from the schedules stored just above, so the restore can tell overrides of
        // existing rules from those whose rule is gone.
        std::set<Uuid> valid;
        for (const auto& rule : m_settings.weeklySchedules.peek())
            valid.insert(rule.id);
        m_activation.activation.restoreScheduleOverrides(*overrides.decoded, m_clock.wallNow(), valid);
        m_activation.lastPersistedScheduleOverrides = overrides.decoded;
    } else if (!overrides.present) {
        m_activation.lastPersistedScheduleOverrides = ActivationController::PersistedScheduleOverrides {};
    }

    m_settings.globalShortcuts.set(std::move(loaded.globalShortcuts));
    m_settings.popoverConfig.set(std::move(loaded.popoverConfig));
    m_settings.alertRules.set(std::move(loaded.alertRules));
    m_settings.csvLogging.set(std::move(loaded.csvLogging));
    m_settings.hideDockIcon.set(loaded.hideDockIcon);
    m_settings.showAllSensors.set(loaded.showAllSensors);
}

void FanController::connectCollaboratorStatus(bool loadsHistoryFile)
{
    // Read once by hand, because the handler below reports only later changes.
    m_status.notificationPermissionStatus.set(m_notifications->permissionStatus());
    m_status.notificationLastError.set(m_notifications->lastDeliveryError());
    m_notifications->setOnStatusChange(whileAlive([this] {
        m_status.notificationPermissionStatus.set(m_notifications->permissionStatus());
        m_status.notificationLastError.set(m_notifications->lastDeliveryError());
    }));

    // Both stores call from their own queues; the values reach the tracked state on the main queue.
    std::weak_ptr<char> alive = m_alive;
    // The queue's address is copied out so that the handlers, running on the stores' queues, need
    // not go through this. The controller is touched only inside the posted task, after the alive
    // token has been checked on the main queue.
    MainQueue* mainQueue = &m_mainQueue;
    m_csvLogger->setStatusHandler([this, alive, mainQueue](const CSVLoggerStatus& status) {
        mainQueue->post([this, alive, status] {
            if (!alive.lock())
                return;
            m_status.csvCurrentFilePath.set(status.currentFilePath);
            m_status.csvLastError.set(status.lastError);
        });
    });
    m_historyStore->setWriteErrorHandler([this, alive, mainQueue](const std::optional<std::string>& message) {
        mainQueue->post([this, alive, message] {
            if (alive.lock())
                m_status.historyLastError.set(message);
        });
    });
    if (loadsHistoryFile) {
        // The loaded history needs a redraw only if something is on screen; a display that becomes
        // visible later bumps the revision itself in setLiveDisplay.
        m_historyStore->loadAsync({}, whileAlive([this] {
            if (m_live.displays.anyVisible())
                bumpDisplayRevision();
        }));
    }
    m_csvLogger->updateConfig(m_settings.csvLogging.peek());
}

void FanController::restoreSavedProfile()
{
    SavedProfile saved = loadSavedProfile(m_defaults);
    m_launch.savedModes = std::move(saved.modes);
    m_presets.customPresets.set(std::move(saved.presets));
    // A stored preset entry wins over the saved modes, even if it yields no preset ID. The saved
    // modes become the custom default only when there is no such entry and at least one mode was
    // saved.
    if (saved.hasActivePresetText) {
        m_presets.activePresetID.set(saved.activePresetID);
        m_activation.activation.defaultPresetID = saved.activePresetID;
    } else if (!m_launch.savedModes.empty()) {
        m_activation.defaultCustomModes = m_launch.savedModes;
    }

    if (m_runsHardware)
        m_launch.journal.emplace(m_defaults, m_launchRecordFile);
    // One recorded start-up crash is not enough: 1 > 1 is false, while a count of 2 turns safe
    // mode on. Without hardware there is no journal, so safe mode stays off whatever the count.
    m_launch.safeMode.set(m_launch.journal && m_defaults.integerForKey(LaunchJournal::startupCrashesKey) > 1);
    // Safe mode demands an explicit restore for this run without writing the stored flag;
    // persistModes clears both the flag in memory and the stored one.
    m_launch.requiresExplicitRestore.set(m_defaults.boolForKey(settingsKey::requiresExplicitProfileRestore)
                                         || m_launch.safeMode.peek());
}

void FanController::setUpShortcuts(std::shared_ptr<HotKeyBackend> injected,
                                   const std::function<std::shared_ptr<HotKeyBackend>()>& makeLive)
{
    std::shared_ptr<HotKeyBackend> backend = std::move(injected);
    // An injected backend takes precedence. A live one is made only when running hardware, outside
    // the test channel, and with a factory supplied.
    if (!backend && m_runsHardware && m_channel != AppConfiguration::Channel::test && makeLive)
        backend = makeLive();
    if (backend) {
        m_shortcuts.registrar = std::make_unique<GlobalShortcutRegistrar>(
            std::move(backend), m_keyboardLayout,
            whileAlive([this](const ShortcutAction& action) { triggerShortcutAction(action); }));
    }
    // Also without registrations: the settings window draws key labels from the layout.
    if (m_keyboardLayout)
        m_keyboardLayout->setLayoutChangeHandler(whileAlive([this] {
            m_shortcuts.layoutChanges.set(m_shortcuts.layoutChanges.get() + 1);
            syncGlobalShortcuts();
        }));
    // Runs once even with no backend or layout, so the shortcut state is settled at launch and not
    // first at a layout change.
    syncGlobalShortcuts();
}

void FanController::startAppMonitor(std::shared_ptr<WorkspaceSource> workspace)
{
    // Without a workspace m_appMonitor stays null, which is why didWake checks it before use.
    if (!workspace)
        return;
    m_appMonitor = std::make_unique<AppActivityMonitor>(std::move(workspace), m_mainQueue, whileAlive([this] {
        evaluateActivation();
    }));
    // Started by the first evaluation that reads the running applications.
}

void FanController::scheduleSteadyMark()
{
    // The journal is looked up when the delay ends, not when the task is queued, so it makes no
    // difference whether restoreSavedProfile has created it yet.
    m_mainQueue.postAfter(steadyAfter, whileAlive([this] {
        if (m_launch.journal)
            m_launch.journal->markSteady();
    }));
}

void FanController::resolveInitialModes()
{
    // Set on each call, ahead of the guard, so a later call still brings the suspension in line
    // with the restore flag while the modes are resolved only once.
    m_launch.controlSuspended = m_launch.requiresExplicitRestore.peek();
    if (m_launch.resolvedInitialModes)
        return;
    m_launch.resolvedInitialModes = true;
    if (!m_launch.requiresExplicitRestore.peek()) {
        m_modes.set(m_launch.savedModes);
        if (awaitingRunningApps()) {
            // The saved modes show at once; the fans get them, or a rule's preset, once the rules
            // have read the running applications.
            m_launch.modesAwaitRunningApps = true;
            updateMenuBarText();
            return;
        }
        // The rules go first, so that applyModes works with whatever modes they leave in place.
        evaluateActivation();
        applyModes();
    } else {
        // The saved modes stay in m_launch and are not shown as current; control remains suspended
        // until something such as setModes lifts it.
        updateMenuBarText();
    }
}

} // namespace tavelin
