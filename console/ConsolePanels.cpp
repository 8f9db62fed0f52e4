/*
 * Keeps groups of console controls in step with the state behind them: display buttons, report
 * lamps, alarm lamp and sound, window height and the lost-record label. A display button's press
 * flips a flag, tells the display manager, restyles the button and stores the flag, and start-up
 * replays stored flags through that same path. A report button's press goes to the report if one
 * is set, and the lamps change only when the shown view is reported back. Size steps work on
 * rectangles that must be taken before a step is set.
 */
#include "console/ConsolePanels.h"

#include "console/ConsoleState.h"
#include "controls/LampStatic.h"
#include "controls/ShadeButton.h"
#include "displays/DisplayManager.h"
#include "platform/ColourRef.h"
#include "platform/Sound.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace
{
// The order in which stored display flags are applied at start-up.
constexpr int RestoreOrder[CDisplayButtons::Count] = {0, 1, 2, 8, 3, 4, 5, 6, 7, 9};

// Report view buttons: their lamps, the view they show, and whether that view needs the link.
struct ReportView
{
    int button;
    int lamp;
    int view;
    bool needsLink;
};
constexpr ReportView ReportViews[] = {{1007, 1063, CSystemReport::ViewGeneral, false},
                                      {1008, 1064, CSystemReport::ViewRunlist, true},
                                      {1009, 1065, CSystemReport::ViewModules, true},
                                      {1150, 1151, CSystemReport::ViewHealth, true}};

// A null widget or one that is not a lamp is ignored, since qobject_cast yields null for both.
void YellowLamp(QWidget* w, bool lit)
{
    if (auto* lamp = qobject_cast<CLampStatic*>(w))
        lamp->SetLamp(CLampStatic::Yellow, lit ? CLampStatic::Lit : CLampStatic::Dark, CLampStatic::Circular);
}
} // namespace

void ShadeLook(QWidget* w, int type, int granularity, int highlight, int colouring, int r, int g, int b)
{
    auto* button = qobject_cast<CShadeButton*>(w);
    if (!button)
        return;
    // The same values as text, for example "7,8,20,14,0,80,244" for a shown display's button.
    button->setProperty("shade", QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                     .arg(type)
                                     .arg(granularity)
                                     .arg(highlight)
                                     .arg(colouring)
                                     .arg(r)
                                     .arg(g)
                                     .arg(b));
    button->SetShade(type, granularity, highlight, colouring, colour::Rgb(r, g, b));
}

// --- Display buttons ---

CDisplayButtons::CDisplayButtons(TSettingsSection<DisplayFlags>& flags, CDisplayManager& displays,
                                 const std::array<QWidget*, Count>& buttons)
    : m_flags(flags), m_displays(displays), m_buttons(buttons)
{
}

void CDisplayButtons::Style(int index)
{
    QWidget* b = m_buttons[size_t(index)];
    if (m_shown[size_t(index)])
        ShadeLook(b, 7, 8, 20, 14, 0, 80, 244);
    else
        ShadeLook(b, 7, 8, 20, 4, 55, 55, 255);
    // The button may be null: ShadeLook skips it through its cast, but update() needs this check.
    if (b)
        b->update();
}

// An index outside 0 to 9 is ignored.
void CDisplayButtons::Toggle(int index)
{
    if (index < 0 || index >= Count)
        return;
    bool& shown = m_shown[size_t(index)];
    if (shown)
        m_displays.HideDisplay(index);
    else
    {
        if (m_beforeShow)
            m_beforeShow(index);
        m_displays.ShowDisplay(index);
    }
    shown = !shown;
    Style(index);
    // The lambda captures the flag's new value as a copy, although shown is a reference here.
    m_flags.Change([index, shown](DisplayFlags& f) { f.shown[size_t(index)] = shown ? 1 : 0; });
}

// The check keeps a notice about a display already marked hidden from opening it again through
// Toggle.
void CDisplayButtons::DisplayClosed(int index)
{
    if (Shown(index))
        Toggle(index);
}

bool CDisplayButtons::Shown(int index) const
{
    return index >= 0 && index < Count && m_shown[size_t(index)];
}

void CDisplayButtons::Restore()
{
    // A copy, because each Toggle below writes to the same settings record. Toggle flips, so this
    // relies on all displays still being hidden.
    const DisplayFlags stored = m_flags.Get();
    for (int i : RestoreOrder)
        if (stored.shown[size_t(i)] == 1)
            Toggle(i);
}

// --- Report view buttons ---

CReportViewButtons::CReportViewButtons(Control control, const CConsoleState& state)
    : m_control(std::move(control)), m_state(state)
{
}

