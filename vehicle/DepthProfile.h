#pragma once

#include "vehicle/DepthWindow.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <cstdint>

class QPainter;
class QWidget;

// The vertical depth strip of the depth time series: a scale in metres (one row per metre, a dotted
// line every 25 m), the vehicle at its depth with depth and altitude beside it, and the trail of its
// recent depths to its left, 2 pixels per sample. From 3000 m down the strip shows the limit colour.
// New samples only ask the window for a paint. Colours are 0x00BBGGRR.
class CDepthProfile
{
public:
    CDepthProfile();
    virtual ~CDepthProfile();
    CDepthProfile(const CDepthProfile&) = delete;
    CDepthProfile& operator=(const CDepthProfile&) = delete;

    bool Init(QWidget* window, int left, int top, int right, int bottom);
    void AddSample(double depth, double altitude);
    void Resize(int left, int top, int right, int bottom);
    // Draws everything and copies it to the window at the area.
    void Paint(QPainter& painter);
    // Draws everything into the offscreen picture.
    const QImage& Render();

    void SetBackgroundColour(std::uint32_t colour);
    void SetAxisColour(std::uint32_t colour);
    void SetHistoryColour(std::uint32_t colour);
    void SetTextColour(std::uint32_t colour);
    void SetCrossLineColour(std::uint32_t colour);
    // 0 keeps the colour the vehicle has.
    void SetVehicleColour(std::uint32_t colour);
    void ReleaseResources();

    const CDepthWindow& Depths() const { return m_depths; }
    QRect Area() const { return m_area; }
    std::uint32_t BackgroundColour() const { return m_background; }
    std::uint32_t AxisColour() const { return m_axis; }
    std::uint32_t HistoryColour() const { return m_historyColour; }
    std::uint32_t TextColour() const { return m_text; }
    std::uint32_t CrossLineColour() const { return m_crossLine; }
    std::uint32_t VehicleColour() const { return m_vehicle; }
    static constexpr std::uint32_t VehicleOutlineColour = 0x82C6C7;
    static constexpr std::uint32_t LimitColour = 0x084758;

private:
    void RequestPaint();
    void MakeFonts();
    void DrawScale(QPainter& p);
    void DrawVehicle(QPainter& p);
    void DrawTrail(QPainter& p);

    QWidget* m_window = nullptr;
    QRect m_area;
    QImage m_memory;
    CDepthWindow m_depths;
    std::uint32_t m_background = 0xFFC896;
    std::uint32_t m_axis = 0x0000FF;
    std::uint32_t m_historyColour = 0xFAFAFF;
    std::uint32_t m_crossLine = 0xFF3737;
    std::uint32_t m_vehicle = 0x82C6C7;
    std::uint32_t m_text = 0x000000;
    QFont m_scaleFont;
    QFont m_figureFont;
    bool m_fontsMade = false;
    QVector<QPoint> m_trail;
};
