#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

// X11 tells no end of an interactive move or resize; a short quiet period after the last
// move/resize event of a visible window stands for it.
class CMoveResizeWatcher : public QObject
{
    Q_OBJECT
public:
    CMoveResizeWatcher(QWidget* window, std::function<void()> onEnd, int quietMs = 400);

    // Tests: deliver the end at once if a move or resize is pending.
    void FlushForTest();
    bool Pending() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<void()> m_onEnd;
    QTimer m_timer;
};
