/*
 * Runs DBusNotificationCenter, driven by LiveNotificationDeliverer, against a fake notification
 * server on a private bus. The fixture opens separate client and server connections, and the
 * server cannot be found until startServer registers it. Alerts go in through deliver, and the
 * tests then pump Qt events and the manual queue together until the fake has recorded the calls or
 * the deliverer reports an error.
 */
#include "desktop/DBusNotificationCenter.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include "DesktopTestSupport.h"
#include "app/automation/LiveNotificationDeliverer.h"

namespace tavelin {
namespace {

// A notification server as a desktop runs one: it records what it is asked to show.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one accepted Notify call; the action list is the only one not kept.
    struct Shown
    {
        QString appName;
        quint32 replacesID;
        QString appIcon;
        QString summary;
        QString body;
        QVariantMap hints;
        qint32 timeout;
    };

    // What the server claims to support. A test that needs more, such as body-markup, adds it
    // before delivering, since the client asks only once.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("sound")};
    bool refuse = false;
    int capabilityQueries = 0;
    std::vector<Shown> shown;

public slots:
    QStringList GetCapabilities()
    {
        ++capabilityQueries;
        return capabilities;
    }
    quint32 Notify(const QString& appName,
                   quint32 replacesID,
                   const QString& appIcon,
                   const QString& summary,
                   const QString& body,
                   const QStringList&,
                   const QVariantMap& hints,
                   qint32 timeout)
    {
        // Once an error reply is sent, Qt D-Bus ignores the slot's return value, so the zero never
        // reaches the client. Nothing is recorded for a refused call.
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Do not disturb"));
            return 0;
        }
        shown.push_back({appName, replacesID, appIcon, summary, body, hints, timeout});
        // The count is taken after the push, so IDs start at 1; zero is not a valid notification
        // ID.
        return static_cast<quint32>(shown.size());
    }
};

// The body carries angle brackets on purpose, so that escaped and plain delivery give different
// text. The number makes each alert's title and body distinct, which lets a test check order.
TriggeredAlert alert(int n, bool sound)
{
    TriggeredAlert a;
    a.id = Uuid::random();
    a.ruleID = Uuid::fromLiteral("22222222-0000-4000-8000-000000000001");
    a.title = "Temperature alert: CPU " + std::to_string(n);
    a.body = "CPU reached 96°C (limit 90°C) <" + std::to_string(n) + ">";
    a.playSound = sound;
    return a;
}

class DBusNotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.started()) << "dbus-daemon could not be started";
        serverConnection = bus.connect(QStringLiteral("server"));
        ASSERT_TRUE(serverConnection.isConnected());
        center = std::make_shared<DBusNotificationCenter>(bus.connect(QStringLiteral("client")));
        deliverer = std::make_unique<LiveNotificationDeliverer>(center, queue, true);
    }

    // The object is registered before the service name, so a client that can see the name also
    // finds something to answer its call.
    void startServer()
    {
        ASSERT_TRUE(
            serverConnection.registerObject(DBusNotificationCenter::path, &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverConnection.registerService(DBusNotificationCenter::service));
    }

    // Members are destroyed in reverse order, so the deliverer, the center and the server go first
    // and the bus daemon outlives them all.
    PrivateBus bus;
    ManualMainQueue queue;
    FakeNotificationServer server;
    // QDBusConnection has no default constructor; this unconnected placeholder is replaced in
    // SetUp.
    QDBusConnection serverConnection{QString()};
    std::shared_ptr<DBusNotificationCenter> center;
    std::unique_ptr<LiveNotificationDeliverer> deliverer;
};

