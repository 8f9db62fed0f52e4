#pragma once

#include "platform/AppMessage.h"

#include <QObject>
#include <vector>

// Stands in for an owner or page: keeps every app message it is sent or posted.
class CAppMessageRecorder : public QObject
{
public:
    struct Message
    {
        unsigned msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    std::vector<Message> received;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CAppMessageEvent::EventType())
        {
            auto* m = static_cast<CAppMessageEvent*>(e);
            received.push_back({m->Message(), m->WParam(), m->LParam()});
            return true;
        }
        return QObject::event(e);
    }
};
