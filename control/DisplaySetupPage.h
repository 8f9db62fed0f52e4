#pragma once

#include "controls/ConsolePages.h"
#include "link/ControllerSession.h"
#include "settings/FileSections.h"
#include "settings/SettingsSection.h"

#include <QWidget>
#include <array>

class CControllerSession;
class CDataScaler;
class CShadeButton;
class QCheckBox;
class QComboBox;
class QListWidget;

namespace DisplaySetupId
{
constexpr int Hidden = 1;
constexpr int Remove = 1002;
constexpr int Requested = 1017;
constexpr int Sensors = 1021;
constexpr int Add = 1070;
constexpr int ScaleHf = 1087;
constexpr int ScaleLf = 1088;
constexpr int ScaleSbp = 1089;
constexpr int ResetHf = 1093;
constexpr int ResetLf = 1094;
constexpr int ResetSbp = 1095;
} // namespace DisplaySetupId

// The "Displays" page: which sensors' data streams the controller sends, and the EdgeTech scaling
// switches. The streams asked for are remembered and subscribed again when the link comes back; the
// switches are kept in the settings and set the scalers from the start.
class CDisplaySetupPage : public QWidget, public IDisplaySetupPageCalls, public ISubscriptions
{
    Q_OBJECT
public:
    // The streams in the page's own order (requested flags, resume and suspend order).
    enum Stream
    {
        StreamHf = 0,
        StreamLf = 1,
        StreamSbp = 2,
        StreamBlueFin = 3,
        StreamMultibeam = 4,
        StreamCount = 5,
        StreamAll = 100,
        StreamNone = -1
    };

    // The five scalers in the console's order: HF port, HF starboard, LF port, LF starboard, SBP.
    using Scalers = std::array<CDataScaler*, 5>;

    // scaling: where the switches are kept; null keeps them for this run only.
    explicit CDisplaySetupPage(CControllerSession* session, const Scalers& scalers = {},
                               TSettingsSection<ScalingSettings>* scaling = nullptr,
                               QWidget* parent = nullptr);

    QWidget* Control(int id) const;

    void AttachSensor(int kind, int device) override;
    void ResumeSubscriptions() override;
    void SuspendSubscriptions() override;

    void OnAdd();
    void OnRemove();

    // The stream the entry's text names.
    static int StreamOfEntry(const QString& text);

    int Device(int kind) const { return m_device.at(size_t(kind)); }
    bool Requested(int stream) const { return m_requested.at(size_t(stream)) != 0; }
    bool Suspended() const { return m_suspended != 0; }
    bool ScalingOn(int sonar) const { return m_scaling.at(size_t(sonar)) != 0; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    bool SubscribeStream(int stream);
    void ResumeAttached(int stream);
    void UnsubscribeRest(int stream);
    void InsertRow(int stream);
    int RowWithMarker(int stream) const;
    void ResetBox();
    void OnScaling(int sonar);
    void ApplyScaling(const ScalingSettings& scaling);
    void OnReset(int sonar);
    int DeviceOfStream(int stream) const;

    CControllerSession* m_session;
    Scalers m_scalers;
    TSettingsSection<ScalingSettings>* m_scalingSettings;
    std::array<int, 5> m_device{-1, -1, -1, -1, -1}; // by run-list kind
    std::array<int, StreamCount> m_requested{};
    int m_suspended = 0;
    std::array<int, 3> m_scaling{}; // HF, LF, SBP

    QComboBox* m_box = nullptr;
    QListWidget* m_list = nullptr;
    CShadeButton* m_add = nullptr;
    CShadeButton* m_remove = nullptr;
    std::array<QCheckBox*, 3> m_scaleBoxes{};
};
