/*
 * Connects to an X server, finds the root window of the chosen screen and drains xcb's event queue
 * into one handler. Two triggers end in the same loop: the socket notifier, and a zero-delay timer
 * for events xcb read while a caller waited for a reply. A failed connection leaves the members
 * null, which the other methods check.
 */
#include "desktop/XcbConnection.h"

#include <QTimer>
#include <cstdlib>
#include <cstring>

namespace tavelin {

XcbConnection::XcbConnection(const std::optional<std::string>& displayName, QObject* parent)
    : QObject(parent)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName ? displayName->c_str() : nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        // xcb_connect() hands back an object even when it fails, and that object still has to be
        // released.
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // For a display such as ":0.1" screenNumber is 1, so the iterator advances once; rem reaches 0
    // if the server has fewer screens.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { dispatchPendingEvents(); });
}

XcbConnection::~XcbConnection()
{
    // The notifier must go before xcb_disconnect() closes the descriptor it watches.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void XcbConnection::dispatch(xcb_generic_event_t* event)
{
    if (m_onEvent)
        m_onEvent(event);
    // xcb allocates events with malloc, so the handler only borrows the pointer and must copy what
    // it keeps.
    std::free(event);
}

void XcbConnection::scheduleDispatch()
{
    if (!m_connection || m_dispatchScheduled)
        return;
    m_dispatchScheduled = true;
    QTimer::singleShot(0, this, [this] { dispatchPendingEvents(); });
}

void XcbConnection::dispatchPendingEvents()
{
    // Cleared before draining, so a handler that calls scheduleDispatch() gets a new timer.
    m_dispatchScheduled = false;
    if (!m_connection)
        return;
    while (auto* event = xcb_poll_for_event(m_connection))
        dispatch(event);
    if (xcb_connection_has_error(m_connection)) {
        // The server went away: stop watching a dead socket rather than spin on it.
        if (m_notifier)
            m_notifier->setEnabled(false);
    }
}

xcb_atom_t XcbConnection::atom(const char* name)
{
    if (!m_connection)
        return static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    auto cookie = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
    xcb_atom_t result = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void XcbConnection::flush()
{
    if (m_connection)
        xcb_flush(m_connection);
}

} // namespace tavelin
