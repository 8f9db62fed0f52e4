#pragma once

#include "console/ConnectionConsole.h"
#include "link/ControllerSession.h"
#include "settings/RecordSections.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <ctime>

class CRecordIntake;
class IClock;
class IMessageBoxService;
class IPageMessages;

// The ".sqv" player and the XTF reader, as "Play" and "Stop" in mode Playback drive them.
class IConsolePlayback
{
public:
    enum FileKind
    {
        None = 0,
        Xtf = 1,
        Qv = 2
    };
    virtual ~IConsolePlayback() = default;
    virtual FileKind ChosenKind() const = 0;
    // The period of one playback step in ms.
    virtual int Period() const = 0;
    // Starts the chosen file on its player's own timer.
    virtual void Start(int periodMs) = 0;
    // The end of the file has been reached (message 0x8000); a later stop rewinds.
    virtual void MarkEnd() = 0;
    // Stops a running playback of the chosen kind; the console keeps its flags and title.
    virtual void Stop() = 0;
    virtual void CloseFiles() = 0;
};

// What the console window shows of the state.
class IConsoleView
{
public:
    virtual ~IConsoleView() = default;
    virtual void ShowTitle(const QString& title) = 0;
    // The record button reads "Play" in mode Playback, "Record" otherwise; the playback time and the
    // "Playback" tab are there only in mode Playback.
    virtual void ShowMode(int mode) = 0;
    // The mode can change only while no link is up.
    virtual void EnableModeBox(bool enabled) = 0;
};

// The console's logging and playback state and what its buttons mean: the mode, recording, playing,
// the end of a file and of a list of files, the titles, and timer 4 (report refresh); the players run
// on timers of their own. The window shows the state and sends its buttons' intent; nothing here needs
// a display.
class CConsoleState : public QObject, public IConnectionConsole, public ISessionWatcher
{
public:
    enum Mode
    {
        ModeCollect = 0,
        ModePlayback = 1
    };

    // The timers by the system's numbers.
    enum Timer
    {
        TimerReport = 4
    };

    static const char* const IdleTitle;
    static const char* const RecordingTitle;
    static const char* const PlayingXtfTitle;
    static const char* const PlayingQvTitle;

    // console: where the mode box's selection is kept; connection: whether a connect asks for the
    // report itself.
    CConsoleState(TSettingsSection<ConsoleSettings>& console,
                  const TSettingsSection<ConnectionSettings>& connection, CControllerSession& session,
                  CRecordIntake& intake, IMessageBoxService& boxes, IClock& clock);
    ~CConsoleState() override;

    void SetView(IConsoleView* view) { m_view = view; }
    void SetPlayback(IConsolePlayback* playback) { m_playback = playback; }
    void SetPages(IPageMessages* pages) { m_pages = pages; }
    void SetSubscriptions(ISubscriptions* subscriptions) { m_subscriptions = subscriptions; }

    // The buttons' intent.
    void Record();
    void Stop();
    // The mode box's new selection.
    void ChangeMode(int index);
    // "Refresh", timer 4 and a mode change: Report, RunList, Modules, then the health check.
    void RefreshReport();

    // The "Setup" page.
    void SetTimeSync(bool on) override;
    void SetReportRefresh(int on, int seconds) override;
    bool TimeSync() const { return m_timeSync; }

    // The session.
    void LinkUp() override;
    void LinkLost() override;
    void LinkClosed() override;

    // The players and the "Playback" page.
    void SetMultiFile(bool on) { m_multiFile = on; }
    bool MultiFile() const { return m_multiFile; }
    bool AllFilesDone() const { return m_allFilesDone; }
    void ClearAllFilesDone() { m_allFilesDone = false; }
    // Ends a running playback: player, flags and title (the "Stop" action in mode Playback).
    void StopPlayback();
    // Closing: a running playback stops and both files close.
    void Close();

    int ConsoleMode() const { return m_mode; }
    bool LinkIsUp() const { return m_session.IsConnected(); }
    bool Recording() const { return m_recording; }
    bool Playing() const { return m_playing; }
    std::time_t PlaybackStart() const { return m_playbackStart; }
    const QString& Title() const { return m_title; }
    bool TimerRunning(Timer t) const;
    // The period timer t was last started with, 0 while it does not run.
    int TimerPeriod(Timer t) const;

protected:
    // 0x8000, 0x8003, 0x8008 and 0x8009, addressed to the console.
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void SetTitle(const QString& title);
    void UpdateIntakeTimeSync();
    void OnPlaybackFileDone();
    void OnLoggingReport(bool on);
    void StartTimer(Timer t, int periodMs);
    void StopTimer(Timer t);
    int& TimerId(Timer) { return m_reportTimer; }

    TSettingsSection<ConsoleSettings>& m_console;
    const TSettingsSection<ConnectionSettings>& m_connection;
    CControllerSession& m_session;
    CRecordIntake& m_intake;
    IMessageBoxService& m_boxes;
    IClock& m_clock;
    IConsoleView* m_view = nullptr;
    IConsolePlayback* m_playback = nullptr;
    IPageMessages* m_pages = nullptr;
    ISubscriptions* m_subscriptions = nullptr;

    int m_mode = ModeCollect;
    bool m_recording = false;
    bool m_playing = false;
    bool m_multiFile = false;
    bool m_allFilesDone = false;
    bool m_timeSync = false;
    std::time_t m_playbackStart = 0;
    QString m_title;
    int m_reportTimer = 0;
    int m_reportPeriod = 0;
};
