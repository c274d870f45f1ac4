#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace tavelin {

// Turns termination signals into a Qt signal on the main thread. The handler only writes one byte
// to a socket pair (the one thing a signal handler may safely do); the event loop reads it and
// emits received(). One instance per process: the handler writes to the newest instance's pipe,
// and a destroyed instance puts the default dispositions back.
//
// Until a pipe exists a termination signal would end the process by its default action, so a
// program blocks them with holdUntilInstalled() first thing in main (before any thread starts);
// the pipe unblocks its signals on the thread that builds it, and one that came in the meantime
// is delivered then.
class SignalPipe : public QObject
{
    Q_OBJECT
public:
    static void holdUntilInstalled(std::initializer_list<int> signalNumbers);

    explicit SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalPipe() override;

signals:
    void received(int signalNumber);

private:
    void drain();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    std::vector<int> m_signals;
};

} // namespace tavelin
