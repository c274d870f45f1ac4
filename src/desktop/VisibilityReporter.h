#pragma once

#include "platform/runtime/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavelin {

// Whether one view's window is really on screen (shown, not minimised, exposed, application not
// hidden), reported to a callback on changes only. Qt-free: the window is read through `probe`
// (WindowVisibilityObserver supplies one over a QWidget; tests a fake window). Every evaluation is
// posted to the main queue, never run inside the event that caused it, and holds the reporter
// weakly, so a reporter destroyed meanwhile is skipped.
class VisibilityReporter
{
public:
    // True when the view sits in a window that is on screen; false with no window at all.
    using Probe = std::function<bool()>;
    using OnChange = std::function<void(bool visible)>;

    VisibilityReporter(MainQueue& queue, Probe probe);
    ~VisibilityReporter();
    VisibilityReporter(const VisibilityReporter&) = delete;
    VisibilityReporter& operator=(const VisibilityReporter&) = delete;

    void setOnChange(OnChange onChange) { m_onChange = std::move(onChange); }
    // With removal reporting on, a reporter taken down after reporting true reports false once.
    void setReportRemoval(bool on) { m_reportRemoval = on; }

    // The view entered, moved to or left a window: evaluate now and once more 0.3 s later, for
    // windows that settle after the move (mapping, first expose).
    void movedToWindow();
    // Something about the window changed (shown, minimised, exposed, screen, application hidden).
    void reportVisibility();
    // The view is being taken down: no further reports after this one.
    void detach();

    std::optional<bool> reported() const { return m_reported; }

    static constexpr std::chrono::milliseconds recheckDelay {300};

private:
    void evaluate();

    MainQueue& m_queue;
    Probe m_probe;
    OnChange m_onChange;
    bool m_reportRemoval = false;
    std::optional<bool> m_reported;
    std::shared_ptr<VisibilityReporter*> m_life;
};

} // namespace tavelin
