#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <sys/types.h>

#include <QDBusConnection>
#include <QStringList>

#include "fakes/ManualMainQueue.h"

namespace tavelin {

// Runs the Qt event loop and the manual main queue by turns until `done` or the real-time limit.
bool pumpUntil(ManualMainQueue& queue,
               const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// The same for a fixed real time, for "nothing happens" checks.
void pumpFor(ManualMainQueue& queue, std::chrono::milliseconds duration);

// A program started for a test that prints one line (a display number, a bus address) on the
// descriptor given in its arguments as "{fd}"; stopped with SIGTERM and reaped on destruction.
class AnnouncingProcess
{
public:
    AnnouncingProcess(std::vector<std::string> arguments, std::chrono::milliseconds limit = std::chrono::seconds(10));
    ~AnnouncingProcess();
    AnnouncingProcess(const AnnouncingProcess&) = delete;
    AnnouncingProcess& operator=(const AnnouncingProcess&) = delete;

    bool started() const { return !m_announcement.empty(); }
    const std::string& announcement() const { return m_announcement; }

private:
    pid_t m_pid = -1;
    std::string m_announcement;
};

// A private X server (Xvfb) on a free display number; display() is ":N". Started once it answers
// a connection there.
class XvfbServer
{
public:
    XvfbServer();
    bool started() const { return m_answers; }
    std::string display() const { return ":" + m_process.announcement(); }

private:
    AnnouncingProcess m_process;
    bool m_answers = false;
};

// A private message bus with no activatable services, so that a name nobody owns stays unowned.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    bool started() const { return m_process && m_process->started(); }
    std::string address() const { return m_process ? m_process->announcement() : std::string(); }
    // A new client connection of this process (each one is its own peer on the bus), closed when
    // the bus goes or by disconnect().
    QDBusConnection connect(const QString& role);
    void disconnect(const QDBusConnection& connection);

private:
    QStringList m_connections;
    std::string m_folder;
    std::unique_ptr<AnnouncingProcess> m_process;
};

} // namespace tavelin
