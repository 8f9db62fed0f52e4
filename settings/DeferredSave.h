#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// One save after a burst of changes: the first change starts a short timer on the GUI loop, later ones
// join it, and when it fires (or at Flush) the file is written once. A save that fails leaves the
// changes waiting for the next change or the next Flush.
class CDeferredSave : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultDelayMs = 500;

    explicit CDeferredSave(std::function<bool()> save, int delayMs = DefaultDelayMs);
    // What still waits is written.
    ~CDeferredSave() override;

    void MarkChanged();
    bool Pending() const { return m_pending; }
    // Writes now what waits; nothing when nothing does.
    void Flush();
    // Writes now whether or not anything waits.
    void SaveNow();

signals:
    // After each write, whether it succeeded.
    void Saved(bool ok);

private:
    std::function<bool()> m_save;
    QTimer m_timer;
    bool m_pending = false;
};
