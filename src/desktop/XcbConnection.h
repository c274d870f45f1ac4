#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace tavelin {

// One client connection to the X server, served from the Qt event loop of the thread that made it.
// Each desktop service keeps its own, so one service's grabs, event masks and errors never reach
// another's. onEvent sees every event (replies and errors of checked requests are taken by their
// callers), always from the event loop: never inside a call that waited for a reply.
class XcbConnection : public QObject
{
    Q_OBJECT

public:
    // Connects to `displayName` (DISPLAY when absent). Check isConnected(): with no X server (no
    // display, Wayland without X) the object exists but does nothing.
    explicit XcbConnection(const std::optional<std::string>& displayName = std::nullopt, QObject* parent = nullptr);
    ~XcbConnection() override;

    bool isConnected() const { return m_connection != nullptr; }
    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    void setEventHandler(std::function<void(xcb_generic_event_t*)> handler) { m_onEvent = std::move(handler); }
    // Call after waiting for a reply: events read meanwhile sit in xcb's queue, where the socket
    // notifier cannot see them; this dispatches them on the next turn of the event loop.
    void scheduleDispatch();
    // Reads what the socket holds now and dispatches it with what was queued.
    void dispatchPendingEvents();

    // The atom of `name`, or XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name);
    void flush();

private:
    void dispatch(xcb_generic_event_t* event);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(xcb_generic_event_t*)> m_onEvent;
    bool m_dispatchScheduled = false;
};

} // namespace tavelin
