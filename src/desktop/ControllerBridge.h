#pragma once

#include "app/control/FanController.h"
#include "app/control/Tracked.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // `queue` and `clock` are the controller's: views that refresh on time run their beat on them.
    ControllerBridge(FanController& controller, MainQueue& queue, const Clock& clock, QObject* parent = nullptr);
    ~ControllerBridge() override;

    FanController& controller() const { return m_controller; }
    MainQueue& queue() const { return m_queue; }
    const Clock& clock() const { return m_clock; }

    // Until `owner` is destroyed. The render must only read the controller, never change it.
    void observe(QObject* owner, std::function<void()> render);

    // One section of a view: `read` gathers the section's input from the controller (recording
    // what it reads), and `render` draws it, only when it differs from the input last drawn by the
    // input's own ==, and the first time. A reading that leaves a section's input as it was costs
    // that section one read and one comparison. `render` reads nothing of the controller: it runs
    // untracked. `name` counts the section's renders (sectionRenders()).
    template <class Input>
    void observeSection(QObject* owner,
                        std::string name,
                        std::function<Input()> read,
                        std::function<void(const Input&)> render)
    {
        auto last = std::make_shared<std::optional<Input>>();
        observe(owner, [this, name = std::move(name), read = std::move(read), render = std::move(render), last] {
            Input input = read();
            if (*last && **last == input)
                return;
            *last = std::move(input);
            UntrackedScope untracked;
            ++m_sectionRenders[name];
            render(**last);
        });
    }

    // How often the section called `name` has been drawn, for every section of that name.
    int sectionRenders(std::string_view name) const;

signals:
    // After each turn's re-renders; tests wait on it.
    void refreshed();

private:
    struct Observation;
    void arm(Observation& observation);
    void scheduleFlush();
    void flush();

    FanController& m_controller;
    MainQueue& m_queue;
    const Clock& m_clock;
    std::vector<std::unique_ptr<Observation>> m_observations;
    bool m_flushScheduled = false;
    std::map<std::string, int, std::less<>> m_sectionRenders;
};

} // namespace tavelin
