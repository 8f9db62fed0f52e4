#pragma once

#include <cstddef>
#include <deque>

// The depths the depth profile shows: one pixel row per metre, a window of rows that follows the vehicle
// (it jumps to the top edge when the vehicle goes below the window, to the bottom edge when it rises
// above it, never above the surface), and the trail of the last 1,000 depths, newest first.
class CDepthWindow
{
public:
    static constexpr size_t HistoryLength = 1000;
    static constexpr float DepthLimit = 3000.0f;
    // Depths beyond this are taken as this for the window's arithmetic, so no row number overflows.
    static constexpr double DepthBound = 1e9;

    // A new area of width x height pixels; the window starts at the surface.
    void Init(int width, int height);
    // The window keeps its top and takes the new height.
    void Resize(int width, int height);
    void AddSample(double depth, double altitude);

    int TopDepth() const { return m_top; }
    int BottomDepth() const { return m_bottom; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int VehicleX() const { return m_vehicleX; }
    float LastDepth() const { return m_lastDepth; }
    double LastAltitude() const { return m_lastAltitude; }
    const std::deque<float>& History() const { return m_history; }

    // The row of the vehicle; false while the newest depth is not a number.
    bool VehicleRow(int& row) const;
    // The row of a trail depth: its own within the window, 0 above it, h + 1 below it; false for NaN.
    bool TrailRow(float depth, int& row) const;
    // The first row at or below the depth limit, or the height when the window stays above it.
    int LimitRow() const;

private:
    void Follow(double depth);

    int m_width = 0;
    int m_height = 0;
    int m_top = 0;
    int m_bottom = 0;
    int m_vehicleX = -120;
    float m_lastDepth = 0.0f;
    double m_lastAltitude = 0.0;
    std::deque<float> m_history;
};
