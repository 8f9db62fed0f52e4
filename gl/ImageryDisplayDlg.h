#pragma once

#include "displays/DisplayWindow.h"
#include "gl/WedgeModel.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

#include <array>

class CMoveResizeWatcher;
class CWedgeDisplay;

// Display 9, "Imagery Display": the multibeam's water-column image of the latest ping as a fan. Its
// client area is the wedge display. It keeps its place in the settings record. From the record road it
// takes the display range and the sound speed of the multibeam's settings, the beam angles, each ping's
// bottom detections and the water-column images.
class CImageryDisplayDlg : public CDisplayWindow,
                           public IMultibeamSettingsSink,
                           public IBeamGeometrySink,
                           public IBathymetrySink,
                           public IWaterColumnSink
{
    Q_OBJECT
public:
    static constexpr int TemplateId = 211;
    static constexpr int WedgeControlId = 1255;
    static constexpr int MinimumWidth = 200, MinimumHeight = 225;

    explicit CImageryDisplayDlg(TSettingsSection<ImagerySettings>& settings, QWidget* parent = nullptr);
    ~CImageryDisplayDlg() override;

    void OnMultibeamSettings(const QvSonarSettings& settings) override;
    // The across angles turned to angles from the horizontal (3pi/2 - a) and the beams in use found.
    void OnBeamGeometry(const BeamGeometry& geometry) override;
    // With the sound speed of the last settings, 0 before the first.
    void OnBathymetry(const MultibeamPing& ping) override;
    void OnWaterColumn(const WaterColumn& image) override;

    void SetDisplayRange(double metres);
    void SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count);
    // The travel times (count floats) of a bathymetry record and the last sound speed.
    void OnBeamTimes(const float* times, unsigned count, double soundSpeed);
    // beams x samples bytes, row r holding sample r of every beam.
    void OnImageData(const unsigned char* data, unsigned beams, unsigned samples);
    double SoundSpeed() const { return m_soundSpeed; }

    // The beams in use among n angles from the horizontal: all of them (count 0) when the first is not 0,
    // else from the first that is not 0 to the one before a 0 past the middle; false when none is.
    static bool BeamsInUse(const float* angles, unsigned n, unsigned& first, unsigned& last, unsigned& count);

    CWedgeDisplay* WedgeWindow() const { return m_wedge; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }
    bool IsInitialised() const { return m_initialised; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnMoveResizeEnd();

    TSettingsSection<ImagerySettings>& m_settings;
    CWedgeDisplay* m_wedge = nullptr;
    CMoveResizeWatcher* m_watcher = nullptr;
    bool m_initialised = false;
    double m_soundSpeed = 0.0;
    // The angles from the horizontal of the last geometry record; the wedge keeps no more beams.
    std::array<float, CWedgeModel::MaxBeams> m_angles{};
};
