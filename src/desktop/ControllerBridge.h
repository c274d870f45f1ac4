#pragma once

#include "app/control/FanController.h"
#include "app/control/Tracked.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace tavelin {

// The views' one way to the controller: it turns the controller's observation into Qt refreshes.
// observe() runs a render function now, recording what it reads of the controller, and runs it
// again after any of that changed: once per event-loop turn however many values changed, and only
// for renders that read something that changed. Main thread only, like the controller.
class ControllerBridge final : public QObject
{
    Q_OBJECT
public:
    explicit ControllerBridge(FanController& controller, QObject* parent = nullptr);
    ~ControllerBridge() override;

    FanController& controller() const { return m_controller; }

    // Until `owner` is destroyed. The render must only read the controller, never change it.
    void observe(QObject* owner, std::function<void()> render);

signals:
    // After each turn's re-renders; tests wait on it.
    void refreshed();

private:
    struct Observation;
    void arm(Observation& observation);
    void scheduleFlush();
    void flush();

    FanController& m_controller;
    std::vector<std::unique_ptr<Observation>> m_observations;
    bool m_flushScheduled = false;
};

} // namespace tavelin
