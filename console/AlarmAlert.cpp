/*
 * Keeps a count of open alarms and passes on its turning points: the step from 0 to 1 starts the
 * sound and the blinking red lamp, the step back to 0 ends both.
 */
#include "console/AlarmAlert.h"

void CAlarmAlert::Lamp(IAlarmAlertView::Colour colour, bool lit, bool round, bool blink)
{
    if (m_view)
        m_view->ShowAlarmLamp(colour, lit, round, blink);
}

void CAlarmAlert::Sound(bool on)
{
    m_sounding = on;
    if (m_view)
        m_view->SoundAlarm(on);
}

void CAlarmAlert::RaiseAlarmAlert()
{
    if (m_count == 0)
    {
        Sound(true);
        Lamp(IAlarmAlertView::Red, true, false, true);
    }
    // Done for each raise, even with the sound muted or the lamp already red.
    if (m_view)
        m_view->RestoreConsole();
    ++m_count;
}

void CAlarmAlert::LowerAlarmAlert()
{
    if (m_count == 0)
    {
        Lamp(IAlarmAlertView::Green, true, false, false);
        return;
    }
    if (--m_count == 0)
    {
        Sound(false);
        Lamp(IAlarmAlertView::Green, true, false, false);
    }
}

void CAlarmAlert::ClearAlarmAlert()
{
    if (m_count == 0)
    {
        Lamp(IAlarmAlertView::Green, true, false, false);
        return;
    }
    // m_count stays, so a later LowerAlarmAlert still counts down.
    Sound(false);
    Lamp(IAlarmAlertView::Green, true, true, false);
}

void CAlarmAlert::Mute()
{
    Sound(false);
}
