#include "desktop/AlignedTicker.h"

#include "desktop/WindowVisibilityObserver.h"

#include <QWidget>

#include <cmath>

namespace tavelin {

namespace {
const WallTime referenceDate = wallTimeFromReferenceSeconds(0);
}

AlignedTicker::AlignedTicker(QWidget* view, MainQueue& queue, const Clock& clock, std::function<void()> tick)
    : QObject(view)
    , m_queue(queue)
    , m_clock(clock)
    , m_tick(std::move(tick))
    , m_visibility(new WindowVisibilityObserver(view, queue, false,
                                                [this](std::uintptr_t, bool visible) { setRunning(visible); }))
{
}

AlignedTicker::~AlignedTicker()
{
    // The observer belongs to the view, which may outlive this ticker.
    delete m_visibility;
    if (m_timer)
        m_queue.cancel(*m_timer);
}

double AlignedTicker::clampedInterval(double requested)
{
    if (!std::isfinite(requested))
        return 2;
    return std::min(std::max(requested, 0.5), 10.0);
}

Seconds AlignedTicker::delayToNextTick(WallTime now, double interval)
{
    const double t = Seconds(now - referenceDate).count();
    double remainder = std::fmod(t, interval);
    if (remainder < 0)
        remainder += interval;
    double delay = interval - remainder;
    if (delay < 0.05 * interval)
        delay += interval;
    return Seconds(delay);
}

void AlignedTicker::setInterval(double seconds)
{
    const double interval = clampedInterval(seconds);
    if (interval == m_interval)
        return;
    m_interval = interval;
    if (m_running) {
        emit started();
        fire();
    }
}

void AlignedTicker::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (!running) {
        if (m_timer)
            m_queue.cancel(*m_timer);
        m_timer.reset();
        return;
    }
    emit started();
    fire();
}

void AlignedTicker::arm()
{
    if (m_timer)
        m_queue.cancel(*m_timer);
    // Rounded up: a wake-up a hair before the boundary would tick in the interval it ends.
    const auto delay = std::chrono::ceil<MainQueue::Duration>(delayToNextTick(m_clock.wallNow(), m_interval));
    m_timer = m_queue.postAfter(delay, [this] {
        m_timer.reset();
        fire();
    });
}

void AlignedTicker::fire()
{
    // Armed before the tick runs: a tick that changes the interval re-arms for itself.
    arm();
    if (m_tick)
        m_tick();
}

} // namespace tavelin
