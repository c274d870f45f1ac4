#pragma once

#include <memory>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include "app/automation/UserNotificationCenter.h"
#include "core/TavelinIdentity.h"

namespace tavelin {

// Local notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus). Permission is the server answering GetCapabilities: with no server, or no
// session bus, the request fails with the bus's error text. Each alert is its own notification
// (never replacing another), named by a "x-tavelin-identifier" hint; the default sound is asked
// for with the "message-new-instant" sound name, silence with "suppress-sound". Text is plain:
// servers that read markup get it escaped. Completions run on the thread of the Qt event loop
// that owns the connection.
class DBusNotificationCenter final : public QObject, public UserNotificationCenter
{
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";

    // `applicationName` is shown by the server; `desktopEntry` (without ".desktop") lets it find
    // the application's settings, and names the installed icon, which shares its name.
    explicit DBusNotificationCenter(QDBusConnection connection = QDBusConnection::sessionBus(),
                                    QString applicationName = QStringLiteral("Tavelin"),
                                    QString desktopEntry = QString::fromUtf8(TavelinIdentity::bundleID));

    void requestAuthorization(AuthorizationCompletion completion) override;
    void add(const NotificationRequest& request, AddCompletion completion) override;

private:
    QDBusConnection m_connection;
    QString m_applicationName;
    QString m_desktopEntry;
    bool m_serverReadsMarkup = false;
};

} // namespace tavelin
