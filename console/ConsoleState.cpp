/*
 * Turns button presses, session callbacks, posted messages and one refresh timer into the
 * console's logging and playback state, and shows the result through the title. Record() and
 * Stop() branch on m_mode: in collect mode they act on the controller session, in playback mode on
 * the player. A logging report that arrives later overrides what the buttons assumed. The view,
 * player, pages and subscriptions are pointers that start null, so they are tested before use; the
 * objects given to the constructor are held by reference and must outlive this one.
 */
#include "console/ConsoleState.h"

#include "intake/RecordIntake.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

#include <QTimerEvent>
#include <algorithm>
#include <climits>

namespace
{
constexpr int SetupPage = 0;
constexpr int PlaybackPage = 6;
} // namespace

const char* const CConsoleState::IdleTitle = "Marl Tav - SYSTEM IDLE";
const char* const CConsoleState::RecordingTitle = "Marl Tav - SYSTEM RECORDING";
const char* const CConsoleState::PlayingXtfTitle = "Playing XTF File...";
const char* const CConsoleState::PlayingQvTitle = "Playing QV File...";

CConsoleState::CConsoleState(TSettingsSection<ConsoleSettings>& console,
                             const TSettingsSection<ConnectionSettings>& connection,
                             CControllerSession& session, CRecordIntake& intake, IMessageBoxService& boxes,
                             IClock& clock)
    : m_console(console), m_connection(connection), m_session(session), m_intake(intake), m_boxes(boxes),
      m_clock(clock), m_title(QString::fromLatin1(IdleTitle))
{
}

CConsoleState::~CConsoleState() = default;

void CConsoleState::SetTitle(const QString& title)
{
    m_title = title;
    if (m_view)
        m_view->ShowTitle(title);
}

void CConsoleState::Record()
{
    // The flag and the title change only after Logging(true) succeeds, so a refused command leaves
    // both as they were.
    if (m_mode == ModeCollect)
    {
        if (!m_session.IsConnected() || m_recording)
            return;
        if (!m_session.Logging(true))
            return;
        m_session.Report();
        m_recording = true;
        SetTitle(QString::fromLatin1(RecordingTitle));
        return;
    }

    if (m_playing || !m_playback || m_playback->ChosenKind() == IConsolePlayback::None)
        return;
    // The list has been played to its end: the player is not started here, the "Playback" page is
    // told to restart the list instead. Clearing the flag lets the next press start the chosen
    // file directly.
    if (m_multiFile && m_allFilesDone)
    {
        if (m_pages)
            m_pages->PostToPage(PlaybackPage, AppMsg::PlaybackRestart);
        m_allFilesDone = false;
        return;
    }
    m_playbackStart = m_clock.Now();
    m_playing = true;
    m_playback->Start(m_playback->Period());
    SetTitle(QString::fromLatin1(m_playback->ChosenKind() == IConsolePlayback::Xtf ? PlayingXtfTitle
                                                                                   : PlayingQvTitle));
}

