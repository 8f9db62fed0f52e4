#pragma once

#include "app/ConsoleSeams.h"
#include "app/ConsoleTargets.h"
#include "link/ControllerSession.h"
#include "intake/RecordIntake.h"
#include "displays/DisplayManager.h"
#include "playback/PlaybackControl.h"
#include "control/ConnectionPage.h"
#include "monitor/SystemReport.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class CConsoleTabCtrl;
class CLampStatic;
class QWidget;
class CMoveResizeWatcher;

// The console's control ids (template 102).
namespace ConsoleId
{
constexpr int Hidden = 1;
constexpr int Tabs = 1000;
constexpr int AlarmView = 1001;
constexpr int ViewNavigation = 1004;
constexpr int ViewDataTable = 1005;
constexpr int ReportList = 1006;
constexpr int ReportGeneral = 1007;
constexpr int ReportRunlist = 1008;
constexpr int ReportModules = 1009;
constexpr int Record = 1011;
constexpr int Stop = 1012;
constexpr int Smaller = 1023;
constexpr int Clock = 1024;
constexpr int PlaybackTime = 1025;
constexpr int Quit = 1026;
constexpr int Larger = 1027;
constexpr int FrameStep1 = 1028;
constexpr int FrameStep2 = 1029;
constexpr int ViewSbp = 1030;
constexpr int Mode = 1031;
constexpr int ViewBathy = 1032;
constexpr int ViewAttitudes = 1043;
constexpr int ViewDepth = 1044;
constexpr int ViewSssHf = 1045;
constexpr int ViewSssLf = 1046;
constexpr int ViewHeading = 1047;
constexpr int AlarmLamp = 1050;
constexpr int RefreshReport = 1062;
constexpr int LampGeneral = 1063;
constexpr int LampRunlist = 1064;
constexpr int LampModules = 1065;
constexpr int LampRefresh = 1067;
constexpr int ReportHealth = 1150;
constexpr int LampHealth = 1151;
constexpr int Mute = 1156;
constexpr int ViewWedge = 1180;
constexpr int ViewAll = 1181;
} // namespace ConsoleId

// The tab pages by index.
namespace ConsolePage
{
constexpr int Setup = 0;
constexpr int Displays = 1;
constexpr int SssHf = 2;
constexpr int SssLf = 3;
constexpr int Sbp = 4;
constexpr int QvSystem = 5;
constexpr int Playback = 6;
constexpr int Count = 7;
} // namespace ConsolePage

// The system's main window: logging and playback buttons, mode box, alarm lamp, system report with its
// views, the ten display buttons, size steps, clock, QUIT and the settings pages.
class CConsoleDlg : public QDialog, public IConnectionConsole
{
    Q_OBJECT
public:
    enum Mode
    {
        ModeCollect = 0,
        ModePlayback = 1
    };

    // The timers by the system's numbers.
    enum Timer
    {
        TimerClock = 1,
        TimerXtf = 2,
        TimerAlarmSound = 3,
        TimerReport = 4
    };

    static constexpr int AlarmSoundId = 194;
    static const char* const QuitQuestion;
    static const char* const IdleTitle;
    static const char* const RecordingTitle;

    explicit CConsoleDlg(QWidget* parent = nullptr);
    ~CConsoleDlg() override;

    // Runs the initialisation in the system's order (the constructor builds the controls).
    // Called once, from the first show or directly.
    void Initialise();
    bool IsInitialised() const { return m_initialised; }

    // The operations other windows call.
    void ToggleDisplay(int index);
    void RaiseAlarmAlert();
    void LowerAlarmAlert();
    void ClearAlarmAlert();
    void SetTimeSync(bool on) override { m_timeSync = on; }
    bool TimeSync() const { return m_timeSync; }
    void SetReportRefresh(int on, int seconds) override;
    void LinkUp() override;
    void RefreshReport();
    // The report went back to its "General" view on its own (a disconnect): the view lamps follow, so
    // the lamp tells which view shows and the other view buttons work again.
    void ReportBackToGeneral();

