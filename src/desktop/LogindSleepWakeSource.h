#pragma once

#include "app/control/SleepWakeSource.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <optional>
#include <string>

namespace tavelin {

// Sleep and wake from systemd-logind on the system bus. While handlers are set it holds a "delay"
// sleep inhibitor, so the machine waits (up to logind's InhibitDelayMaxSec) until willSleep has
// run: PrepareForSleep(true) runs willSleep, which hands the fans back, and only then lets the
// inhibitor go; PrepareForSleep(false) takes a new inhibitor for the next sleep and delivers
// didWake. Only signals from the bus name org.freedesktop.login1 count. Without logind (no system
// bus, no login1 service, a refused inhibitor) no notice ever comes and inhibitorError() says
// why; the fans then keep their modes through a sleep. Main thread only.
class LogindSleepWakeSource final : public QObject, public SleepWakeSource
{
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";

    explicit LogindSleepWakeSource(QDBusConnection connection = QDBusConnection::systemBus());
    ~LogindSleepWakeSource() override;

    void setHandlers(Handlers handlers) override;

    bool holdsInhibitor() const { return m_inhibitor.isValid(); }
    const std::optional<std::string>& inhibitorError() const { return m_inhibitorError; }

private slots:
    void prepareForSleep(bool start);

private:
    void takeInhibitor();
    void releaseInhibitor();
    bool hasHandlers() const { return static_cast<bool>(m_handlers.willSleep) || static_cast<bool>(m_handlers.didWake); }

    QDBusConnection m_connection;
    Handlers m_handlers;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_inhibitorRequested = false;
    std::optional<std::string> m_inhibitorError;
    bool m_subscribed = false;
};

} // namespace tavelin
