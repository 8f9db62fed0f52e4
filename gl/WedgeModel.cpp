/*
 * Turns a ping's raw arrays into things that can be drawn: arc points on a unit circle, coloured
 * texels and bottom points scaled by the display range. SetBeamAngles must come first, because
 * ComputeWedgeGeometry fixes the beam count that SetBeamTimes uses to lay out its slots and that
 * an image has to match before it is drawn. Refused input returns before any member changes, so
 * the last good state stays.
 */
#include "gl/WedgeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double TwoPi = 6.283185307179586;
constexpr double Pi = 3.141592653589793;
} // namespace

CWedgeModel::CWedgeModel() : m_texels(new uint8_t[TextureBytes])
{
    std::memset(m_texels.get(), 255, TextureBytes);
    for (auto& c : m_palette)
        c = {255, 255, 255, 255};
    // A NaN time fails the range test in BottomPoint, so no beam shows a detection before the
    // first times arrive.
    m_times.fill(std::numeric_limits<float>::quiet_NaN());
    BuildPalette();
}

void CWedgeModel::SetDisplayRange(double metres)
{
    if (std::isfinite(metres))
        m_displayRange = metres;
}

bool CWedgeModel::SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count)
{
    if (!angles || n == 0 || !std::isfinite(first) || !std::isfinite(last))
        return false;
    n = std::min(n, MaxBeams);
    for (unsigned i = 0; i < n; ++i)
        if (!std::isfinite(angles[i]))
            return false;
    m_angleCount = n;
    m_firstAngle = first;
    m_lastAngle = last;
    m_countInUse = count;
    std::copy_n(angles, n, m_angles.begin());
    ComputeWedgeGeometry();
    return true;
}

void CWedgeModel::ComputeWedgeGeometry()
{
    // Angles fall from first to last, so a first angle below the last means the fan passes through
    // 0: from 0.5 to 5.5 the aperture is 6.283 - 5.5 + 0.5 = 1.283.
    m_aperture = m_firstAngle < m_lastAngle ? TwoPi - m_lastAngle + m_firstAngle : m_firstAngle - m_lastAngle;
    if (m_countInUse > 0)
    {
        m_firstValid = 0;
        // Leading angles of exactly 0 count as unused. With angles 0, 0, 5.2, 5.0, 4.8, 0 and a
        // count of 3, the first valid index is 2 and three beams are used. If all are 0 the index
        // goes back to 0, which leaves at least one beam.
        while (m_firstValid < m_angleCount && m_angles[m_firstValid] == 0.0f)
            ++m_firstValid;
        if (m_firstValid == m_angleCount)
            m_firstValid = 0;
        // A count that runs past the angles is held to those there are.
        m_beamCount = std::min(m_countInUse, m_angleCount - m_firstValid);
    }
    else
    {
        m_beamCount = m_angleCount;
        m_firstValid = 0;
    }
    // Three steps per pair of neighbours plus the closing point: 4 beams give 10, and MaxBeams
    // gives 3070, within MaxArcPoints. A single beam gives 1, which CanDrawImage turns down.
    m_vertexCount = 3 * m_beamCount - 2;
    for (unsigned k = 0; k + 1 < m_beamCount; ++k)
    {
        const double a = m_angles[m_firstValid + k], b = m_angles[m_firstValid + k + 1];
        const double step = a >= b ? (a - b) / 3.0 : (TwoPi - b + a) / 3.0;
        for (unsigned j = 0; j < 3; ++j)
        {
            m_arcX[3 * k + j] = std::cos(a - j * step);
            m_arcY[3 * k + j] = std::sin(a - j * step);
        }
    }
    const double lastAngle = m_angles[m_firstValid + m_beamCount - 1];
    m_arcX[m_vertexCount - 1] = std::cos(lastAngle);
    m_arcY[m_vertexCount - 1] = std::sin(lastAngle);
    for (unsigned v = 0; v < m_vertexCount; ++v)
    {
        m_wedgeTop = std::max(m_wedgeTop, m_arcY[v]);
        m_wedgeBottom = std::min(m_wedgeBottom, m_arcY[v]);
    }
    m_geometryReady = true;
}

void CWedgeModel::SetBeamTimes(const float* times, unsigned count, double soundSpeed)
{
    if (!times)
        count = 0;
    for (unsigned i = 0; i < m_beamCount; ++i)
    {
        // Reversed with 4 beams but only 3 times, slot 0 wants times[3] and becomes NaN, while
        // slot 1 gets times[2].
        const unsigned from = m_reversed ? m_beamCount - 1 - i : i;
        // A ping of fewer beams than the angles leaves the rest without a detection.
        m_times[i] = from < count ? times[from] : std::numeric_limits<float>::quiet_NaN();
    }
    m_soundSpeed = soundSpeed;
}

