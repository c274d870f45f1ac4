#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <functional>

namespace tavelin {

// The application object itself is made once for the whole test program, before the first test
// (qtsupport/QtTestApplication.cpp).

// Runs the event loop until `done` or the (real-time) limit passes.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace tavelin
