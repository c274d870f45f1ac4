/*
 * Answers the diagnostics recorder from live state: nothing is cached, so each call reads the
 * controller's counters, Qt's application state or the window list again. windows() turns widgets
 * into plain values through describe(), so the result holds no widget pointers.
 */
#include "ui/app/ApplicationDiagnosticsSource.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "app/control/FanController.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

ApplicationDiagnosticsSource::ApplicationDiagnosticsSource(const FanController& controller, WindowList windows)
    : m_controller(controller)
    , m_windows(std::move(windows))
{
}

json::Json ApplicationDiagnosticsSource::readOnlyDiagnosticCounts() const
{
    json::Json counts = json::Json::object();
    // The visit stores each counter in the type its variant holds. `key` is an init-capture
    // because a C++17 lambda cannot capture a structured binding directly.
    for (const auto& [name, value] : m_controller.readOnlyDiagnosticCounts())
        std::visit([&counts, &key = name](const auto& figure) { counts[key] = figure; }, value);
    return counts;
}

bool ApplicationDiagnosticsSource::appHidden() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationHidden;
}

std::vector<ReadOnlyDiagnosticsSource::Window> ApplicationDiagnosticsSource::windows() const
{
    std::vector<Window> result;
    if (!m_windows)
        return result;
    for (const QWidget* window : m_windows()) {
        if (window)
            result.push_back(describe(*window));
    }
    return result;
}

ReadOnlyDiagnosticsSource::Window ApplicationDiagnosticsSource::describe(const QWidget& window)
{
    Window described;
    described.id = window.objectName().toStdString();
    described.miniaturized = window.isMinimized();
    described.visible = window.isVisible();
    // A window can be shown yet covered or on a hidden workspace; the window system says which.
    const QWindow* handle = window.windowHandle();
    // A widget without a native window has no handle yet and counts as not exposed.
    described.occlusionVisible =
        described.visible && !described.miniaturized && handle != nullptr && handle->isExposed();
    return described;
}

} // namespace tavelin
