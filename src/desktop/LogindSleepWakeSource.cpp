/*
 * Passes logind's sleep signal to the handlers and holds a file descriptor that delays sleep while
 * they are set. setHandlers() and each wake request the descriptor asynchronously, and the reply
 * stores it in m_inhibitor. Going to sleep runs the handler first and then closes the descriptor.
 */
#include "desktop/LogindSleepWakeSource.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tavelin {

LogindSleepWakeSource::LogindSleepWakeSource(QDBusConnection connection)
    : m_connection(std::move(connection))
{
    if (!m_connection.isConnected()) {
        m_inhibitorError = "No system bus: " + m_connection.lastError().message().toStdString();
        return;
    }
    m_subscribed = m_connection.connect(service, path, interface, QStringLiteral("PrepareForSleep"), this,
                                        SLOT(prepareForSleep(bool)));
}

LogindSleepWakeSource::~LogindSleepWakeSource()
{
    if (m_subscribed)
        m_connection.disconnect(service, path, interface, QStringLiteral("PrepareForSleep"), this,
                                SLOT(prepareForSleep(bool)));
}

void LogindSleepWakeSource::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
    if (hasHandlers())
        takeInhibitor();
    else
        releaseInhibitor(); // nobody to protect: never hold up the machine's sleep for nothing
}

void LogindSleepWakeSource::takeInhibitor()
{
    // Without the signal nothing would tell this object when to let go, so no inhibitor is taken.
    // The other two tests keep it to one descriptor, held or on its way.
    if (!m_subscribed || m_inhibitor.isValid() || m_inhibitorRequested)
        return;
    m_inhibitorRequested = true;
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
    message << QStringLiteral("sleep") << QStringLiteral("Tavelin")
            << QStringLiteral("Returning the fans to automatic control before sleep") << QStringLiteral("delay");
    // The call doesn't block the event loop. The watcher is a child of this object, so destroying
    // the object also drops the pending callback.
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // Deleted later because the watcher is still emitting the signal that runs this code.
        call->deleteLater();
        m_inhibitorRequested = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
        if (reply.isError()) {
            m_inhibitorError = reply.error().message().toStdString();
            return;
        }
        m_inhibitorError.reset();
        // Handlers cleared while the request was on its way: the descriptor closes right here.
        if (hasHandlers())
            m_inhibitor = reply.value();
    });
}

void LogindSleepWakeSource::releaseInhibitor()
{
    // Closing our descriptor is what tells logind that we are ready.
    m_inhibitor = QDBusUnixFileDescriptor();
}

void LogindSleepWakeSource::prepareForSleep(bool start)
{
    if (start) {
        if (m_handlers.willSleep)
            m_handlers.willSleep();
        releaseInhibitor();
        return;
    }
    // Handlers may have been cleared during the sleep; then no new inhibitor is requested.
    if (hasHandlers())
        takeInhibitor();
    if (m_handlers.didWake)
        m_handlers.didWake();
}

} // namespace tavelin
