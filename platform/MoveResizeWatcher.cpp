/*
 * Reports the end of a window's move or resize through a single-shot timer that each such event
 * restarts.
 */
#include "platform/MoveResizeWatcher.h"

#include <QEvent>
#include <QWidget>

CMoveResizeWatcher::CMoveResizeWatcher(QWidget* window, std::function<void()> onEnd, int quietMs)
    : QObject(window), m_window(window), m_onEnd(std::move(onEnd))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(quietMs);
    connect(&m_timer, &QTimer::timeout, this,
            [this]
            {
                if (m_onEnd)
                    m_onEnd();
            });
    window->installEventFilter(this);
}

bool CMoveResizeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Starting a running timer begins its wait again: with 400 ms, events at 0 and 300 ms give one
    // call, at 700.
    if (watched == m_window && m_window->isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_timer.start();
    // False lets the event go on to the window.
    return false;
}

void CMoveResizeWatcher::FlushForTest()
{
    if (m_timer.isActive())
    {
        m_timer.stop();
        if (m_onEnd)
            m_onEnd();
    }
}
