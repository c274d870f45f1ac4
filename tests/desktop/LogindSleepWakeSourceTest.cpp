/*
 * Plays logind on a private bus and checks when the source takes and releases its sleep inhibitor.
 * The fake hands out the write end of a pipe and keeps the read end, so it can see whether the
 * inhibitor is still open. The fixture gives logind and the application separate connections in
 * one process, and the tests pump the Qt loop and the manual queue together so that calls, signals
 * and controller work can all proceed. One test drives a whole FanController through sleep and
 * wake; the others use the source alone.
 */
#include "desktop/LogindSleepWakeSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include "DesktopTestSupport.h"
#include "fakes/ControllerFixture.h"

namespace tavelin {
namespace {

// logind as far as sleep goes: hands out delay inhibitors (a pipe whose far end it watches) and
// announces sleep and wake.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    ~FakeLogind() override
    {
        for (const int fd : readEnds)
            ::close(fd);
    }

    // True while some holder keeps the newest inhibitor open.
    bool inhibitorHeld() const
    {
        if (readEnds.empty())
            return false;
        // The zero timeout makes this a snapshot that never blocks. Nothing is ever written to the
        // pipe, so a result of 0 means that a write end is still open, and 1 means that the last
        // one has closed.
        pollfd watched{readEnds.back(), POLLIN, 0};
        return ::poll(&watched, 1, 0) == 0; // a closed far end reads as end of file (POLLHUP)
    }

    std::vector<QString> requests;
    std::vector<int> readEnds;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
    {
        // Recorded before the pipe is made, so `requests` counts every call; a sleep inhibitor in
        // delay mode appears as "sleep/delay".
        requests.push_back(what + "/" + mode);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        readEnds.push_back(fds[0]);
        // The descriptor object duplicates what it is given, so the original has to be closed
        // here. Left open, it would keep the pipe alive and inhibitorHeld() would stay true after
        // the application let go.
        QDBusUnixFileDescriptor handed(fds[1]); // a copy of its own
        ::close(fds[1]);
        return handed;
    }
};

class LogindSleepWakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.started());
        logindConnection = bus.connect(QStringLiteral("logind"));
        appConnection = bus.connect(QStringLiteral("app"));
        ASSERT_TRUE(logindConnection.isConnected() && appConnection.isConnected());
        // The object is registered before the service name is claimed, so a client that sees the
        // name finds the object already there.
        ASSERT_TRUE(
            logindConnection.registerObject(LogindSleepWakeSource::path, &logind, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logindConnection.registerService(LogindSleepWakeSource::service));
    }

    void announce(QDBusConnection& from, bool sleeping)
    {
        auto signal = QDBusMessage::createSignal(LogindSleepWakeSource::path, LogindSleepWakeSource::interface,
                                                 QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        from.send(signal);
    }

    // Members are destroyed in reverse order: the connection handles go first, then the fake
    // object, and the bus last.
    PrivateBus bus;
    FakeLogind logind;
    // QDBusConnection has no default constructor, so these start as unconnected placeholders until
    // SetUp() replaces them.
    QDBusConnection logindConnection{QString()};
    QDBusConnection appConnection{QString()};
};

