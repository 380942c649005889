#pragma once
// Waiting in a test on something the event loop brings about (a worker's report, a queued
// removal), with a bound so that a fault fails the test instead of hanging it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace testsupport {

// Runs the event loop until `done` is true (true) or `ms` have passed (false).
inline bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace testsupport