void CConsoleState::Stop()
{
    if (m_mode == ModePlayback)
    {
        if (m_playing)
            StopPlayback();
        return;
    }
    if (!m_recording || !m_session.IsConnected())
        return;
    // Any answer but Yes leaves logging on.
    if (m_boxes.Show(nullptr, QStringLiteral("Really stop logging?"), MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    if (!m_session.Logging(false))
        return;
    m_recording = false;
    SetTitle(QString::fromLatin1(IdleTitle));
    m_session.Report();
}

void CConsoleState::StopPlayback()
{
    m_playing = false;
    if (m_playback)
        m_playback->Stop();
    SetTitle(QString::fromLatin1(IdleTitle));
}

void CConsoleState::Close()
{
    if (m_playing)
        StopPlayback();
    if (m_playback)
        m_playback->CloseFiles();
}

void CConsoleState::OnPlaybackFileDone()
{
    // MarkEnd() has to come before Stop(), because the player rewinds on a stop only once the end
    // has been marked.
    if (m_playback)
        m_playback->MarkEnd();
    Stop();
    // In a list the page is told of the file's end and no box interrupts the run; a single file
    // ends with a box.
    if (m_multiFile)
    {
        if (m_pages)
            m_pages->PostToPage(PlaybackPage, AppMsg::PlaybackFileDone);
    }
    else
        m_boxes.Show(nullptr, QStringLiteral("Playback Completed"));
}

void CConsoleState::ChangeMode(int index)
{
    // A negative index, as a Qt combo box gives for no selection, must not reach the cast below:
    // -1 would be stored as 4294967295.
    if (index < 0)
        return;
    m_console.Change([index](ConsoleSettings& c) { c.mode = uint32_t(index); });
    if (index == m_mode)
        return;
    m_mode = index;
    // m_mode already holds the new mode, so Stop() would take its logging branch here; the
    // playback has to be ended directly.
    if (m_mode == ModeCollect && m_playing)
        StopPlayback();
    if (m_view)
        m_view->ShowMode(m_mode);
    if (m_subscriptions)
    {
        if (m_mode == ModeCollect)
            m_subscriptions->ResumeSubscriptions();
        else
            m_subscriptions->SuspendSubscriptions();
    }
    // Depends on the new m_mode, so it must follow the assignment above.
    UpdateIntakeTimeSync();
    RefreshReport();
}

void CConsoleState::RefreshReport()
{
    m_session.Report();
    m_session.RunList();
    m_session.Modules();
    m_session.CheckHealth();
}

void CConsoleState::SetTimeSync(bool on)
{
    m_timeSync = on;
    UpdateIntakeTimeSync();
}

// A replayed record carries the time it was recorded, not the time now: it must not set the clock.
void CConsoleState::UpdateIntakeTimeSync()
{
    m_intake.SetTimeSync(m_timeSync && m_mode != ModePlayback);
}

void CConsoleState::SetReportRefresh(int on, int seconds)
{
    // The old timer goes first, so every value of on other than 1 simply switches the refresh off.
    StopTimer(TimerReport);
    if (on != 1)
        return;
    // A zero or negative interval would refresh on every pass of the event loop and flood the link.
    const int period = std::clamp(seconds, 1, INT_MAX / 1000) * 1000;
    // The clamp also keeps the product within int: 0 s gives 1000 ms, and the largest accepted
    // value, 2147483 s, gives 2147483000 ms.
    StartTimer(TimerReport, period);
}

void CConsoleState::LinkUp()
{
    if (m_view)
        m_view->EnableModeBox(false);
    // The PLC may have stopped logging while the link was down, and "Record" does nothing while the
    // console believes it logs: the PLC's next logging report decides.
    if (m_recording && m_connection.Get().queryReportOnConnect == 0)
        m_session.Report();
}

void CConsoleState::LinkLost()
{
    // The mode box is locked only while a link is up; a lost link must not leave the operator unable to
    // switch to playback when the reconnect fails.
    if (m_view)
        m_view->EnableModeBox(true);
}

// m_recording is left as it is; LinkUp() reads it to decide whether to ask for a report.
void CConsoleState::LinkClosed()
{
    if (m_view)
        m_view->EnableModeBox(true);
    SetTitle(QString::fromLatin1(IdleTitle));
}

void CConsoleState::OnLoggingReport(bool on)
{
    SetTitle(QString::fromLatin1(on ? RecordingTitle : IdleTitle));
    if (m_pages)
        m_pages->PostToPage(SetupPage, on ? AppMsg::LoggingOn : AppMsg::LoggingOff);
    m_recording = on;
}

bool CConsoleState::event(QEvent* e)
{
    // Timer events take this way too: QObject::event() is what calls timerEvent().
    if (e->type() != CAppMessageEvent::EventType())
        return QObject::event(e);
    switch (static_cast<CAppMessageEvent*>(e)->Message())
    {
    case AppMsg::PlaybackFileDone:
        OnPlaybackFileDone();
        return true;
    case AppMsg::PlaybackAllDone:
        m_allFilesDone = true;
        m_boxes.Show(nullptr, QStringLiteral("Playback Completed - All Files"));
        return true;
    case AppMsg::LoggingOn:
    case AppMsg::LoggingOff:
        // While playing the title tells of the playback, and the report's logging state waits.
        if (m_playing)
            return false;
        OnLoggingReport(static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::LoggingOn);
        return true;
    default:
        return false;
    }
}

void CConsoleState::StartTimer(Timer t, int periodMs)
{
    // Without this a second start would overwrite the id of a timer that still runs, and it could
    // no longer be killed.
    StopTimer(t);
    TimerId(t) = startTimer(periodMs);
    m_reportPeriod = periodMs;
}

void CConsoleState::StopTimer(Timer t)
{
    // An id of 0 means no timer; startTimer() also returns 0 when it fails, so a failed start
    // reads as not running.
    int& id = TimerId(t);
    if (id)
        killTimer(id);
    id = 0;
}

bool CConsoleState::TimerRunning(Timer) const
{
    return m_reportTimer != 0;
}

int CConsoleState::TimerPeriod(Timer t) const
{
    // m_reportPeriod keeps its last value after a stop, so it counts only while the timer runs.
    if (!TimerRunning(t))
        return 0;
    return m_reportPeriod;
}

void CConsoleState::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_reportTimer && m_reportTimer)
    {
        RefreshReport();
        return;
    }
    QObject::timerEvent(e);
}