TEST_F(DBusNotificationTest, TwelveAlertsBeforeTheAnswerShowTheFirstTenInOrder)
{
    startServer();
    std::vector<TriggeredAlert> alerts;
    // Nothing is pumped inside the loop, so all twelve alerts are handed over before the
    // capability reply can be processed. Odd numbers play a sound and even ones do not, which
    // covers both sets of hints.
    for (int n = 1; n <= 12; ++n) {
        alerts.push_back(alert(n, n % 2 == 1));
        deliverer->deliver(alerts.back());
    }
    ASSERT_TRUE(pumpUntil(queue, [&] { return server.shown.size() == 10; }));
    // The wait above ends as soon as ten have arrived; this extra time would let an eleventh show
    // up.
    pumpFor(queue, std::chrono::milliseconds(100));
    EXPECT_EQ(server.capabilityQueries, 1);
    EXPECT_EQ(deliverer->permissionStatus(), NotificationPermissionStatus::authorized);
    ASSERT_EQ(server.shown.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto& shown = server.shown[i];
        EXPECT_EQ(shown.summary.toStdString(), alerts[i].title);
        EXPECT_EQ(shown.body.toStdString(), alerts[i].body); // no markup: sent as typed
        EXPECT_EQ(shown.appName, QStringLiteral("Tavelin"));
        EXPECT_EQ(shown.replacesID, 0u);
        EXPECT_EQ(shown.hints.value("x-tavelin-identifier").toString().toStdString(),
                  "tavelin.alert." + alerts[i].id.string());
        EXPECT_EQ(shown.hints.value("desktop-entry").toString(), QStringLiteral("com.pellam.corvane"));
        EXPECT_EQ(shown.appIcon, QStringLiteral("com.pellam.corvane"));
        if (alerts[i].playSound) {
            EXPECT_EQ(shown.hints.value("sound-name").toString(), QStringLiteral("message-new-instant"));
            EXPECT_FALSE(shown.hints.contains("suppress-sound"));
        } else {
            EXPECT_TRUE(shown.hints.value("suppress-sound").toBool());
            EXPECT_FALSE(shown.hints.contains("sound-name"));
        }
    }
}

TEST_F(DBusNotificationTest, AServerThatReadsMarkupGetsTheTextEscaped)
{
    server.capabilities << QStringLiteral("body-markup");
    startServer();
    deliverer->deliver(alert(1, false));
    ASSERT_TRUE(pumpUntil(queue, [&] { return server.shown.size() == 1; }));
    EXPECT_EQ(server.shown[0].body.toStdString(), "CPU reached 96°C (limit 90°C) &lt;1&gt;");
}

TEST_F(DBusNotificationTest, NoServerMeansDeniedWithTheBusError)
{
    int changes = 0;
    deliverer->setOnStatusChange([&] { ++changes; });
    deliverer->deliver(alert(1, true));
    // No one owns the service name yet, so the client's first call fails, and that failure is what
    // turns the status to denied.
    ASSERT_TRUE(pumpUntil(queue, [&] { return changes == 1; }));
    EXPECT_EQ(deliverer->permissionStatus(), NotificationPermissionStatus::denied);
    ASSERT_TRUE(deliverer->lastDeliveryError());
    EXPECT_NE(deliverer->lastDeliveryError()->find("org.freedesktop.Notifications"), std::string::npos)
        << *deliverer->lastDeliveryError();

    startServer(); // too late: the answer holds for the run
    deliverer->deliver(alert(2, true));
    pumpFor(queue, std::chrono::milliseconds(100));
    EXPECT_TRUE(server.shown.empty());
}

TEST_F(DBusNotificationTest, ARefusedNotificationKeepsTheServersText)
{
    startServer();
    server.refuse = true;
    deliverer->deliver(alert(1, true));
    ASSERT_TRUE(pumpUntil(queue, [&] { return deliverer->lastDeliveryError().has_value(); }));
    EXPECT_EQ(deliverer->lastDeliveryError(), "Do not disturb");
    // Permission follows from the capability query, which succeeded here. A refused Notify sets
    // the delivery error but does not withdraw the permission.
    EXPECT_EQ(deliverer->permissionStatus(), NotificationPermissionStatus::authorized);
}

} // namespace
} // namespace tavelin

#include "DBusNotificationCenterTest.moc"
