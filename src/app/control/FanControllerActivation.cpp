// The configuration half's entry points that the control half calls. Minimal for now: modes are
// set directly and no rule is evaluated.
#include "app/control/FanController.h"

namespace tavelin {

void FanController::evaluateActivation()
{
    // TODO(cfg): rule precedence and preset switching.
}

void FanController::resolveInitialModes()
{
    m_launch.controlSuspended = m_launch.requiresExplicitRestore.peek();
    if (m_launch.resolvedInitialModes)
        return;
    m_launch.resolvedInitialModes = true;
    if (!m_launch.requiresExplicitRestore.peek()) {
        m_modes.set(m_launch.savedModes);
        evaluateActivation();
        applyModes();
    } else {
        updateMenuBarText();
    }
}

void FanController::setModes(std::map<int, FanMode> modes)
{
    // TODO(cfg): persistence, manual default, rule suppression, per-fan engine resets.
    const auto previous = m_modes.peek();
    m_modes.set(modes);
    m_launch.controlSuspended = false;
    for (const auto& fan : m_live.fans) {
        const auto before = previous.find(fan.id);
        const bool wasAuto = before == previous.end() || before->second.isAuto();
        const auto after = modes.find(fan.id);
        const bool isAuto = after == modes.end() || after->second.isAuto();
        if (isAuto && !wasAuto) {
            if (fan.isForced || m_commands.attemptedForcedFans.count(fan.id))
                m_commands.needsAutoConfirmation.insert(fan.id);
            m_commands.lastSent.modify([&](auto& map) { map.erase(fan.id); });
            if (std::holds_alternative<HelperStateConnected>(m_helper.state.peek()))
                sendAutoConfirmation(fan.id);
        }
    }
    applyModes();
}

void FanController::setUpdateInterval(double seconds)
{
    m_settings.updateInterval.set(seconds, [this] { startTimer(); });
}

void FanController::setUnit(TemperatureUnit unit)
{
    m_settings.unit.set(unit, [this] {
        m_engine.profileCache.clear();
        updateMenuBarText();
    });
}

void FanController::setMenuBarConfig(MenuBarConfig config)
{
    m_settings.menuBarConfig.set(std::move(config), [this] {
        updateMenuBarText();
        updateGPUSamplingFrequency();
    });
}

void FanController::setShowAllSensors(bool on)
{
    m_settings.showAllSensors.set(on, [this] { rediscoverSensors(); });
}

void FanController::setAlertRules(std::vector<AlertRule> rules)
{
    m_settings.alertRules.set(std::move(rules), [this] { m_alertEngine.prune(m_settings.alertRules.peek()); });
}

} // namespace tavelin
