#pragma once

#include "intake/RecordTargets.h"

// How the alert shows: the console's lamp 1050 and the warning sound of timer 3.
class IAlarmAlertView
{
public:
    virtual ~IAlarmAlertView() = default;
    enum Colour
    {
        Green,
        Red
    };
    virtual void ShowAlarmLamp(Colour colour, bool lit, bool round, bool blink) = 0;
    // The warning every 2 s while on.
    virtual void SoundAlarm(bool on) = 0;
    // A raised alarm brings a minimised console back.
    virtual void RestoreConsole() = 0;
};

// The console's alarm alert: raised by the record road for every alarm message, lowered by the alarm
// list as entries stop being active, cleared by a passed health check. The lamp and the sound follow
// the count of alarms raised and not yet lowered.
class CAlarmAlert : public IAlarmAlert
{
public:
    void SetView(IAlarmAlertView* view) { m_view = view; }

    void RaiseAlarmAlert() override;
    void LowerAlarmAlert() override;
    void ClearAlarmAlert() override;
    // "Mute": the sound stops until the count has fallen to 0 and an alarm is raised again.
    void Mute();
    // At the end of the console's initialisation.
    void ResetCount() { m_count = 0; }

    int Count() const { return m_count; }
    bool Sounding() const { return m_sounding; }

private:
    void Lamp(IAlarmAlertView::Colour colour, bool lit, bool round, bool blink);
    void Sound(bool on);

    IAlarmAlertView* m_view = nullptr;
    int m_count = 0;
    bool m_sounding = false;
};
