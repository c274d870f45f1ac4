#pragma once

#include <functional>

#include <QList>

#include "app/shell/ReadOnlyDiagnostics.h"

class QWidget;

namespace tavelin {

class FanController;

// What the read-only diagnostics recorder reads of the running application: the controller's
// counters and the state of each window, in the application's window order. Qt main thread only;
// the controller outlives it.
class ApplicationDiagnosticsSource final : public ReadOnlyDiagnosticsSource
{
public:
    using WindowList = std::function<QList<QWidget*>()>;

    ApplicationDiagnosticsSource(const FanController& controller, WindowList windows);

    json::Json readOnlyDiagnosticCounts() const override;
    bool appHidden() const override;
    std::vector<Window> windows() const override;

    // One window as the recorder writes it: its object name as the id; shown on screen only while
    // visible, not minimised and exposed by the window system.
    static Window describe(const QWidget& window);

private:
    const FanController& m_controller;
    WindowList m_windows;
};

} // namespace tavelin
