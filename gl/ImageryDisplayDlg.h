#pragma once

#include "displays/DisplayWindow.h"
#include "settings/RecordSections.h"

class CMoveResizeWatcher;
class CWedgeDisplay;

// Display 9, "Imagery Display": the multibeam's water-column image of the latest ping as a fan. Its
// client area is the wedge display. It keeps its place in the settings record.
class CImageryDisplayDlg : public CDisplayWindow
{
    Q_OBJECT
public:
    static constexpr int TemplateId = 211;
    static constexpr int WedgeControlId = 1255;
    static constexpr int MinimumWidth = 200, MinimumHeight = 225;

    explicit CImageryDisplayDlg(TSettingsSection<ImagerySettings>& settings, QWidget* parent = nullptr);
    ~CImageryDisplayDlg() override;

    void SetDisplayRange(double metres) override;
    void SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count) override;
    void OnBeamTimes(const float* times, unsigned count, double soundSpeed) override;
    void OnImageData(const unsigned char* data, unsigned beams, unsigned samples) override;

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
};
