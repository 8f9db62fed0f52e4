#pragma once

#include "gl/ColourRamp.h"

#include <array>
#include <cstddef>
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
    // Whether the sonar has described its beam spacing. Until then no ping is worked out: a guessed
    // spacing bends a flat seabed into a bowl, and the first ping would set the depth axis from it.
    bool HasBeamSpacing() const { return m_hasSpacing; }

    // One ping: the two-way travel time of each beam, seconds, in beam order. A ping of more than
    // MaxSoundings beams is cut to that many. A ping before the sonar's beam spacing, without beams, or
    // one whose times are negative or not numbers, or that would give no finite depth, is refused: the
    // last profile stays, and false.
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

    // Before the axes are labelled and the soundings scaled: a minimum and maximum of an axis less than
    // EqualRange apart are parted by raising the maximum 0.1.
    static constexpr double EqualRange = 0.001; // m
    void SeparateEqualRanges();
    // The labels of tick i (0 to 8) of each axis, with as many decimals as the step between ticks needs
    // for neighbours to differ: -(depth maximum - i x step) down (tick 0 at the bottom), and
    // i x step - half the swath across.
    void DepthTickLabel(int i, char* text, size_t size) const;
    void SwathTickLabel(int i, char* text, size_t size) const;
    double DepthTickStep() const { return (m_depthMax - m_depthMin) * 0.125; }
    double SwathTickStep() const { return (m_swathMax - m_swathMin) * 0.125; }
    // Where sounding i lies in the unit square of the plot, and the depth scaling alone.
    double PlotX(unsigned i) const;
    double PlotY(double depth) const;
    // The depth palette slot of sounding i: 255 for the shallowest, k slots less per whole metre below it
    // (k = |trunc(256 / (deepest - shallowest))|), never below 0. All equal depths take 255.
    int ColourSlot(unsigned i) const;

private:
    double m_soundSpeed = DefaultSoundSpeed;
    double m_beamSpacing = DefaultBeamSpacing;
    bool m_hasSpacing = false;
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

// How many decimals (0 to 4) labels step apart need so that no two neighbours read the same.
int TickDecimals(double step);
// value with that many decimals; a value that rounds to zero reads 0, never -0.
void FormatTick(double value, int decimals, char* text, size_t size);

// The heights (plot units, a text line h high) of the red values of the shallowest and deepest marker:
// centred on their markers, parted to 1.6 lines when they would touch.
void MarkerLabelHeights(double shallowY, double deepY, double h, double& shallowLabel, double& deepLabel);

// The colours of the soundings by slot: shallowest red through yellow, cyan and blue to dark blue.
std::array<RampColour, 256> BathyDepthPalette();
