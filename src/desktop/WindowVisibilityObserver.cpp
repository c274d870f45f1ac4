/*
 * Feeds a VisibilityReporter with the events that can change whether a widget is on screen. Event
 * filters sit on the view, its top-level widget and that widget's native window, and
 * followWindow() moves them whenever one of these is replaced. The handlers decide nothing
 * themselves: they ask the reporter to evaluate, and it calls isOnScreen() later from the queue.
 */
#include "desktop/WindowVisibilityObserver.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tavelin {

WindowVisibilityObserver::WindowVisibilityObserver(QWidget* view,
                                                   MainQueue& queue,
                                                   bool reportRemoval,
                                                   Callback callback)
    : QObject(view)
    , m_view(view)
    , m_reporter(queue, [view] { return isOnScreen(view); })
{
    // Kept as a number because the removal report can arrive while the widget is being destroyed,
    // when it may serve as a key but not be used as a widget.
    const auto identity = reinterpret_cast<std::uintptr_t>(view);
    m_reporter.setReportRemoval(reportRemoval);
    m_reporter.setOnChange([identity, callback = std::move(callback)](bool visible) { callback(identity, visible); });
    view->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { m_reporter.reportVisibility(); });
    followWindow();
}

WindowVisibilityObserver::~WindowVisibilityObserver()
{
    m_reporter.detach();
}

bool WindowVisibilityObserver::isOnScreen(const QWidget* view)
{
    const QWidget* window = view->window();
    // Null until the native window has been created, which counts as not on screen.
    const QWindow* handle = window->windowHandle();
    return view->isVisible() && !window->isMinimized() && handle != nullptr && handle->isExposed() &&
           QGuiApplication::applicationState() != Qt::ApplicationHidden;
}

void WindowVisibilityObserver::followWindow()
{
    // Every move starts from scratch, so a view never watches a window it has left.
    if (m_window && m_window != m_view)
        m_window->removeEventFilter(this);
    if (m_handle) {
        m_handle->removeEventFilter(this);
        disconnect(m_handle, nullptr, this, nullptr);
    }
    m_window = m_view->window();
    // For a top-level view the filter from the constructor already covers this widget. The removal
    // above skips it for the same reason, or the view's own events would be lost.
    if (m_window != m_view)
        m_window->installEventFilter(this);
    m_handle = m_window->windowHandle();
    if (m_handle) {
        m_handle->installEventFilter(this);
        connect(m_handle, &QWindow::screenChanged, this, [this] { m_reporter.reportVisibility(); });
    }
    m_reporter.movedToWindow();
}

bool WindowVisibilityObserver::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_view || watched == m_window)
            followWindow();
        break;
    // A view followed before its first show has a null m_handle; when the show brings a native
    // window the two differ, and following again puts the filter on it.
    case QEvent::Show:
        // The native window may only exist from the first show on.
        if (watched == m_window && m_window->windowHandle() != m_handle)
            followWindow();
        else
            m_reporter.reportVisibility();
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        m_reporter.reportVisibility();
        break;
    default:
        break;
    }
    return false;
}

void reportsWindowVisibility(QWidget* view, MainQueue& queue, WindowVisibilityObserver::Callback callback)
{
    // Not leaked: the constructor makes the view its parent, which deletes it.
    new WindowVisibilityObserver(view, queue, true, std::move(callback));
}

} // namespace tavelin
