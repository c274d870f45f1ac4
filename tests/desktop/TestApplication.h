#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <functional>

namespace tavelin {

// One application object for the whole test program, of the richest kind (widgets tests may share
// the program). Made on first use.
inline QCoreApplication& testApplication()
{
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static int argc = 1;
    static char name[] = "tavelin_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own statics may already be gone, and tearing it down then crashes.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// A fixture's first base, so the application exists before any member makes a socket or widget.
struct WithApplication
{
    WithApplication() { testApplication(); }
};

// Runs the event loop until `done` or the (real-time) limit passes.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace tavelin