    // Tab page i (0 "Setup" .. 6 "Playback"); pages exist from start-up whether their tab shows or not.
    // Null before the console is initialised and after it has closed.
    QWidget* Page(int index) const;
    void PostToPage(int index, unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    // The control of template 102 with the given id, or null.
    QWidget* Control(int id) const;
    CConsoleTabCtrl* TabCtrl() const { return m_tabs; }
    CDisplayManager& DisplayManager() { return m_displays; }
    CRecordIntake& Intake() { return m_intake; }
    CControllerSession& Session() { return m_session; }
    CSystemReport& Report() { return m_systemReport; }
    // 0 HF port, 1 HF starboard, 2 LF port, 3 LF starboard, 4 sub-bottom.
    CDataScaler& Scaler(int i) { return m_intake.Scaler(i); }

    // The link, report and players behind the console's buttons; null: as without that piece.
    void SetLink(IConsoleLink* link) { m_link = link; }
    IConsoleLink* Link() const { return m_link; }
    void SetReport(IConsoleReport* report) { m_report = report; }
    void SetPlayback(IConsolePlayback* playback) { m_playback = playback; }

    // State the other parts read.
    int ConsoleMode() const { return m_mode; }
    int SizeStep() const { return m_sizeStep; }
    bool DisplayShown(int index) const;
    bool Recording() const { return m_recording; }
    bool Playing() const { return m_playing; }
    int AlarmCount() const { return m_alarmCount; }
    bool TimerRunning(Timer t) const { return m_timerIds.contains(t); }
    // The period timer t was last started with, 0 while it does not run.
    int TimerPeriod(Timer t) const { return m_timerIds.contains(t) ? m_timerPeriods.value(t) : 0; }
    // The height of each size step, from the rectangles taken at initialisation.
    int StepHeight(int step) const;

    // Playback state the players and the "Playback" page set.
    void SetMultiFile(bool on) { m_multiFile = on; }
    bool MultiFile() const { return m_multiFile; }
    bool AllFilesDone() const { return m_allFilesDone; }
    void ClearAllFilesDone() { m_allFilesDone = false; }
    // Ends a running playback: timers, flags and title (the "Stop" action in mode Playback).
    void StopPlayback();
    // The playback operations of the "Playback" page (the players are the console's).
    void OpenPlaybackFile(bool multiFile, const QString& path, int periodMs)
    {
        m_players.OpenPlaybackFile(multiFile, path, periodMs);
    }
    void SetPlaybackPeriod(int periodMs) { m_players.SetPlaybackPeriod(periodMs); }
    void ClosePlaybackFiles() { m_players.ClosePlaybackFiles(); }
    CPlaybackControl& Players() { return m_players; }
    // Timer 2 at a new period, when it runs.
    void RestartPlaybackTimer(int periodMs);

    // Asks the quit question; on Yes closes the console. Returns whether it closed.
    bool AskQuit();

    // The "Stop" action, also run when a playback file ends.
    void OnStop();

signals:
    // QUIT was confirmed and the console has closed its parts; the program ends with it.
    void Ended();

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildControls();
    void StyleButtons();
    void StartTimer(Timer t, int periodMs);
    void StopTimer(Timer t);
    void OnTimer(int t);
    void UpdateClock();
    void SetSize(int step);
    void OnSmaller();
    void OnLarger();
    void OnRecord();
    void OnModeChanged(int index);
    void OnReportView(int buttonId);
    void OnAlarmView();
    void OnViewAll();
    void OnMoveResizeEnd();
    void SaveSettings();
    void ApplySettings();
    void CloseConsole();
    void SetAlarmLamp(int colour, bool lit, bool round, bool blink);
    void StyleDisplayButton(int index, bool shown);
    void ShowAbout();
    void OnDataReady();
    void OnStatusReady();
    void OnPlaybackFileDone();

    bool m_initialised = false;
    bool m_closing = false;
    int m_mode = ModeCollect;
    bool m_shown[CDisplayManager::DisplayCount]{};
    int m_sizeStep = 0;
    QRect m_consoleRect;
    QRect m_frame1Rect;
    QRect m_frame2Rect;
    bool m_recording = false;
    bool m_playing = false;
    bool m_multiFile = false;
    bool m_allFilesDone = false;
    int64_t m_playbackStart = 0;
    int m_alarmCount = 0;
    bool m_timeSync = false;
    int m_currentViewLamp = 0;
    QHash<int, int> m_timerIds;     // system number -> Qt timer id
    QHash<int, int> m_timerPeriods; // system number -> period in ms
    QString m_idleTitle;
    QString m_recordingTitle;
    QImage m_bitmap186;
    QMenu* m_contextMenu = nullptr;

    QHash<int, QWidget*> m_controls;
    CConsoleTabCtrl* m_tabs = nullptr;
    QComboBox* m_modeBox = nullptr;
    QWidget* m_alarmDisplay = nullptr;
    CMoveResizeWatcher* m_moveWatcher = nullptr;

    CDisplayManager m_displays;
    IConsoleLink* m_link = nullptr;
    IConsoleReport* m_report = nullptr;
    IConsolePlayback* m_playback = nullptr;

    // Last, so that the targets find the console's other members made when they wire themselves in.
    CRecordIntake m_intake;
    CControllerSession m_session;
    CConsoleTargets m_targets{*this, m_intake, m_session};
    CSystemReport m_systemReport;
    CPageReportTargets m_reportTargets{[this](int index) { return Page(index); }};
    CPlaybackControl m_players{*this};
};

// The console of the run (null before it exists or after it is gone).
CConsoleDlg* TheConsole();
