#include "desktop/ControllerBridge.h"

#include <QMetaObject>

namespace tavelin {

struct ControllerBridge::Observation
{
    QPointer<QObject> owner;
    std::function<void()> render;
    ObservationToken token;
    bool dirty = false;
};

ControllerBridge::ControllerBridge(FanController& controller, MainQueue& queue, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_queue(queue)
    , m_clock(clock)
{
}

ControllerBridge::~ControllerBridge() = default;

void ControllerBridge::observe(QObject* owner, std::function<void()> render)
{
    auto observation = std::make_unique<Observation>();
    observation->owner = owner;
    observation->render = std::move(render);
    Observation* raw = observation.get();
    m_observations.push_back(std::move(observation));
    connect(owner, &QObject::destroyed, this, [this, raw] {
        std::erase_if(m_observations, [raw](const auto& entry) { return entry.get() == raw; });
    });
    arm(*raw);
}

int ControllerBridge::sectionRenders(std::string_view name) const
{
    const auto found = m_sectionRenders.find(name);
    return found != m_sectionRenders.end() ? found->second : 0;
}

void ControllerBridge::arm(Observation& observation)
{
    observation.dirty = false;
    // The controller notifies inside its setters; rendering there would run views in the middle
    // of a controller operation. Mark and render on the next turn instead.
    observation.token = observeChanges(observation.render, [this, target = &observation] {
        target->dirty = true;
        scheduleFlush();
    });
}

void ControllerBridge::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &ControllerBridge::flush, Qt::QueuedConnection);
}

void ControllerBridge::flush()
{
    m_flushScheduled = false;
    // A render may create or destroy views (and so observations): walk a snapshot of the dirty ones.
    std::vector<Observation*> dirty;
    for (const auto& entry : m_observations)
        if (entry->dirty && entry->owner)
            dirty.push_back(entry.get());
    for (Observation* observation : dirty) {
        const bool stillObserved = std::any_of(m_observations.begin(), m_observations.end(),
                                               [observation](const auto& entry) { return entry.get() == observation; });
        if (stillObserved && observation->owner)
            arm(*observation);
    }
    emit refreshed();
}

} // namespace tavelin
