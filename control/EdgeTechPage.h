#pragma once

#include "controls/ConsolePages.h"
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
class CEdgeTechPage : public QWidget, public IEdgeTechPageCalls
{
    Q_OBJECT
public:
    // displays: where the SBP page writes the sub-bottom waterfall's caption; may be null.
    CEdgeTechPage(const EdgeTechPageTraits& traits, TSettingsSection<EdgeTechSettings>& settings,
                  CControllerSession* session, CDisplayManager* displays, QWidget* parent);
    // Keeps the page's fields.
    ~CEdgeTechPage() override;

    QWidget* Control(int id) const;
    const EdgeTechPageTraits& Traits() const { return m_traits; }

    void AttachDevice(int index) override;
    void AddPulseFile(const QString& name) override;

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

    CColourStatic* m_first = nullptr;
    CColourStatic* m_powerText = nullptr;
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
