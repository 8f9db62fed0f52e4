#pragma once

#include "gl/ColourRamp.h"

#include <array>
#include <cstdint>

// The swath profile of the latest multibeam ping, without a window: each beam's two-way travel time
// becomes a depth and an across-track position, from the sound speed and the receive-beam spacing, and
// the axes follow the pings. The bathymetry display draws what this holds.
class CBathyProfile
{
public:
    static constexpr unsigned MaxSoundings = 1024;
    static constexpr double DefaultSoundSpeed = 1490.0;      // m/s
    static constexpr double DefaultBeamSpacing = 0.64377682; // degrees

    CBathyProfile();

    // Kept only when above 0 (and finite): the last good value stays.
    void SetSoundSpeed(double metresPerSecond);
    void SetBeamSpacing(double degrees);
    double SoundSpeed() const { return m_soundSpeed; }
    double BeamSpacing() const { return m_beamSpacing; }

    // One ping: the two-way travel time of each beam, seconds, in beam order. A ping of more than
    // MaxSoundings beams is cut to that many. A ping without beams, or one whose times are negative or
    // not numbers, or that would give no finite depth, is refused: the last profile stays, and false.
    bool ProcessPing(const float* times, unsigned count);

    unsigned SoundingCount() const { return m_count; }
    double Depth(unsigned i) const { return m_depth[i]; }
    double Across(unsigned i) const { return m_across[i]; }
    double SwathMin() const { return m_swathMin; }
    double SwathMax() const { return m_swathMax; }
    double DepthMin() const { return m_depthMin; }
    double DepthMax() const { return m_depthMax; }
    double AcrossOffset() const { return m_acrossOffset; }
    double PingDeepest() const { return m_pingDeepest; }
    double PingShallowest() const { return m_pingShallowest; }
    bool FirstPing() const { return m_firstPing; }

    // Before the soundings are scaled: equal minimum and maximum of an axis are parted by raising the
    // maximum 0.1.
    void SeparateEqualRanges();
    // Where sounding i lies in the unit square of the plot, and the depth scaling alone.
    double PlotX(unsigned i) const;
    double PlotY(double depth) const;
    // The depth palette slot of sounding i: 255 for the shallowest, k slots less per whole metre below it
    // (k = |trunc(256 / (deepest - shallowest))|), never below 0. All equal depths take 255.
    int ColourSlot(unsigned i) const;

private:
    double m_soundSpeed = DefaultSoundSpeed;
    double m_beamSpacing = DefaultBeamSpacing;
    std::array<double, MaxSoundings> m_depth{};
    std::array<double, MaxSoundings> m_across{};
    // The ping is worked out here first, so a refused one leaves the profile as it was.
    std::array<double, MaxSoundings> m_workDepth{};
    std::array<double, MaxSoundings> m_workAcross{};
    unsigned m_count = 0;
    double m_swathMin = 0.0;
    double m_swathMax = 150.0;
    double m_depthMin = 13.0;
    double m_depthMax = 45.0;
    double m_acrossOffset = 0.0;
    double m_pingDeepest = 21.0;
    double m_pingShallowest = 20.0;
    // Cleared by the first ping processed; one display per program, so one flag per profile.
    bool m_firstPing = true;
};

// The colours of the soundings by slot: shallowest red through yellow, cyan and blue to dark blue.
std::array<RampColour, 256> BathyDepthPalette();
