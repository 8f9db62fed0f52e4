#pragma once

#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

class CBathyDisplay;
class CMoveResizeWatcher;
class QAction;
class QMenuBar;

// Display 8, "2D Bathymetry": the latest multibeam ping as a swath profile. Its whole client area
// below the menu is the profile window; "Settings" > "Point Color" picks the point colour. It keeps its
// place and the colour in the settings record. It takes the sound speed and the beam spacing of the
// multibeam's settings and each ping's bottom detections from the record road.
class CBathyDisplayDlg : public CDisplayWindow, public IMultibeamSettingsSink, public IBathymetrySink
{
    Q_OBJECT
public:
    static constexpr int TemplateId = 197;
    static constexpr int MenuResource = 198;
    static constexpr int IdPointColor = 32837;
    static constexpr int MinimumWidth = 300, MinimumHeight = 300;

    explicit CBathyDisplayDlg(TSettingsSection<BathySettings>& settings, QWidget* parent = nullptr);
    ~CBathyDisplayDlg() override;

    void OnMultibeamSettings(const QvSonarSettings& settings) override;
    void OnBeamSpacing(double degrees) override;
    void OnBathymetry(const MultibeamPing& ping) override;

    void SetSoundSpeed(double metresPerSecond);
    void SetBeamSpacing(double degrees);
    // One ping: the two-way travel time of each of count beams, seconds.
    void OnBeamRanges(const float* times, unsigned count);

    CBathyDisplay* ProfileWindow() const { return m_profile; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    QAction* PointColorAction() const { return m_pointColor; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOutChildren();
    void OnPointColor();
    void OnMoveResizeEnd();

    TSettingsSection<BathySettings>& m_settings;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_pointColor = nullptr;
    CBathyDisplay* m_profile = nullptr;
    CMoveResizeWatcher* m_watcher = nullptr;
};
