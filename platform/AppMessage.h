#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

// The system's own window messages. The numbers are the system's; they travel as a custom QEvent
// posted through the Qt event queue, which is safe to post from any thread.
namespace AppMsg
{
constexpr unsigned PlaybackFileDone = 0x8000; // one playback file has ended / play the next file
constexpr unsigned PlaybackRestart = 0x8002;  // start a multi-file playback again
constexpr unsigned PlaybackAllDone = 0x8003;  // all files of a multi-file playback have ended
constexpr unsigned DataReady = 0x8004;        // a data record waits
constexpr unsigned StatusReady = 0x8005;      // a status or acknowledgement record waits
constexpr unsigned BrightnessChanged = 0x8006;
constexpr unsigned ContrastChanged = 0x8007;
constexpr unsigned LoggingOn = 0x8008;
constexpr unsigned LoggingOff = 0x8009;
constexpr unsigned BrightnessChanged2 = 0x800A;
constexpr unsigned ContrastChanged2 = 0x800B;
constexpr unsigned LinkLost = 0x800C;  // the link is lost or closed
constexpr unsigned Reconnect = 0x800D; // connect again
constexpr unsigned SonarDescriptionLoaded = 0x800E;
constexpr unsigned RadioSet = 0x500;   // a shaded radio button has been set
constexpr unsigned ListPress = 112358; // a left press in a forwarding list
} // namespace AppMsg

class CAppMessageEvent : public QEvent
{
public:
    CAppMessageEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(EventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam)
    {
    }

    static QEvent::Type EventType();

    unsigned Message() const { return m_msg; }
    std::uintptr_t WParam() const { return m_wParam; }
    std::intptr_t LParam() const { return m_lParam; }

private:
    unsigned m_msg;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Posts msg to target; the receiver handles it in event()/customEvent() by checking for
// CAppMessageEvent::EventType() and switching on Message(). A null target drops the message.
void PostAppMessage(QObject* target, unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// Delivers msg to target at once, on the calling (GUI) thread; returns whether it was handled.
bool SendAppMessage(QObject* target, unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// The console's settings pages as the system addresses its messages to them: by page index (0 "Setup",
// 1 "Displays", ... 6 "Playback"). A page that does not exist drops the message (false).
class IPageMessages
{
public:
    virtual ~IPageMessages() = default;
    virtual bool PostToPage(int page, unsigned msg) = 0;
};
