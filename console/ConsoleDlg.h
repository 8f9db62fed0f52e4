#pragma once

#include "console/AlarmAlert.h"
#include "console/ConsoleState.h"
#include "displays/DisplayWindow.h"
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
class CDisplayManager;
class CDryEndConfig;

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
// views, the ten display buttons, size steps, clock, QUIT and the settings pages. It shows the console's
// state and its alarm alert and sends its buttons' intent to them; the program puts the parts together.
class CConsoleDlg : public QDialog,
                    public IConsoleView,
                    public IAlarmAlertView,
                    public IDisplayOwner,
                    public IReportViewWatcher
{
    Q_OBJECT
public:
    // The timers of the window by the system's numbers (2 and 4 are the state's).
    enum Timer
    {
        TimerClock = 1,
        TimerAlarmSound = 3
    };

    static constexpr int AlarmSoundId = 194;
    static constexpr int DisplayCount = 10;
    static const char* const QuitQuestion;

    CConsoleDlg(CDryEndConfig& config, CConsoleState& state, CAlarmAlert& alert, CDisplayManager& displays,
                QWidget* parent = nullptr);
    ~CConsoleDlg() override;

    // The report behind list 1006 and its view buttons; null: as without a report.
    void SetReport(CSystemReport* report) { m_report = report; }
    // The alarm display "View" shows and hides; null: "View" does nothing.
    void SetAlarmDisplay(QWidget* alarmDisplay) { m_alarmDisplay = alarmDisplay; }

    // The initialisation steps of the window, in the system's order; the program runs them between
    // its own (pages, report, displays) and calls Initialised at the end.
    void PrepareWindow();
    void PrepareTabs();
    void StartClock();
    void ApplySettings();

    // The operations other windows call.
    void ToggleDisplay(int index);
    void DisplayClosed(int index) override;

    // The state shown.
    void ShowTitle(const QString& title) override;
    void ShowMode(int mode) override;
    void EnableModeBox(bool enabled) override;
    void ShowAlarmLamp(Colour colour, bool lit, bool round, bool blink) override;
    void SoundAlarm(bool on) override;
    void RestoreConsole() override;
    void ReportViewShown(int view) override;

    // The control of template 102 with the given id, or null.
    QWidget* Control(int id) const;
    CConsoleTabCtrl* TabCtrl() const { return m_tabs; }
    // Tab page i (0 "Setup" .. 6 "Playback"); null before the pages exist and after they have gone.
    QWidget* Page(int index) const;

    int SizeStep() const { return m_sizeStep; }
    bool DisplayShown(int index) const;
    bool TimerRunning(Timer t) const { return m_timerIds.contains(t); }
    // The period timer t was last started with, 0 while it does not run.
    int TimerPeriod(Timer t) const { return m_timerIds.contains(t) ? m_timerPeriods.value(t) : 0; }
    // The height of each size step, from the rectangles taken at initialisation.
    int StepHeight(int step) const;

    // Asks the quit question; on Yes closes the console. Returns whether it closed.
    bool AskQuit();

signals:
    // QUIT was confirmed: the program closes its parts and ends.
    void QuitConfirmed();

protected:
    void timerEvent(QTimerEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildControls();
    void StyleButtons();
    void StartTimer(Timer t, int periodMs);
    void StopTimer(Timer t);
    void UpdateClock();
    void SetSize(int step);
    void OnSmaller();
    void OnLarger();
    void OnReportView(int buttonId);
    void OnAlarmView();
    void OnMoveResizeEnd();
    void SaveSettings();
    void StyleDisplayButton(int index, bool shown);
    void ShowAbout();

    CDryEndConfig& m_config;
    CConsoleState& m_state;
    CAlarmAlert& m_alert;
    CDisplayManager& m_displays;
    CSystemReport* m_report = nullptr;
    QWidget* m_alarmDisplay = nullptr;

    bool m_closing = false;
    bool m_shown[DisplayCount]{};
    int m_sizeStep = 0;
    QRect m_consoleRect;
    QRect m_frame1Rect;
    QRect m_frame2Rect;
    int m_currentViewLamp = 0;
    QHash<int, int> m_timerIds;     // system number -> Qt timer id
    QHash<int, int> m_timerPeriods; // system number -> period in ms
    QImage m_bitmap186;
    QMenu* m_contextMenu = nullptr;

    QHash<int, QWidget*> m_controls;
    CConsoleTabCtrl* m_tabs = nullptr;
    QComboBox* m_modeBox = nullptr;
    CMoveResizeWatcher* m_moveWatcher = nullptr;
};
