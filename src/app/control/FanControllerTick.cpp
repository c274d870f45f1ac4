// The control tick: one poll, then a fixed sequence of steps over the reading.
#include <chrono>
#include <cmath>

#include "app/control/FanController.h"
#include "app/control/HardwarePolling.h"
#include "app/control/HelperTransport.h"
#include "app/shell/CSVLogger.h"

namespace tavelin {

double FanController::clampedInterval(double requested)
{
    if (!std::isfinite(requested))
        return 2.0;
    return std::min(std::max(requested, 0.5), 10.0);
}

void FanController::startTimer()
{
    if (!m_runsHardware)
        return;
    if (m_tick.timer)
        m_mainQueue.cancel(*m_tick.timer);
    const auto interval = std::chrono::duration_cast<MainQueue::Duration>(
        Seconds(clampedInterval(m_settings.updateInterval.peek())));
    m_tick.timer = m_mainQueue.scheduleRepeating(interval, whileAlive([this] { tick(); }));
}

HardwarePolling* FanController::poller()
{
    if (m_customPoller)
        return m_customPoller;
    if (!m_tick.defaultPoller && m_makeDefaultPoller)
        m_tick.defaultPoller = m_makeDefaultPoller();
    return m_tick.defaultPoller.get();
}

void FanController::tick()
{
    auto* source = poller();
    if (!source)
        return;
    source->poll(whileAlive([this](HardwareReading reading) { processReading(std::move(reading)); }));
}

void FanController::processReading(HardwareReading reading)
{
    // Rules may change the modes before the mode pass, and the CSV row records the modes and
    // alerts as this tick left them (the reading itself now lives in the live state).
    applyReading(std::move(reading));
    evaluateActivation();
    applyModes();
    evaluateAlerts();
    m_csvLogger->log(m_live.fans, m_live.sensors, m_live.stats, m_modes.peek(), m_alertEngine.activeRuleNames,
                     m_clock.wallNow());
    recheckLostHelper();
    pingConnectedHelper();
}

void FanController::recheckLostHelper()
{
    if (!std::holds_alternative<HelperStateNotRunning>(m_helper.state.peek()) || !m_helperTransport.isInstalled())
        return;
    const MonoTime now = m_clock.monotonicNow();
    if (const auto& last = m_helper.lastHelperRecheck.peek(); last && now - *last < std::chrono::seconds(5))
        return;
    m_helper.lastHelperRecheck.set(now);
    checkHelper();
}

void FanController::pingConnectedHelper()
{
    // A helper that died while the fans were steady would otherwise go unnoticed: nothing is sent
    // to it, and the re-check above only runs once it is known to be gone.
    if (m_helper.pingInterval <= 0 || m_helper.pingInFlight ||
        !std::holds_alternative<HelperStateConnected>(m_helper.state.peek()))
        return;
    const MonoTime now = m_clock.monotonicNow();
    if (m_helper.lastPing && now - *m_helper.lastPing < Seconds(m_helper.pingInterval))
        return;
    m_helper.lastPing = now;
    m_helper.pingInFlight = true;
    m_helperTransport.send("PING", whileAlive([this](std::optional<std::string> reply) {
        m_helper.pingInFlight = false;
        if (!reply && std::holds_alternative<HelperStateConnected>(m_helper.state.peek()))
            markHelperUnreachable();
    }));
}

} // namespace tavelin
