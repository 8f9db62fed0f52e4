#pragma once

#include "settings/RecordSections.h"

#include <QWidget>
#include <array>
#include <optional>

class CColourStatic;
class CControllerSession;
class CShadeButton;
class CSonarDescription;
class QLabel;
class QScrollBar;

// The 41 ranges the range bar selects, metres, ascending.
inline constexpr std::array<float, 41> RangeSteps{
    5,    7.5f, 10,   15,   20,   25,   30,   35,   40,   50,   75,    100,   125,  150,
    175,  200,  250,  300,  350,  400,  500,  750,  1000, 1250, 1500,  1750,  2000, 2500,
    3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 10000, 12500, 15000};

namespace TransceiverId
{
constexpr int Hidden = 1;
constexpr int Update = 1001;
constexpr int Ping = 1119;
constexpr int RangeText = 1169;
constexpr int PowerText = 1170;
constexpr int RateText = 1171;
constexpr int PulseText = 1172;
constexpr int RangeBar = 1173;
constexpr int PowerBar = 1174;
constexpr int RateBar = 1175;
constexpr int PulseBar = 1176;
constexpr int GainBar = 1178;
constexpr int GainText = 1179;
} // namespace TransceiverId

// The platform's scroll codes, as the bars report them.
enum class ScrollCode
{
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8
};

// The ends of a bar, lo <= hi.
struct BarRange
{
    int lo = 0, hi = 0;
};

// The range bar's ends for a description's range limits: indexes into RangeSteps.
BarRange RangeBarEnds(double rangeMin, double rangeMax);
// Where a bar at p within r goes for a scroll code, moving by step; thumb is the thumb's place.
int ScrollTarget(ScrollCode code, int p, BarRange r, int step, int thumb);
// The index of the largest step not above metres, within r.
int RangeStepAtOrBelow(double metres, BarRange r);

// "Sonar Settings I": the multibeam's range, transmit power, maximum ping rate, pulse width, receiver
// gain and pinging. The bars take their scales from the sonar description; the read-outs show what the
// operator chose or what the controller reports; "UPDATE" sends all of it.
class CTransceiverPage : public QWidget
{
    Q_OBJECT
public:
    // The limits of the sonar, as the description gives them (pulse lengths here in microseconds).
    struct Limits
    {
        double rangeMin = 0, rangeMax = 0;
        double gainMin = 0, gainMax = 0;
        double powerMin = 0, powerMax = 0, powerSpan = 0;
        double pulseMinUs = 0, pulseMaxUs = 0;
        double rateMin = 0, rateMax = 0;
    };

    // description: read by ApplyDescription; may be null (the bars then keep their scales).
    CTransceiverPage(TSettingsSection<TransceiverSettings>& settings, CControllerSession* session,
                     const CSonarDescription* description, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    QScrollBar* Bar(int id) const;

    void SetDevice(int device) { m_device = device; }
    int Device() const { return m_device; }

    // The bars' scales from the description; enables the controls.
    void ApplyDescription();
    // One scroll message of bar id; returns the bar's new position.
    int OnScroll(int barId, ScrollCode code, int thumb = 0);
    void OnUpdate();

    // The controller's values; none sends anything or touches the settings.
    int ShowRange(float range);
    int ShowPower(float power);
    int ShowPulseWidth(float seconds);
    int ShowGain(float gain);
    int ShowMaxPingRate(float rate);
    int ShowPingEnable(int state);

    const Limits& SonarLimits() const { return m_limits; }
    float Range() const { return m_range; }
    double Power() const { return m_power; }
    float PulseWidth() const { return m_pulseWidth; }
    float MaxPingRate() const { return m_maxPingRate; }
    float Gain() const { return m_gain; }
    bool PingChecked() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void ReadLimits();
    void EnableControls(bool on);
    void SetBar(int barId, double position);
    void SetText(int textId, const QString& text);

    TSettingsSection<TransceiverSettings>& m_settings;
    CControllerSession* m_session;
    const CSonarDescription* m_description;
    int m_device = 0;
    Limits m_limits;

    float m_range = 0;
    float m_pulseWidth = 0; // s
    float m_maxPingRate = 0;
    double m_power = 0; // percent
    float m_gain = 0;

    // The controller's values that came before the first description: its answers can overtake the
    // description's notice, and they are shown again on the scales it brings.
    bool m_scaled = false;
    struct Early
    {
        std::optional<float> range, power, pulseWidth, gain, maxPingRate;
    } m_early;

    CShadeButton* m_ping = nullptr;
    CShadeButton* m_update = nullptr;
};
