// Waits for what a worker thread or the event loop brings, events running meanwhile.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace maptest
{
inline bool Wait(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
} // namespace maptest
