#pragma once

#include "controls/CustomValueDlg.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>

class CMoveResizeWatcher;
class CRollView;
class CPitchView;
class CTimeSeriesPlot;
class QAction;
class QCheckBox;
class QComboBox;
class QMenuBar;
class QSplitter;

// "Attitude Time Series Display" (display 3): two strip charts stacked in a split the operator can drag.
// "Series 1" plots roll, pitch, roll rate and pitch rate in degrees (per second), "Series 2" easting,
// northing and depth rate in m/s. Check boxes with colour swatches switch the lines, the menu sets the
// colours and the scale of each chart, and "Update Rate" thins the redraws. The charts belong to the
// application and outlive the window. Every change is kept in its settings.
class CAttitudeTimeSeries : public CDisplayWindow, public INavigationSink
{
    Q_OBJECT
public:
    enum ControlId
    {
        IdRoll = 1147,
        IdPitch = 1118,
        IdRollRate = 1148,
        IdPitchRate = 1120,
        IdEastRate = 1122,
        IdNorthRate = 1123,
        IdDepthRate = 1124,
        IdRollSwatch = 1125, // the swatches follow in series order to 1131
        IdUpdateRate = 1152,
        IdChartArea = 1040,
        IdSplitter = 0xE900
    };
    // Menu 156.
    enum MenuId
    {
        IdAxes1 = 32782,
        IdBackground1 = 32781,
        IdRollColour = 32825,
        IdPitchColour = 32826,
        IdRollRateColour = 32827,
        IdPitchRateColour = 32828,
        IdText1 = 32801,
        IdAxes2 = 32785,
        IdBackground2 = 32784,
        IdEastRateColour = 32829,
        IdNorthRateColour = 32830,
        IdDepthRateColour = 32831,
        IdText2 = 32802,
        IdScale1Other = 32799,
        IdScale2Other = 32800
    };
    static constexpr int SeriesCount = 7;
    static constexpr int MenuResource = 156;
    // The scale items of each chart: +/- 5, 15, 30, 45, 90, 180.
    static constexpr std::array<int, 6> Scales{5, 15, 30, 45, 90, 180};
    static constexpr std::array<int, 6> Scale1Ids{32787, 32788, 32789, 32790, 32798, 32791};
    static constexpr std::array<int, 6> Scale2Ids{32792, 32793, 32794, 32795, 32797, 32796};

    CAttitudeTimeSeries(TSettingsSection<AttitudeSettings>& settings, CTimeSeriesPlot& series1,
                        CTimeSeriesPlot& series2, QWidget* parent = nullptr);
    ~CAttitudeTimeSeries() override;

    void OnNavigation(const QvNavigation& nav) override;

    QWidget* Control(int id) const;
    QAction* MenuAction(int id) const { return m_actions.value(id, nullptr); }
    QMenuBar* MenuBar() const { return m_menuBar; }
    int MenuResourceId() const { return MenuResource; }
    QSplitter* Splitter() const { return m_splitter; }
    CRollView* RollView() const { return m_rollView; }
    CPitchView* PitchView() const { return m_pitchView; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }
    // The custom value dialog while "Other..." has it open.
    CCustomValueDlg* CustomValueDialog() const { return m_customDlg; }
    std::uint32_t SeriesColour(int series) const { return m_seriesColour[size_t(series)]; }
    bool SeriesEnabled(int series) const { return m_enabled[size_t(series)]; }
    int ChartScale(int chart) const { return m_scale[size_t(chart)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Series
    {
        int checkId;
        const char* text;
        int chart; // 0 Series 1, 1 Series 2
        int line;  // 1..4
        int colourMenuId;
    };
    static const std::array<Series, SeriesCount> SeriesTable;

    void BuildMenu();
    void BuildControls();
    void Open();
    void ApplySettings();
    void StoreSettings();
    void OnCheckBox(int series);
    void OnUpdateRate(int position);
    void OnScale(int chart, int scale, int itemId);
    void OnOtherScale(int chart);
    void FinishOtherScale(int chart, bool confirmed, double value);
    void MarkScale(int chart, int itemId);
    void OnSeriesColour(int series);
    void OnChartColour(int chart, int which);
    void OnMoveResizeEnd();
    void PlaceSplitter();
    CTimeSeriesPlot& Chart(int chart) const { return chart == 0 ? m_series1 : m_series2; }

    TSettingsSection<AttitudeSettings>& m_settings;
    CTimeSeriesPlot& m_series1;
    CTimeSeriesPlot& m_series2;
    QMenuBar* m_menuBar = nullptr;
    QHash<int, QAction*> m_actions;
    QHash<int, QWidget*> m_controls;
    std::array<QCheckBox*, SeriesCount> m_checks{};
    std::array<QWidget*, SeriesCount> m_swatches{};
    QComboBox* m_updateRate = nullptr;
    QWidget* m_chartArea = nullptr;
    QSplitter* m_splitter = nullptr;
    CRollView* m_rollView = nullptr;
    CPitchView* m_pitchView = nullptr;
    CMoveResizeWatcher* m_watcher = nullptr;
    QPointer<CCustomValueDlg> m_customDlg;

    std::array<bool, SeriesCount> m_enabled{};
    std::array<std::uint32_t, SeriesCount> m_seriesColour{};
    std::array<std::uint32_t, 2> m_backgroundColour{};
    std::array<std::uint32_t, 2> m_axesColour{};
    std::array<std::uint32_t, 2> m_textColour{};
    std::array<int, 2> m_scale{15, 15};
    std::array<int, 2> m_markedScaleItem{};
    unsigned m_updatePosition = 0;
    QRect m_initialClientRect;
    QRect m_initialPaneRect;
    bool m_opened = false;
};
