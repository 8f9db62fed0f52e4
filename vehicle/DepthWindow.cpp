/*
 * Tracks which span of depths is visible and turns depths into pixel rows. Each sample joins the
 * trail at the front, becomes the latest depth and then may move the window, whose top and bottom
 * always differ by the height.
 */
#include "vehicle/DepthWindow.h"

#include <algorithm>
#include <cmath>

void CDepthWindow::Init(int width, int height)
{
    m_top = 0;
    Resize(width, height);
}

void CDepthWindow::Resize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_vehicleX = m_width - 120;
    m_bottom = m_top + m_height;
}

void CDepthWindow::AddSample(double depth, double altitude)
{
    // Dropped before the push, so the trail holds at most HistoryLength depths.
    if (m_history.size() >= HistoryLength)
        m_history.pop_back();
    m_history.push_front(float(depth));
    m_lastDepth = float(depth);
    m_lastAltitude = altitude;
    Follow(depth);
}

void CDepthWindow::Follow(double depth)
{
    // A depth that is not a number tells nothing about where the vehicle is: the window stays.
    if (std::isnan(depth))
        return;
    const double d = std::clamp(depth, -DepthBound, DepthBound);
    const long long whole = (long long)std::trunc(d);
    // With height 300 and top 0, depth 350.7 moves the window to 350..650; a following 349 moves
    // it to 49..349.
    if (d > m_bottom)
    {
        m_top = int(whole);
        m_bottom = m_top + m_height;
    }
    else if (d < m_top)
    {
        if (whole - m_height >= 0)
        {
            m_bottom = int(whole);
            m_top = m_bottom - m_height;
        }
        else
        {
            m_top = 0;
            m_bottom = m_height;
        }
    }
}

bool CDepthWindow::VehicleRow(int& row) const
{
    if (std::isnan(m_lastDepth))
        return false;
    // Far outside the window the symbol is off the picture either way.
    const double r = std::trunc(double(m_lastDepth) - m_top);
    // Clamping before the cast keeps the row within int range even for infinite depths.
    const double margin = double(m_height) + 1000.0;
    row = int(std::clamp(r, -margin, margin));
    return true;
}

bool CDepthWindow::TrailRow(float depth, int& row) const
{
    if (std::isnan(depth))
        return false;
    if (depth < m_top)
        row = 0;
    else if (depth > m_bottom)
        row = m_height + 1;
    else
        row = int(std::floor(depth)) - m_top;
    return true;
}

int CDepthWindow::LimitRow() const
{
    // Top 2900 with height 300 gives 100; top 0 gives 300, meaning no limit in view.
    const long long first = (long long)std::ceil(double(DepthLimit)) - m_top;
    return int(std::clamp<long long>(first, 0, m_height));
}
