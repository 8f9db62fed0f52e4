#pragma once

#include "vehicle/ChartMath.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <array>
#include <cstdint>
#include <deque>

class QPainter;
class QWidget;

// One strip chart of up to four lines scrolling from right to left: the newest value at the right edge,
// 4 pixels per value, a zero line across the middle and a symmetric scale of whole units. The chart's
// ground and left axis are a 721-row trace image (2 rows per unit over +/-180 units) whose band the scale
// chooses is stretched onto the pane image; the lines are drawn onto the pane at the places of the
// trace rows their values map to, so they show the values as they are. Values may arrive before the
// chart is bound to its pane; they are drawn at the first redraw. Colours are 0x00BBGGRR.
class CTimeSeriesPlot
{
public:
    static constexpr int LineCount = 4;
    static constexpr int XStep = 4;

    CTimeSeriesPlot();
    virtual ~CTimeSeriesPlot();
    CTimeSeriesPlot(const CTimeSeriesPlot&) = delete;
    CTimeSeriesPlot& operator=(const CTimeSeriesPlot&) = delete;

    // Binds the chart to its pane; historyLength 0 keeps as many values as a maximised window is wide.
    bool Init(QWidget* window, unsigned historyLength);
    // line 1..4; a full line drops its oldest value first.
    void AddValue(float value, int line);
    // Redraws on every (interval + 1)-th call: asks the pane for a paint.
    void Update();
    // The pane's paint: the chart composed at the given size.
    const QImage& Paint(int left, int top, int right, int bottom);

    void SetLineEnabled(int line, bool enabled);
    void SetBackgroundColour(std::uint32_t colour);
    void SetAxesColour(std::uint32_t colour);
    void SetLineColour(std::uint32_t colour, int line);
    void SetTextColour(std::uint32_t colour);
    // Whole units, taken within 0..180.
    void SetScale(int scale);
    void SetUpdateInterval(unsigned interval);
    // The drawing resources go; the history stays.
    void ReleaseResources();

    const std::deque<float>& History(int line) const;
    unsigned HistoryLength() const { return m_historyLength; }
    bool LineEnabled(int line) const;
    std::uint32_t LineColour(int line) const;
    std::uint32_t BackgroundColour() const { return m_background; }
    std::uint32_t AxesColour() const { return m_axes; }
    std::uint32_t TextColour() const { return m_text; }
    int Scale() const { return m_scale; }
    unsigned UpdateInterval() const { return m_updateInterval; }
    // How many complete redraws Update has asked for.
    unsigned RedrawCount() const { return m_redraws; }
    QWidget* Window() const { return m_window; }
    QRect PaneRect() const { return m_paneRect; }
    const QImage& PaneImage() const { return m_pane; }
    const QImage& TraceImage() const { return m_trace; }

private:
    static bool ValidLine(int line) { return line >= 1 && line <= LineCount; }
    void MakeDrawingTools();
    void Redraw();
    void DrawLine(QPainter& painter, int k, const chart::Band& band);

    std::array<bool, LineCount> m_lineEnabled{};
    unsigned m_updateInterval = 0;
    unsigned m_updateCounter = 0;
    unsigned m_redraws = 0;
    QImage m_trace;
    QImage m_pane;
    QWidget* m_window = nullptr;
    QRect m_paneRect;
    QPen m_axesPenWide, m_axesPenThin;
    std::array<QPen, LineCount> m_linePen;
    QFont m_labelFont;
    bool m_toolsMade = false;
    std::uint32_t m_background = 0xFFFFFF;
    std::uint32_t m_axes = 0x000000;
    std::array<std::uint32_t, LineCount> m_lineColour{0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
    std::uint32_t m_text = 0x000000;
    int m_scale = 180;
    std::array<std::deque<float>, LineCount> m_history;
    unsigned m_historyLength = 0;
    QVector<QPoint> m_points;
};

// The two charts of the attitude window, which the application holds for the whole run.
struct AttitudeCharts
{
    CTimeSeriesPlot* series1 = nullptr; // roll, pitch, roll rate, pitch rate
    CTimeSeriesPlot* series2 = nullptr; // easting, northing and depth rate
};
