// The persisted settings: every assignment stores the value, writes its key (also when the value
// did not change) and then runs the setting's side effects, before observers hear of a change.
#include "app/control/ApplicationShell.h"
#include "app/control/ControllerSettings.h"
#include "app/control/FanController.h"
#include "app/shell/CSVLogger.h"
#include "platform/json/JsonCodec.h"
#include "platform/login/LoginItemService.h"

#include <algorithm>

namespace tavelin {

void FanController::setUnit(TemperatureUnit unit)
{
    m_settings.unit.set(unit, [this] {
        storePlainSetting(m_defaults, settingsKey::unit, std::string(rawValue(m_settings.unit.peek())));
        // Evaluations made under the old unit are dropped from the prepared profiles before the
        // menu bar text is rebuilt.
        for (auto& prepared : m_engine.preparedProfiles)
            prepared.evaluation.reset();
        updateMenuBarText();
    });
}

void FanController::setUpdateInterval(double seconds)
{
    // The callback reads the stored value back with peek, and it is already the new one when
    // startTimer runs. chartSegments derives its gap limit from the same setting.
    m_settings.updateInterval.set(seconds, [this] {
        storePlainSetting(m_defaults, settingsKey::updateInterval, m_settings.updateInterval.peek());
        startTimer();
    });
}

void FanController::setChartRefreshInterval(double seconds)
{
    m_settings.chartRefreshInterval.set(seconds, [this] {
        storePlainSetting(m_defaults, settingsKey::chartRefreshInterval, m_settings.chartRefreshInterval.peek());
    });
}

void FanController::setMenuBarConfig(MenuBarConfig config)
{
    m_settings.menuBarConfig.set(std::move(config), [this] {
        const MenuBarConfig& stored = m_settings.menuBarConfig.peek();
        // The configuration is written whole as JSON, and three of its fields also go to keys of
        // their own. All four writes belong together, or the separate keys would disagree with the
        // JSON.
        storeJsonSetting(m_defaults, settingsKey::menuBarConfig, stored);
        storePlainSetting(m_defaults, settingsKey::menuBarShowsIcon, stored.showIcon);
        storePlainSetting(m_defaults, settingsKey::menuBarFanIndex, std::int64_t {stored.fanIndex});
        storePlainSetting(m_defaults, settingsKey::menuBarSensorID, stored.customSensorID);
        updateGPUSamplingFrequency();
        updateMenuBarText();
    });
}

void FanController::setPowerSourceRules(PowerSourceRules rules)
{
    m_settings.powerSourceRules.set(std::move(rules), [this] {
        storeJsonSetting(m_defaults, settingsKey::powerSourceRules, m_settings.powerSourceRules.peek());
        // The rules are saved even while re-evaluation is suppressed; only what follows is
        // skipped. Otherwise the remembered power buckets are cleared first, so the new rules are
        // judged without what was observed or suppressed under the old ones.
        if (m_activation.suppressActivationReevaluation)
            return;
        m_activation.activation.suppressedPowerBucket.reset();
        m_activation.activation.lastObservedPowerBucket.reset();
        evaluateActivation();
    });
}

void FanController::setAppTriggers(std::vector<AppTriggerRule> rules)
{
    m_settings.appTriggers.set(std::move(rules), [this] {
        storeJsonSetting(m_defaults, settingsKey::appTriggers, m_settings.appTriggers.peek());
        // During a factory reset the triggers are only stored, because the other rules may not
        // have been replaced yet.
        if (!m_activation.suppressActivationReevaluation)
            evaluateActivation();
    });
}

void FanController::setWeeklySchedules(std::vector<WeeklyScheduleRule> rules)
{
    // The old list is copied before set overwrites it, as the comparison needs both versions. The
    // callback holds the copy by reference, which relies on it running before set returns.
    const std::vector<WeeklyScheduleRule> previous = m_settings.weeklySchedules.peek();
    m_settings.weeklySchedules.set(std::move(rules), [this, &previous] {
        const auto& updated = m_settings.weeklySchedules.peek();
        storeJsonSetting(m_defaults, settingsKey::weeklySchedules, updated);
        std::set<Uuid> valid;
        for (const auto& rule : updated)
            valid.insert(rule.id);
        // Schedule state is pruned and saved before activation is evaluated, so a removed or
        // edited schedule is not judged by what was remembered about its former version. Both
        // steps also run while re-evaluation is suppressed.
        m_activation.activation.pruneScheduleState(valid, changedScheduleIDs(previous, updated));
        persistScheduleOverrides();
        if (!m_activation.suppressActivationReevaluation)
            evaluateActivation();
    });
}

void FanController::setGlobalShortcuts(std::vector<GlobalShortcutBinding> bindings)
{
    m_settings.globalShortcuts.set(std::move(bindings), [this] {
        storeJsonSetting(m_defaults, settingsKey::globalShortcuts, m_settings.globalShortcuts.peek());
        syncGlobalShortcuts();
    });
}

// A layout that is already normal is stored directly. Any other is set without a callback, so it
// is not written, and the method then calls itself with the normalized copy. This ends after one
// more call only if normalizing a normal layout changes nothing, so normalized() must keep to
// that.
void FanController::setPopoverConfig(PopoverConfig config)
{
    const PopoverConfig normal = config.normalized();
    if (!(normal == config)) {
        // Only normal layouts are ever stored: the repaired value goes through the setter instead.
        m_settings.popoverConfig.set(std::move(config));
        setPopoverConfig(normal);
        return;
    }
    m_settings.popoverConfig.set(std::move(config), [this] {
        storeJsonSetting(m_defaults, settingsKey::popoverConfig, m_settings.popoverConfig.peek());
    });
}

void FanController::setAlertRules(std::vector<AlertRule> rules)
{
    m_settings.alertRules.set(std::move(rules), [this] {
        const auto& stored = m_settings.alertRules.peek();
        storeJsonSetting(m_defaults, settingsKey::alertRules, stored);
        // The engine is pruned against the stored list, since the argument has been moved from by
        // then.
        m_alertEngine.prune(stored);
        if (std::any_of(stored.begin(), stored.end(), [](const AlertRule& rule) { return rule.enabled; }))
            m_notifications->requestAuthorizationIfNeeded();
    });
}

void FanController::setCSVLogging(CSVLoggingConfig config)
{
    m_settings.csvLogging.set(std::move(config), [this] {
        storeJsonSetting(m_defaults, settingsKey::csvLogging, m_settings.csvLogging.peek());
        m_csvLogger->updateConfig(m_settings.csvLogging.peek());
    });
}

void FanController::setHideDockIcon(bool hide)
{
    m_settings.hideDockIcon.set(hide, [this] {
        storePlainSetting(m_defaults, settingsKey::hideDockIcon, m_settings.hideDockIcon.peek());
        // The shell is optional: without one the choice is still saved, but nothing is applied to
        // the Dock.
        if (m_shell)
            m_shell->setHidesDockIcon(m_settings.hideDockIcon.peek());
    });
}

void FanController::setShowAllSensors(bool show)
{
    m_settings.showAllSensors.set(show, [this] {
        storePlainSetting(m_defaults, settingsKey::showAllSensors, m_settings.showAllSensors.peek());
        // Discovery runs after the new value is in place, so it can pick its sensors by the new
        // choice.
        rediscoverSensors();
    });
}

// This is not kept as a setting: the login service is asked on each call, so its answer is the one
// that counts. Where registration is not allowed or there is no service, the answer is false.
bool FanController::launchAtLogin() const
{
    if (!m_allowsLoginRegistration || !m_loginItems)
        return false;
    return m_loginItems->isEnabled();
}

void FanController::setLaunchAtLogin(bool enabled)
{
    if (!m_allowsLoginRegistration || !m_loginItems)
        return;
    // A refusal by the service is reported through the last error and nothing is stored, so
    // launchAtLogin goes on showing the service's own state.
    if (auto result = m_loginItems->setEnabled(enabled); !result)
        setLastError("Launch at login: " + result.error());
}

} // namespace tavelin
