#pragma once

#include "console/AlarmAlert.h"
#include "console/ConsoleIds.h"
#include "console/ConsolePanels.h"
#include "console/ConsoleState.h"
#include "displays/DisplayWindow.h"
#include "displays/FirstPlacement.h"
#include "monitor/SystemReport.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QPushButton;
class CConsoleTabCtrl;
class CLampStatic;
class QWidget;
class CMoveResizeWatcher;
class CDisplayManager;
class CSettings;

// The system's main window: logging and playback buttons, mode box, alarm lamp, system report with its
// views, the ten display buttons, size steps, clock, QUIT and the settings pages. It shows the console's
// state and its alarm alert and sends its buttons' intent to them; the program puts the parts together.
class CConsoleDlg : public QDialog, public IConsoleView
{
    Q_OBJECT
public:
    static const char* const QuitQuestion;

    // settings: the console's place and size step, which display windows are shown, and whether each
    // window has a place of its own yet.
    CConsoleDlg(CSettings& settings, CConsoleState& state, CAlarmAlert& alert, CDisplayManager& displays,
                QWidget* parent = nullptr);
    ~CConsoleDlg() override;

    // The report behind list 1006 and its view buttons; null: as without a report.
    void SetReport(CSystemReport* report);
    // The alarm display "View" shows and hides; null: "View" does nothing.
    void SetAlarmDisplay(QWidget* alarmDisplay) { m_alarm->SetAlarmDisplay(alarmDisplay); }

    // The initialisation steps of the window, in the system's order; the program runs its own (pages,
    // report, displays) between them.
    void PrepareWindow();
    void PrepareTabs();
    void StartClock();
    void ApplySettings();

    // Who shows what the parts tell.
    IDisplayOwner& DisplayOwner() { return *m_displayButtons; }
    IAlarmAlertView& AlarmView() { return *m_alarm; }
    IReportViewWatcher& ReportViews() { return *m_reportViews; }
    IRecordLossView& LossView() { return *m_lossView; }

    void ToggleDisplay(int index) { m_displayButtons->Toggle(index); }
    bool DisplayShown(int index) const { return m_displayButtons->Shown(index); }
    int SizeStep() const { return m_sizes.Step(); }
    // The height of each size step, from the rectangles taken at initialisation.
    int StepHeight(int step) const { return m_sizes.Height(step); }
    // The clock's timer (1) and the alarm sound's (3) in ms; 0 while not running.
    int ClockPeriod() const;
    int AlarmSoundPeriod() const { return m_alarm->SoundPeriod(); }

    void ShowTitle(const QString& title) override;
    void ShowMode(int mode) override;
    void EnableModeBox(bool enabled) override;

    // The control of template 102 with the given id, or null.
    QWidget* Control(int id) const;
    CConsoleTabCtrl* TabCtrl() const { return m_tabs; }
    // Tab page i (0 "Setup" .. 6 "Playback"); null before the pages exist and after they have gone.
    QWidget* Page(int index) const;

    // Asks the quit question; on Yes closes the console. Returns whether it closed.
    bool AskQuit();
    // The survey map's button in its shown or hidden look.
    void ShowMapShown(bool shown);

signals:
    // QUIT was confirmed: the program closes its parts and ends.
    void QuitConfirmed();
    // The survey map's button was pressed: the program shows or hides the map.
    void MapButtonPressed();

protected:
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
    void UpdateClock();
    void OnMoveResizeEnd();

    TSettingsSection<ConsoleSettings>& m_settings;
    CConsoleState& m_state;
    CDisplayManager& m_displays;
    bool m_closing = false;
    QHash<int, QWidget*> m_controls;
    CConsoleTabCtrl* m_tabs = nullptr;
    QComboBox* m_modeBox = nullptr;
    QTimer* m_clock = nullptr;
    QImage m_bitmap186;
    QMenu* m_contextMenu = nullptr;
    CMoveResizeWatcher* m_moveWatcher = nullptr;
    CConsoleSizeSteps m_sizes;
    std::unique_ptr<CDisplayButtons> m_displayButtons;
    std::unique_ptr<CFirstPlacement> m_firstPlacement;
    std::unique_ptr<CReportViewButtons> m_reportViews;
    std::unique_ptr<CLostRecordsView> m_lossView;
    CAlarmPanel* m_alarm = nullptr;
};
