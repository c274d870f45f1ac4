#pragma once

#include "platform/runtime/Clock.h"
#include "platform/runtime/MainQueue.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace tavelin {

class WindowVisibilityObserver;

// The beat of every view that refreshes on time rather than on each reading (sparklines, charts):
// `tick` runs on whole multiples of the interval counted on the wall clock from 2001-01-01 UTC, so
// every view with the same interval wakes at the same instants. Each wake-up is one single-shot
// timer on the main queue, re-armed from the wall clock, never less than 5 % of an interval ahead.
// It runs only while `view`'s window is on screen, and ticks at once when the window comes on
// screen (the view starts with nothing seen). Owned by `view`.
class AlignedTicker final : public QObject
{
    Q_OBJECT
public:
    AlignedTicker(QWidget* view, MainQueue& queue, const Clock& clock, std::function<void()> tick);
    ~AlignedTicker() override;

    // Seconds; clamped to 0.5 ... 10, 2 when not finite. A running ticker starts over on the new
    // beat: it ticks at once, then on the new boundaries.
    void setInterval(double seconds);
    double interval() const { return m_interval; }
    bool isRunning() const { return m_running; }

    // The wait from `now` to the next boundary of `interval` (already clamped) that is at least 5 %
    // of an interval away.
    static Seconds delayToNextTick(WallTime now, double interval);
    static double clampedInterval(double requested);

signals:
    // Before the first tick of each run.
    void started();

private:
    void setRunning(bool running);
    void arm();
    void fire();

    MainQueue& m_queue;
    const Clock& m_clock;
    std::function<void()> m_tick;
    double m_interval = 2;
    bool m_running = false;
    std::optional<TimerId> m_timer;
    QPointer<WindowVisibilityObserver> m_visibility;
};

} // namespace tavelin
