#pragma once

#include "controls/ConsolePages.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <span>

class CColourStatic;
class CControllerSession;
class CDisplayManager;
class CShadeButton;
class QComboBox;
class QLineEdit;
class QTimer;

// The ranges of both side-scans, metres.
inline constexpr std::array<int, 7> SidescanRangeSteps{25, 50, 75, 150, 200, 300, 400};
// The receiver gains of the sub-bottom profiler.
inline constexpr std::array<int, 12> SbpGainSteps{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};

// The control ids the three pages share.
namespace EdgeTechId
{
constexpr int Hidden = 1;
constexpr int Accept = 1001; // SBP only
constexpr int PulseFiles = 1077;
constexpr int Period = 1083; // SBP only
// Beside the read-outs: what the sonar's own pings show to be in force.
constexpr int InForceFirst = 1901;
constexpr int InForcePower = 1902;
constexpr int InForcePeriod = 1903; // SBP only
} // namespace EdgeTechId

// A stepped setting's read-out and its two arrows.
struct EdgeTechStepIds
{
    int readout, up, down;
};

// What sets the three EdgeTech pages apart.
struct EdgeTechPageTraits
{
    int kind; // run-list kind: 0 SBP, 1 SSS LF, 2 SSS HF; also the device until one is attached
    const char* title;
    const char* firstLabel;
    std::span<const int> steps; // of the first setting
    EdgeTechStepIds first;
    EdgeTechStepIds power;
    int ping, update;
    bool pingPeriod; // the SBP's period edit with "Accept"
};

// One EdgeTech sonar's page: the first setting (range or receiver gain) and the transmit power stepped
// with arrows, pinging on or off, the sonar's pulse files, and "UPDATE" to send them. Nothing leaves the
// page before "UPDATE" (or the SBP's "Accept").
//
// Beside each read-out the page shows what the sonar's own pings say is in force, "—" where no ping has
// come (or none for a while) or where a ping says nothing of it: a side-scan ping gives its range (from
// its samples and their interval), a sub-bottom ping only its time, so the SBP page shows the period
// between its pings. Neither carries the power or the receiver gain.
class CEdgeTechPage : public QWidget, public IEdgeTechPageCalls, public ISideScanSink, public ISubBottomSink
{
    Q_OBJECT
public:
    static constexpr const char* NotKnown = "\u2014";
    // Without a ping for this long (or three ping periods, if longer) the values in force are not known.
    static constexpr int QuietMs = 5000;

    // displays: where the SBP page writes the sub-bottom waterfall's caption; may be null.
    CEdgeTechPage(const EdgeTechPageTraits& traits, TSettingsSection<EdgeTechSettings>& settings,
                  CControllerSession* session, CDisplayManager* displays, QWidget* parent);
    // Keeps the page's fields.
    ~CEdgeTechPage() override;

    QWidget* Control(int id) const;
    const EdgeTechPageTraits& Traits() const { return m_traits; }

    void AttachDevice(int index) override;
    void AddPulseFile(const QString& name) override;

    // The pings of every sonar: each page takes its own sonar's.
    void OnSideScan(const SideScanLine& line) override;
    void OnSubBottom(const SubBottomLine& line) override;
    // No ping for the quiet time: what holds is no longer known.
    void PingsStopped();
    bool WatchingPings() const;

    // The page's actions as its buttons run them; ctrl: the Ctrl key was held.
    void OnFirstUp();
    void OnFirstDown();
    void OnPowerUp(bool ctrl);
    void OnPowerDown(bool ctrl);
    void OnPing();
    void OnUpdate();
    void OnAccept();

    int Device() const { return m_device; }
    int StepIndex() const { return m_step; }
    int StepValue() const { return m_traits.steps[size_t(m_step)]; }
    int Power() const { return m_power; }
    int PingState() const { return m_ping; }
    float PingPeriod() const { return m_period; }
    // The names of the pulse-file list, in the order shown.
    QStringList PulseFiles() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void LoadFields();
    void StoreFields();
    void RefreshReadouts();
    void SendPulse();
    void ShowCaption();
    // A ping of this page's sonar at the given time: the period between pings and the quiet watch.
    void TakePingTime(const QvTime& time);

    EdgeTechPageTraits m_traits;
    TSettingsSection<EdgeTechSettings>& m_settings;
    CControllerSession* m_session;
    CDisplayManager* m_displays;

    int m_device;
    int m_step = 0;
    int m_power = 0;
    int m_ping = 1;
    float m_period = 0.0f;
    // The Ctrl key as the last press on a power arrow found it.
    bool m_ctrlHeld = false;

    // The time of the last ping (seconds since the year began; negative before one), the period between
    // the last two (ms; 0 when not known).
    double m_lastPing = -1.0;
    double m_periodInForce = 0.0;
    QTimer* m_quiet = nullptr;

    CColourStatic* m_first = nullptr;
    CColourStatic* m_powerText = nullptr;
    CColourStatic* m_firstInForce = nullptr;
    CColourStatic* m_powerInForce = nullptr;
    CColourStatic* m_periodInForceText = nullptr;
    CShadeButton* m_pingButton = nullptr;
    QComboBox* m_files = nullptr;
    QLineEdit* m_periodEdit = nullptr;
};

class CSidescanHfPage : public CEdgeTechPage
{
    Q_OBJECT
public:
    static const EdgeTechPageTraits Table;
    CSidescanHfPage(TSettingsSection<EdgeTechSettings>& settings, CControllerSession* session,
                    QWidget* parent = nullptr);
};

class CSidescanLfPage : public CEdgeTechPage
{
    Q_OBJECT
public:
    static const EdgeTechPageTraits Table;
    CSidescanLfPage(TSettingsSection<EdgeTechSettings>& settings, CControllerSession* session,
                    QWidget* parent = nullptr);
};

class CSubBottomPage : public CEdgeTechPage
{
    Q_OBJECT
public:
    static const EdgeTechPageTraits Table;
    CSubBottomPage(TSettingsSection<EdgeTechSettings>& settings, CControllerSession* session,
                   CDisplayManager* displays, QWidget* parent = nullptr);
};
