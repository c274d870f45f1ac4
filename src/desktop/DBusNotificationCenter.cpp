/*
 * Turns permission requests and alerts into asynchronous D-Bus calls and hands each outcome to the
 * caller's completion. The permission reply also tells whether the server reads markup, and the
 * flag stored from it decides how later alerts write their body, so that reply has to arrive
 * before an alert is added for the choice to hold. Each call's watcher is a child of this object:
 * destroying the object drops the pending watchers, and their completions then never run.
 */
#include "desktop/DBusNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tavelin {

namespace {

// Falls back from the message to the error's name, then to a fixed sentence, so the text is never
// empty: an error with no message but the name org.freedesktop.DBus.Error.NoReply gives that name.
std::string errorText(const QDBusError& error)
{
    const QString message = error.message().isEmpty() ? error.name() : error.message();
    return message.isEmpty() ? std::string("The notification server did not answer.") : message.toStdString();
}

} // namespace

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection connection,
                                               QString applicationName,
                                               QString desktopEntry)
    : m_connection(std::move(connection))
    , m_applicationName(std::move(applicationName))
    , m_desktopEntry(std::move(desktopEntry))
{
}

void DBusNotificationCenter::requestAuthorization(AuthorizationCompletion completion)
{
    // Without a bus the completion runs before this method returns; otherwise it runs later, from
    // the event loop.
    if (!m_connection.isConnected()) {
        const auto error = m_connection.lastError();
        completion(false, error.isValid() ? errorText(error) : std::string("No desktop session bus is available."));
        return;
    }
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, completion = std::move(completion)](QDBusPendingCallWatcher* call) {
                // Deferred because the watcher is still emitting this signal and its reply is read
                // below.
                call->deleteLater();
                QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    completion(false, errorText(reply.error()));
                    return;
                }
                m_serverReadsMarkup = reply.value().contains(QStringLiteral("body-markup"));
                completion(true, std::nullopt);
            });
}

void DBusNotificationCenter::add(const NotificationRequest& request, AddCompletion completion)
{
    QString body = QString::fromStdString(request.body);
    if (m_serverReadsMarkup)
        body = body.toHtmlEscaped();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    hints.insert(QStringLiteral("x-tavelin-identifier"), QString::fromStdString(request.identifier));
    if (request.playsDefaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    // Replaced id 0 asks for a new notification and timeout -1 leaves the expiry to the server.
    // The integer types are explicit because D-Bus arguments are typed.
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The installed icon shares the desktop entry's name.
    message << m_applicationName << quint32(0) << m_desktopEntry << QString::fromStdString(request.title) << body
            << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [completion = std::move(completion)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<quint32> reply = *call;
                if (reply.isError())
                    completion(errorText(reply.error()));
                else
                    completion(std::nullopt);
            });
}

} // namespace tavelin
