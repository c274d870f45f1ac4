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
class SignalPipe : public QObject
{
    Q_OBJECT
public:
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
