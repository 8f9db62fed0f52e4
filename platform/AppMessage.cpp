/*
 * Carries numbered messages to Qt objects as one custom event type, either queued for later or
 * delivered before the call returns.
 */
#include "platform/AppMessage.h"

#include <QCoreApplication>

QEvent::Type CAppMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostAppMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return;
    // The event has to be on the heap, since the queue owns it and deletes it after delivery.
    QCoreApplication::postEvent(target, new CAppMessageEvent(msg, wParam, lParam));
}

bool SendAppMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return false;
    CAppMessageEvent ev(msg, wParam, lParam);
    return QCoreApplication::sendEvent(target, &ev);
}