bool CWedgeModel::TakeImage(const uint8_t* data, unsigned beams, unsigned samples)
{
    if (!data || beams == 0 || samples == 0)
        return false;
    unsigned columns = beams;
    // The columns of the beams in use, as far as each row has them.
    if (m_countInUse > 0)
        columns = std::min(m_countInUse, beams);
    if (columns > TextureWidth || samples > TextureHeight)
        return false;
    m_imageBeams = columns;
    m_imageSamples = samples;
    for (unsigned r = 0; r < samples; ++r)
    {
        // Input rows are beams bytes apart even when fewer columns are kept: with 256 beams and
        // 254 in use, row 2 starts at byte 512 and the last two bytes of each row are skipped.
        const uint8_t* in = data + size_t(r) * beams;
        uint8_t* out = m_texels.get() + size_t(r) * TextureWidth * 4;
        for (unsigned c = 0; c < columns; ++c)
            std::memcpy(out + 4 * c, m_palette[in[c]].data(), 4);
    }
    m_imageReceived = true;
    return true;
}

void CWedgeModel::SetPalette(uint32_t mode, uint8_t offset, uint8_t gain)
{
    m_paletteMode = mode;
    m_paletteOffset = offset;
    m_paletteGain = gain;
    BuildPalette();
}

void CWedgeModel::BuildPalette()
{
    std::array<RampColour, 256> p{};
    // Each ramp starts with the colour the one before it ended on, so the scale has no visible
    // step.
    FillRamp(p.data(), 0, 32, {4, 4, 32}, {4, 32, 64});
    FillRamp(p.data(), 32, 48, {4, 32, 64}, {16, 48, 80});
    FillRamp(p.data(), 48, 208, {16, 48, 80}, {176, 208, 80});
    FillRamp(p.data(), 208, 240, {176, 208, 80}, {240, 240, 48});
    FillRamp(p.data(), 240, 255, {240, 240, 48}, {255, 255, 48});
    for (size_t i = 0; i < p.size(); ++i)
        m_palette[i] = {p[i].r, p[i].g, p[i].b, 255};
}

CWedgeModel::Box CWedgeModel::Projection(int width, int height) const
{
    const double cw = std::max(1, width), ch = std::max(1, height);
    const double h = std::abs(m_wedgeBottom) + std::abs(m_wedgeTop);
    // Below a half circle this works out as sin(aperture / 2) plus a margin, the half width of a
    // fan centred on the vertical: 120 degrees gives 0.866 + 0.15 = 1.016.
    const double hw = m_aperture < Pi
                          ? std::cos((90.0 - m_aperture * 28.64788975654116) * 0.017453292519943295) + 0.15
                          : 1.2000000029802322;
    const double aspect = cw / ch;
    // A window wider than the fan needs keeps the full height and gains width at the sides.
    // Otherwise d is zero or negative and the box grows above and below. With no angles set h is 0
    // and this is infinite, which takes the second way and still yields a finite box.
    const double wanted = 2.0 * hw / h;
    if (wanted < aspect)
        return {-aspect * h / 2.0, aspect * h / 2.0, m_wedgeBottom, m_wedgeTop};
    const double d = h / (2.0 * hw) - ch / cw;
    return {-hw, hw, m_wedgeBottom + d, m_wedgeTop - d};
}

double CWedgeModel::TextureS(unsigned v) const
{
    const double ds = ((m_beamCount - 1) / double(TextureWidth)) / (m_vertexCount - 1.0);
    const double s0 = m_beamCount / double(TextureWidth);
    // ds is a third of a texel, so arc point 3i lands on the centre of column (beam count - 1 -
    // i). With 4 beams, point 0 reads at 3.5/512 and point 9 at 0.5/512.
    return s0 - v * ds - 1.5 * ds;
}

double CWedgeModel::RingRadius(int k)
{
    double r = 1.0;
    for (int i = 0; i < k; ++i)
        r -= double(0.2f);
    return r;
}

void CWedgeModel::RingLabelPlaces(double r, double w, double h, double& x1, double& y1, double& x2,
                                  double& y2) const
{
    // When the first angle is below pi both labels hang under the ends of the ring; otherwise they
    // sit just above them, the second shifted left by its own width.
    if (m_firstAngle < Pi)
    {
        x1 = r * std::cos(m_firstAngle) - w;
        y1 = r * std::sin(m_firstAngle) - 1.25 * h;
        x2 = r * std::cos(m_lastAngle);
        y2 = r * std::sin(m_lastAngle) - 1.25 * h;
    }
    else
    {
        x1 = r * std::cos(m_firstAngle) + 0.01;
        y1 = r * std::sin(m_firstAngle) + 0.01;
        x2 = r * std::cos(m_lastAngle) - w + 0.01;
        y2 = r * std::sin(m_lastAngle) + 0.01;
    }
}

bool CWedgeModel::BottomPoint(unsigned i, double& x, double& y) const
{
    if (i >= m_beamCount)
        return false;
    // The time covers the way out and back, hence the half: 0.04 s at 1500 m/s is 30 m, which a 50
    // m display range puts at radius 0.6.
    const double range = double(m_times[i]) * m_soundSpeed * 0.5;
    // Written as negated comparisons so that NaN is rejected as well. A display range of 0 or less
    // lets nothing through, so the divisions below never see 0.
    if (!(range > 0.0) || !(range < m_displayRange))
        return false;
    // Slot i pairs with beam i of the beams in use, as the image columns do.
    const double a = m_angles[m_firstValid + i];
    x = range / m_displayRange * std::cos(a);
    y = range / m_displayRange * std::sin(a);
    return true;
}
