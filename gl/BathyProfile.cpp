#include "gl/BathyProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double DegreesToRadians = 0.017453292519943295;
}

CBathyProfile::CBathyProfile() = default;

void CBathyProfile::SetSoundSpeed(double metresPerSecond)
{
    if (metresPerSecond > 0.0 && std::isfinite(metresPerSecond))
        m_soundSpeed = metresPerSecond;
}

void CBathyProfile::SetBeamSpacing(double degrees)
{
    if (degrees > 0.0 && std::isfinite(degrees))
    {
        m_beamSpacing = degrees;
        m_hasSpacing = true;
    }
}

bool CBathyProfile::ProcessPing(const float* times, unsigned count)
{
    if (!m_hasSpacing || !times || count == 0)
        return false;
    const unsigned n = std::min(count, MaxSoundings);
    const double c = m_soundSpeed, spacing = m_beamSpacing;

    // A whole number of degrees across the swath; each beam's angle from the vertical.
    const double swathAngle = std::floor((double(n) - 1.0) * spacing + 0.5);
    double shallowest = 1000000.0, deepest = 0.0;
    std::array<double, MaxSoundings> slant;
    for (unsigned i = 0; i < n; ++i)
    {
        const double t = double(times[i]);
        if (!(t >= 0.0) || !std::isfinite(t))
            return false;
        const double theta = std::abs(swathAngle / 2.0 - i * spacing) * DegreesToRadians;
        slant[i] = t * c * 0.5;
        m_workDepth[i] = slant[i] * std::cos(theta);
        if (!std::isfinite(m_workDepth[i]))
            return false;
        shallowest = std::min(shallowest, m_workDepth[i]);
        deepest = std::max(deepest, m_workDepth[i]);
    }

    // Across positions grow from beam to beam by the difference of their horizontal distances. Whole
    // metres would not do: beams closer than a metre apart on the seabed (every beam near nadir at
    // survey altitudes) would all fall on one position and the swath fold into a column.
    auto horizontal = [&](unsigned j)
    { return std::sqrt(std::max(0.0, slant[j] * slant[j] - m_workDepth[j] * m_workDepth[j])); };
    m_workAcross[0] = 1000.0;
    double smallest = 1000000.0, largest = 0.0;
    for (unsigned i = 1; i < n; ++i)
    {
        m_workAcross[i] = m_workAcross[i - 1] + std::abs(horizontal(i - 1) - horizontal(i));
        if (!std::isfinite(m_workAcross[i]))
            return false;
        smallest = std::min(smallest, m_workAcross[i]);
        largest = std::max(largest, m_workAcross[i]);
    }

    std::copy_n(m_workDepth.begin(), n, m_depth.begin());
    std::copy_n(m_workAcross.begin(), n, m_across.begin());
    if (m_firstPing)
    {
        m_depthMin = shallowest;
        m_depthMax = deepest;
        m_firstPing = false;
    }
    else
    {
        // A steady seabed settles between 0.9 of its shallowest and 1.1 of its deepest depth.
        m_depthMax = 0.9 * m_depthMax + 0.11 * deepest;
        m_depthMin = 0.9 * m_depthMin + 0.09 * shallowest;
    }
    m_pingDeepest = deepest;
    m_pingShallowest = shallowest;
    m_swathMin = 0.0;
    m_swathMax = largest - smallest;
    m_acrossOffset = smallest;
    m_count = n;
    return true;
}

void CBathyProfile::SeparateEqualRanges()
{
    // Equal to a millimetre: the travel times of a flat seabed come as 32-bit floats, and their depths
    // differ by micrometres that would otherwise fill the whole axis.
    if (std::abs(m_depthMax - m_depthMin) < EqualRange)
        m_depthMax += 0.1;
    if (std::abs(m_swathMax - m_swathMin) < EqualRange)
        m_swathMax += 0.1;
}

void CBathyProfile::DepthTickLabel(int i, char* text, size_t size) const
{
    // The depth axis reads downwards from the surface: depths below it are negative heights.
    const double step = DepthTickStep();
    FormatTick(-(m_depthMax - i * step), TickDecimals(step), text, size);
}

void CBathyProfile::SwathTickLabel(int i, char* text, size_t size) const
{
    const double step = SwathTickStep();
    FormatTick(i * step - (m_swathMax - m_swathMin) * 0.5, TickDecimals(step), text, size);
}

double CBathyProfile::PlotX(unsigned i) const
{
    return 0.1 + 0.8 * (m_across[i] - m_swathMin - m_acrossOffset) / (m_swathMax - m_swathMin);
}

double CBathyProfile::PlotY(double depth) const
{
    return 0.9 - 0.8 * (depth - m_depthMin) / (m_depthMax - m_depthMin);
}

int CBathyProfile::ColourSlot(unsigned i) const
{
    // Whole metres below the shallowest; the shallowest metre keeps slot 255 whatever the step, so a
    // flat ping (a step of 256 / 0) never divides by zero or turns an infinity into an integer.
    const double metres = std::trunc(m_depth[i] - m_pingShallowest);
    if (!(metres > 0.0))
        return 255;
    const double step = std::abs(std::trunc(256.0 / (m_pingDeepest - m_pingShallowest)));
    const double slot = 255.0 - metres * step;
    return slot > 0.0 ? int(slot) : 0;
}

int TickDecimals(double step)
{
    step = std::abs(step);
    if (!std::isfinite(step) || step >= 1.0 || step <= 0.0)
        return 0;
    // Neighbours a step apart differ once a unit of the last decimal is no larger than the step; the
    // small allowance keeps a step of exactly 0.1 at one decimal.
    return std::min(4, int(std::ceil(-std::log10(step) - 1e-9)));
}

void FormatTick(double value, int decimals, char* text, size_t size)
{
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0.0;
    std::snprintf(text, size, "%.*f", decimals, value);
}

void MarkerLabelHeights(double shallowY, double deepY, double h, double& shallowLabel, double& deepLabel)
{
    // Each value centred on its marker; two markers closer than a line of text part about their middle,
    // the shallowest above. h is measured at the near plane, the plot lies 1.2 times as far: a line
    // and a half there keeps a clear row between the two.
    shallowLabel = shallowY - 0.5 * h;
    deepLabel = deepY - 0.5 * h;
    const double gap = 1.6 * h;
    if (shallowLabel - deepLabel < gap)
    {
        const double middle = 0.5 * (shallowLabel + deepLabel);
        shallowLabel = middle + 0.5 * gap;
        deepLabel = middle - 0.5 * gap;
    }
}

std::array<RampColour, 256> BathyDepthPalette()
{
    std::array<RampColour, 256> p{};
    FillRamp(p.data(), 0, 0, {0, 0, 0}, {0, 0, 0});
    FillRamp(p.data(), 1, 63, {0, 0, 64}, {0, 0, 255});
    FillRamp(p.data(), 64, 127, {0, 0, 255}, {0, 255, 255});
    FillRamp(p.data(), 128, 191, {0, 255, 255}, {255, 255, 0});
    FillRamp(p.data(), 192, 255, {255, 255, 0}, {255, 0, 0});
    return p;
}
