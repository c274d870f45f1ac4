#pragma once

#include "desktop/VisibilityReporter.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;
class QWindow;

namespace tavelin {

// Reports whether a widget's window is on screen, following the widget into whatever window holds
// it: shown and hidden, minimised and restored, exposed and unexposed, moved to another screen,
// the application hidden. Owned by the widget (a child object), so it goes with it; with
// `reportRemoval` on, a widget that goes away while visible reports false once. The identity
// passed to the callback is the widget's address, stable for its lifetime.
class WindowVisibilityObserver final : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(std::uintptr_t viewIdentity, bool visible)>;

    WindowVisibilityObserver(QWidget* view, MainQueue& queue, bool reportRemoval, Callback callback);
    ~WindowVisibilityObserver() override;

    // The rule the reports follow, for a widget as it is now.
    static bool isOnScreen(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();

    QWidget* m_view;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    VisibilityReporter m_reporter;
};

// Makes `view` report its window's visibility (removal included) to `callback`: how each scene
// feeds the controller's set of live displays.
void reportsWindowVisibility(QWidget* view, MainQueue& queue, WindowVisibilityObserver::Callback callback);

} // namespace tavelin