void CReportViewButtons::Press(int buttonId)
{
    for (const ReportView& v : ReportViews)
    {
        if (v.button != buttonId)
            continue;
        // With the link down, 1008 does nothing while 1007 still works; a button whose lamp is
        // already lit is ignored too.
        if ((v.needsLink && !m_state.LinkIsUp()) || m_currentLamp == v.lamp)
            return;
        // The lamps follow the view the report shows; without a report they follow the button.
        if (m_report)
            m_report->ShowView(v.view);
        else
            ReportViewShown(v.view);
        return;
    }
}

void CReportViewButtons::ReportViewShown(int view)
{
    for (const ReportView& v : ReportViews)
    {
        // A view missing from the table leaves the lamps as they are.
        if (v.view != view || m_currentLamp == v.lamp)
            continue;
        YellowLamp(m_control(v.lamp), true);
        // 0 means that no lamp has been lit yet, so there is none to put out.
        if (m_currentLamp)
            YellowLamp(m_control(m_currentLamp), false);
        m_currentLamp = v.lamp;
    }
}

// --- Alarm group ---

CAlarmPanel::CAlarmPanel(QWidget& console, CLampStatic& lamp, QWidget& viewButton)
    : QObject(&console), m_console(console), m_lamp(lamp), m_viewButton(viewButton), m_sound(new QTimer(this))
{
    m_sound->setInterval(2000);
    connect(m_sound, &QTimer::timeout, this, [] { platform::Sound().PlayWave(AlarmSoundId); });
}

void CAlarmPanel::ShowAlarmLamp(Colour colour, bool lit, bool round, bool blink)
{
    if (blink)
        m_lamp.StartBlink(50);
    else
        m_lamp.StopBlink();
    m_lamp.SetLamp(colour == Red ? CLampStatic::Red : CLampStatic::Green,
                   lit ? CLampStatic::Lit : CLampStatic::Dark,
                   round ? CLampStatic::Circular : CLampStatic::Square);
}

// The first sound comes one full interval, 2000 ms, after the start; starting a running timer
// begins the interval anew.
void CAlarmPanel::SoundAlarm(bool on)
{
    if (on)
        m_sound->start();
    else
        m_sound->stop();
}

int CAlarmPanel::SoundPeriod() const
{
    return m_sound->isActive() ? m_sound->interval() : 0;
}

void CAlarmPanel::RestoreConsole()
{
    // Without this check showNormal() would also take a maximised console out of that state.
    if (m_console.isMinimized())
        m_console.showNormal();
}

void CAlarmPanel::ToggleAlarmDisplay()
{
    // The QPointer turns null by itself when the alarm display is destroyed.
    if (!m_alarmDisplay)
        return;
    if (m_alarmDisplay->isHidden())
    {
        m_alarmDisplay->show();
        m_alarmDisplay->update();
        ShadeLook(&m_viewButton, 8, 8, 20, 14, 0, 80, 244);
    }
    else
    {
        m_alarmDisplay->hide();
        ShadeLook(&m_viewButton, 8, 8, 20, 4, 55, 55, 255);
    }
}

// --- Size steps ---

void CConsoleSizeSteps::Take(const QRect& console, const QRect& frame1, const QRect& frame2)
{
    m_rects[0] = console;
    m_rects[1] = frame1;
    m_rects[2] = frame2;
}

int CConsoleSizeSteps::Height(int step) const
{
    return step >= 0 && step <= 2 ? m_rects[step].height() : 0;
}

// Every step keeps the initial width; only the height differs.
void CConsoleSizeSteps::SetStep(int step)
{
    m_step = step;
    m_console.setFixedSize(m_rects[0].width(), Height(step));
    m_settings.Change([step](ConsoleSettings& c) { c.sizeStep = uint32_t(step); });
    m_console.update();
}

// A smaller window means a higher step number, and step 2 is the end.
void CConsoleSizeSteps::Smaller()
{
    if (m_step < 2)
        SetStep(m_step + 1);
}

void CConsoleSizeSteps::Larger()
{
    if (m_step > 0)
        SetStep(m_step - 1);
}

// Going through Smaller() makes SetStep resize the window: a stored 2 sets step 1, then shrinks to
// step 2 with the height of the second frame. Any value other than 1 or 2 leaves the window and
// step untouched.
void CConsoleSizeSteps::Restore(uint32_t stored)
{
    if (stored == 1)
    {
        m_step = 0;
        Smaller();
    }
    else if (stored == 2)
    {
        m_step = 1;
        Smaller();
    }
}

void CLostRecordsView::ShowLostRecords(uint64_t lost)
{
    m_label.setText(QStringLiteral("Lost: %1").arg(lost));
    m_label.setVisible(lost > 0);
}
