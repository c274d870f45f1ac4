#pragma once

#include <QColor>
#include <QWidget>

#include "platform/runtime/MainQueue.h"
#include "ui/common/FanSpinModel.h"

namespace tavelin {

// A fan symbol that turns at a pace following a fan's speed (FanSpinModel: a new 400-rpm band
// restarts the turn, a reading inside the band changes nothing). Every icon of the process turns
// on one shared clock of at most 30 frames a second, which runs only while some icon is on screen
// and spinning: an icon whose window is hidden, minimised or unmapped, or fans at rest, run no
// timer. The symbol comes from the symbol cache and is rotated when painted.
class SpinningFan final : public QWidget
{
    Q_OBJECT
public:
    explicit SpinningFan(int logicalSize, QWidget* parent = nullptr);
    ~SpinningFan() override;

    // Follows the icon's window on and off screen (WindowVisibilityObserver, reporting on
    // `queue`); an icon never told to stays still, off the clock. Once per icon.
    void followWindow(MainQueue& queue);

    void update(double rpm, const QColor& colour);

    const FanSpinModel& spin() const { return m_spin; }
    const QColor& colour() const { return m_colour; }
    // The angle drawn now, in degrees clockwise from rest.
    double angle() const;
    // Whether the shared clock is running (for tests and the performance check).
    static bool clockRunning();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncClock();

    int m_size;
    QColor m_colour;
    FanSpinModel m_spin;
    bool m_onScreen = false;
    // Milliseconds on the shared clock when the running band was entered.
    qint64 m_startedAt = 0;
};

} // namespace tavelin
