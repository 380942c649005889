/*
 * Holds the list that the screen files fill during static initialization, and lets makers wait
 * without freezing their windows, by processing events between short sleeps.
 */
#include "unitScreens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

TScreenRegistry& TScreenRegistry::instance()
{
    // Built on the first call, so registration works whichever file's statics are initialized
    // first.
    static TScreenRegistry registry;
    return registry;
}

bool TScreenRegistry::add(TScreen screen)
{
    m_screens.push_back(std::move(screen));
    return true;
}

void TScreenContext::Settle(int ms) const
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool TScreenContext::WaitFor(const std::function<bool()>& done, int ms) const
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The condition is tested before the time, so one already true succeeds even with a limit
        // of 0.
        if (t.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}
