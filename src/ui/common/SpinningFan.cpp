/*
 * Draws a fan symbol rotated by the time passed since its current speed band began. update() feeds
 * a reading to the spin model and, on a restart, notes the shared clock's time; angle() turns the
 * time since then into degrees when paintEvent() asks for it. The clock's tick carries no angle:
 * it only requests repaints of the registered icons. followWindow() and update() both go through
 * syncClock(), which registers an icon while it is on screen and spinning.
 */
#include "ui/common/SpinningFan.h"

#include <cmath>

#include <QElapsedTimer>
#include <QPainter>
#include <QSet>
#include <QTimer>

#include "desktop/WindowVisibilityObserver.h"
#include "ui/style/Symbols.h"

namespace tavelin {

namespace {

// The one frame clock of every turning icon. Its timer runs only while one is registered.
class SpinClock final : public QObject
{
public:
    static SpinClock& shared()
    {
        // Never deleted, so an icon destroyed late in shutdown can still unregister.
        static SpinClock* clock = new SpinClock;
        return *clock;
    }

    qint64 now() const { return m_elapsed.elapsed(); }
    bool running() const { return m_timer.isActive(); }

    void setTurning(SpinningFan* fan, bool turning)
    {
        if (turning)
            m_fans.insert(fan);
        else
            m_fans.remove(fan);
        // The active check matters: starting a running timer would begin its interval anew.
        if (m_fans.isEmpty())
            m_timer.stop();
        else if (!m_timer.isActive())
            m_timer.start();
    }

private:
    SpinClock()
    {
        m_elapsed.start();
        // 34 ms: just under 30 frames a second, never above.
        m_timer.setInterval(34);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Qualified because SpinningFan::update(rpm, colour) hides the repaint request of
            // QWidget.
            for (SpinningFan* fan : std::as_const(m_fans))
                fan->QWidget::update();
        });
    }

    QElapsedTimer m_elapsed;
    QTimer m_timer;
    QSet<SpinningFan*> m_fans;
};

} // namespace

SpinningFan::SpinningFan(int logicalSize, QWidget* parent)
    : QWidget(parent)
    , m_size(logicalSize)
{
    setObjectName(QStringLiteral("spinningFan"));
    setFixedSize(logicalSize, logicalSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SpinningFan::~SpinningFan()
{
    // The clock holds plain pointers; an icon left registered would be called after its
    // destruction.
    SpinClock::shared().setTurning(this, false);
}

void SpinningFan::update(double rpm, const QColor& colour)
{
    const FanSpinModel::Change change = m_spin.update(rpm, colour.rgba());
    m_colour = colour;
    if (change.restarted) {
        m_startedAt = SpinClock::shared().now();
        syncClock();
    }
    if (change.restarted || change.recoloured)
        QWidget::update();
}

double SpinningFan::angle() const
{
    if (!m_spin.spinning() || !(m_spin.secondsPerTurn() > 0))
        return 0;
    // With 0.5 s per turn, 1250 ms make 2.5 turns; the fraction 0.5 gives 180 degrees.
    const double seconds = static_cast<double>(SpinClock::shared().now() - m_startedAt) / 1000;
    return std::fmod(seconds / m_spin.secondsPerTurn(), 1.0) * 360;
}

bool SpinningFan::clockRunning()
{
    return SpinClock::shared().running();
}

void SpinningFan::paintEvent(QPaintEvent*)
{
    if (!m_colour.isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap symbol = symbolPixmap(QStringLiteral("fan.fill"), m_colour, m_size, devicePixelRatioF());
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle());
    painter.drawPixmap(QPointF(-m_size / 2.0, -m_size / 2.0), symbol);
}

void SpinningFan::followWindow(MainQueue& queue)
{
    // isVisible() stays true in a window the desktop minimised or unmapped; exposure does not.
    new WindowVisibilityObserver(this, queue, false, [this](std::uintptr_t, bool onScreen) {
        m_onScreen = onScreen;
        syncClock();
    });
}

void SpinningFan::syncClock()
{
    SpinClock::shared().setTurning(this, m_onScreen && m_spin.spinning());
}

} // namespace tavelin
