#pragma once

#include "console/AlarmAlert.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordTargets.h"
#include "monitor/SystemReport.h"
#include "settings/RecordSections.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <functional>

class CConsoleState;
class CDisplayManager;
class CLampStatic;
class QLabel;
class QTimer;
class QWidget;

// The groups of the console's controls, each with the state it shows. The console builds the controls
// and hands each group its own.

// A button's shaded look; the values are kept on the button so that its look can be checked.
void ShadeLook(QWidget* w, int type, int granularity, int highlight, int colouring, int r, int g, int b);

// The ten display buttons and the shown flags: show or hide a window, restyle its button, store the flag.
class CDisplayButtons : public IDisplayOwner
{
public:
    static constexpr int Count = 10;

    CDisplayButtons(TSettingsSection<DisplayFlags>& flags, CDisplayManager& displays,
                    const std::array<QWidget*, Count>& buttons);

    void Toggle(int index);
    void DisplayClosed(int index) override;
    bool Shown(int index) const;
    // The flags of the settings record, in the system's order, each as a toggle.
    void Restore();
    // Called with a window's index before it is shown.
    void SetBeforeShow(std::function<void(int index)> beforeShow) { m_beforeShow = std::move(beforeShow); }

private:
    void Style(int index);

    TSettingsSection<DisplayFlags>& m_flags;
    CDisplayManager& m_displays;
    std::array<QWidget*, Count> m_buttons;
    std::array<bool, Count> m_shown{};
    std::function<void(int)> m_beforeShow;
};

// The report's view buttons and their lamps: a view that needs the link is shown only while it is up;
// the lamps follow the view the report shows, whoever changed it.
class CReportViewButtons : public IReportViewWatcher
{
public:
    using Control = std::function<QWidget*(int id)>;
    CReportViewButtons(Control control, const CConsoleState& state);

    void SetReport(CSystemReport* report) { m_report = report; }
    void Press(int buttonId);
    void ReportViewShown(int view) override;

private:
    Control m_control;
    const CConsoleState& m_state;
    CSystemReport* m_report = nullptr;
    int m_currentLamp = 0;
};

// The alarm group: lamp 1050 and the warning sound of timer 3 as the alert says, "View" for the alarm
// display. A raised alarm brings the minimised console back.
class CAlarmPanel : public QObject, public IAlarmAlertView
{
public:
    static constexpr int AlarmSoundId = 194;

    CAlarmPanel(QWidget& console, CLampStatic& lamp, QWidget& viewButton);

    void SetAlarmDisplay(QWidget* alarmDisplay) { m_alarmDisplay = alarmDisplay; }
    void ToggleAlarmDisplay();

    void ShowAlarmLamp(Colour colour, bool lit, bool round, bool blink) override;
    void SoundAlarm(bool on) override;
    void RestoreConsole() override;
    // The sound's timer: running and its period, 0 while it does not run.
    int SoundPeriod() const;

private:
    QWidget& m_console;
    CLampStatic& m_lamp;
    QWidget& m_viewButton;
    QTimer* m_sound;
    QPointer<QWidget> m_alarmDisplay;
};

// The three heights of the console: step 0 its initial height, steps 1 and 2 those of frames 1028 and
// 1029, each with the initial width. A change resizes the window and is saved.
class CConsoleSizeSteps
{
public:
    CConsoleSizeSteps(QWidget& console, TSettingsSection<ConsoleSettings>& settings)
        : m_console(console), m_settings(settings)
    {
    }

    // Taken once, at initialisation.
    void Take(const QRect& console, const QRect& frame1, const QRect& frame2);
    void Smaller();
    void Larger();
    // The stored step, by shrinking from the step above.
    void Restore(uint32_t stored);
    int Step() const { return m_step; }
    int Height(int step) const;

private:
    void SetStep(int step);

    QWidget& m_console;
    TSettingsSection<ConsoleSettings>& m_settings;
    int m_step = 0;
    QRect m_rects[3];
};

// The records the intake could not keep, under the mode box; hidden while none is lost, so the console
// looks as it always did until it matters.
class CLostRecordsView : public IRecordLossView
{
public:
    explicit CLostRecordsView(QLabel& label) : m_label(label) {}
    void ShowLostRecords(uint64_t lost) override;

private:
    QLabel& m_label;
};