TEST_F(LogindSleepWakeTest, FansAreHandedBackBeforeTheInhibitorGoesAndWakeReappliesThem)
{
    LogindSleepWakeSource source(appConnection); // outlives the controller that holds it
    ControllerFixture fixture;
    FanController::Dependencies dependencies{
        .defaults = fixture.defaults,
        .helper = fixture.helper,
        .mainQueue = fixture.main,
        .clock = fixture.main.clock(),
        .calendar = *Calendar::inTimeZone("UTC"),
        .poller = &fixture.poller,
        .makeDefaultPoller = {},
        .shutdownCauseLoader = nullptr,
        .notifications = nullptr,
        .historyStore = nullptr,
        .sleepWake = &source,
        .systemRoot = "/",
    };
    fixture.controller = std::make_unique<FanController>(std::move(dependencies), ControllerFixture::liveOptions());
    auto& queue = fixture.main;
    ASSERT_TRUE(pumpUntil(queue, [&] { return logind.inhibitorHeld(); }));
    EXPECT_EQ(logind.requests, std::vector<QString>{"sleep/delay"});
    ASSERT_TRUE(pumpUntil(
        queue, [&] { return std::holds_alternative<HelperStateConnected>(fixture.controller->helperState()); }));
    // Puts two fans under manual control, so that going to sleep has something to hand back.
    fixture.controller->setModes({{0, FanMode::Constant{3000}}, {1, FanMode::Constant{2500}}});
    queue.runUntilIdle();
    // Drops the commands sent so far; what is recorded from here on belongs to the sleep.
    fixture.helper.takeSent();

    // Stays empty if AUTOALL is never sent, which the comparison with true below also treats as a
    // failure.
    std::optional<bool> heldDuringHandBack;
    fixture.helper.responder = [&](const std::string& command) -> std::optional<std::string> {
        // Samples the inhibitor at the moment the helper receives the command, which is the only
        // point where the order of hand-back and release can be seen.
        if (command == "AUTOALL")
            heldDuringHandBack = logind.inhibitorHeld();
        return command == "VERSION" ? "OK 2" : "OK";
    };
    announce(logindConnection, true);
    ASSERT_TRUE(pumpUntil(queue, [&] { return !logind.inhibitorHeld(); }));
    EXPECT_EQ(fixture.helper.sentSync, std::vector<std::string>{"AUTOALL"});
    EXPECT_EQ(heldDuringHandBack, true) << "the machine waited for the fans";
    EXPECT_FALSE(fixture.controller->isHardwareControlReady());
    fixture.helper.takeSent();

    announce(logindConnection, false); // the wake path asks the helper again
    ASSERT_TRUE(pumpUntil(queue, [&] {
        // takeSent() is called on each turn, so this looks for VERSION only among the commands
        // that arrived since the last turn.
        const auto sent = fixture.helper.takeSent();
        return std::find(sent.begin(), sent.end(), "VERSION") != sent.end();
    }));
    ASSERT_TRUE(pumpUntil(queue, [&] { return logind.inhibitorHeld(); })) << "ready for the next sleep";
    // One request came at the start and one after the wake, so the inhibitor was not taken more
    // often than needed.
    EXPECT_EQ(logind.requests.size(), 2u);
}

TEST_F(LogindSleepWakeTest, OnlyLogindsOwnSignalsCountAndNoHandlersHoldNothing)
{
    int sleeps = 0, wakes = 0;
    LogindSleepWakeSource source(appConnection);
    ManualMainQueue queue;
    pumpFor(queue, std::chrono::milliseconds(100));
    EXPECT_FALSE(logind.inhibitorHeld()) << "no handlers yet";

    source.setHandlers({[&] { ++sleeps; }, [&] { ++wakes; }});
    ASSERT_TRUE(pumpUntil(queue, [&] { return logind.inhibitorHeld(); }));

    auto impostor = bus.connect(QStringLiteral("impostor"));
    // The path, interface and member are the same as in the real signal; only the sending
    // connection differs.
    announce(impostor, true);
    pumpFor(queue, std::chrono::milliseconds(200));
    EXPECT_EQ(sleeps, 0);
    EXPECT_TRUE(logind.inhibitorHeld());

    announce(logindConnection, true);
    ASSERT_TRUE(pumpUntil(queue, [&] { return sleeps == 1; }));
    announce(logindConnection, false);
    ASSERT_TRUE(pumpUntil(queue, [&] { return wakes == 1 && logind.inhibitorHeld(); }));

    // Clearing the handlers must release the inhibitor, or sleep would be delayed for a listener
    // that no longer exists.
    source.setHandlers({});
    ASSERT_TRUE(pumpUntil(queue, [&] { return !logind.inhibitorHeld(); }));
}

TEST_F(LogindSleepWakeTest, WithoutLogindThereIsNoInhibitorAndAReason)
{
    bus.disconnect(logindConnection); // logind leaves the bus once the last handle goes
    logindConnection = QDBusConnection(QString());
    // The application's connection is still up, so the error can only come from the absent
    // service.
    LogindSleepWakeSource source(appConnection);
    ManualMainQueue queue;
    source.setHandlers({[] {}, [] {}});
    ASSERT_TRUE(pumpUntil(queue, [&] { return source.inhibitorError().has_value(); }));
    EXPECT_FALSE(source.holdsInhibitor());
    EXPECT_NE(source.inhibitorError()->find("org.freedesktop.login1"), std::string::npos) << *source.inhibitorError();
}

} // namespace
} // namespace tavelin

#include "LogindSleepWakeSourceTest.moc"
