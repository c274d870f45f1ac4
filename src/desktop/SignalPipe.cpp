/*
 * Carries signals from a handler to the Qt event loop: forwardSignal() writes the signal number as
 * one byte to one end of a socket pair, and a notifier on the other end makes drain() emit
 * received() for each byte. The handler gets no object pointer, so the write end sits in a
 * process-wide atomic. The constructor sets up the pair, the notifier and that atomic before
 * installing handlers, and unblocks the signals last.
 */
#include "desktop/SignalPipe.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace tavelin {

namespace {

std::atomic<int> writeEnd {-1};

extern "C" void forwardSignal(int signalNumber)
{
    // write() may change errno while the interrupted code has yet to read its own value, so it is
    // put back at the end.
    const int savedErrno = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: one pending byte per signal is all the reader needs.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

namespace {

sigset_t setOf(std::initializer_list<int> signalNumbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : signalNumbers)
        sigaddset(&set, number);
    return set;
}

} // namespace

void SignalPipe::holdUntilInstalled(std::initializer_list<int> signalNumbers)
{
    const sigset_t set = setOf(signalNumbers);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalPipe::SignalPipe(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
    , m_signals(signalNumbers)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::drain);
    writeEnd.store(m_fds[0]);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : m_signals)
        ::sigaction(number, &action, nullptr);
    // Held since main began: from here on they reach the pipe (a pending one right now).
    const sigset_t held = setOf(signalNumbers);
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

SignalPipe::~SignalPipe()
{
    if (m_fds[0] < 0)
        return;
    for (int number : m_signals)
        ::signal(number, SIG_DFL);
    // Cleared only if it still holds this instance's descriptor: a newer pipe's value stays.
    int expected = m_fds[0];
    writeEnd.compare_exchange_strong(expected, -1);
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void SignalPipe::drain()
{
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_fds[1], bytes, sizeof(bytes));
        // The socket is non-blocking, so once emptied read() returns -1 and the loop ends.
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}

} // namespace tavelin
