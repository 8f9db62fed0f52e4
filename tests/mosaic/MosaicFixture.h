// Side-scan pings and poses made to order, for the mosaic's tests.
#pragma once

#include "contacts/ContactGeometry.h"
#include "intake/RecordSinks.h"
#include "map/SurveyFrame.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace mosaictest
{
constexpr double Pi = std::numbers::pi;
constexpr double Deg = Pi / 180.0;
// Where the tests survey: the simulator's loch, UTM 30N.
constexpr double Lat0 = 56.412 * Deg, Lon0 = -5.486 * Deg;
// 5 cm of slant range a sample.
constexpr uint32_t IntervalNs = 66667;
constexpr double Spacing = contactgeo::SoundSpeed * IntervalNs * 1e-9 / 2.0;

// A ping of n samples a side, every one value; port reversed as on the waterfall's line.
struct Ping
{
    std::vector<unsigned char> samples;
    SideScanLine line;

    explicit Ping(uint32_t n = 1000, unsigned char value = 100, double time = 0.0)
    {
        samples.assign(2 * size_t(n), value);
        line.count = int(2 * n);
        line.ping.portSamples = n;
        line.ping.starboardSamples = n;
        line.ping.portIntervalNs = IntervalNs;
        line.ping.starboardIntervalNs = IntervalNs;
        SetTime(time);
    }
    // Seconds into 2026 day 100.
    void SetTime(double t)
    {
        line.ping.time.year = 2026;
        line.ping.time.day = 100;
        line.ping.time.hours = uint8_t(t / 3600);
        line.ping.time.minutes = uint8_t(std::fmod(t, 3600.0) / 60);
        line.ping.time.seconds = float(std::fmod(t, 60.0));
    }
    // Samples first..last (0 the nearest) of one side (-1 port, +1 starboard) set to value.
    void Mark(int side, uint32_t first, uint32_t last, unsigned char value)
    {
        const uint32_t n = line.ping.portSamples;
        for (uint32_t k = first; k <= last; ++k)
            samples[side < 0 ? n - 1 - k : n + k] = value;
    }
    const SideScanLine& Line()
    {
        line.samples = samples.data();
        return line;
    }
};

// The pose along metres forward of the start on a heading (degrees, true), moved across metres to
// starboard.
inline contactgeo::Pose PoseAt(double headingDeg, double along, double across = 0.0, double altitude = 12.0)
{
    const double h = headingDeg * Deg;
    contactgeo::Pose p;
    contactgeo::Offset(Lat0, Lon0, along * std::cos(h) - across * std::sin(h),
                       along * std::sin(h) + across * std::cos(h), p.latitude, p.longitude);
    p.heading = h;
    p.altitude = altitude;
    return p;
}

// The frame place of a pose moved north and east by metres.
inline void Place(const CSurveyFrame& frame, const contactgeo::Pose& p, double north, double east, double& e,
                  double& n)
{
    double lat = 0, lon = 0;
    contactgeo::Offset(p.latitude, p.longitude, north, east, lat, lon);
    frame.Forward(lat / Deg, lon / Deg, e, n);
}
// A line north through the survey's start as the road delivers it: pings of 120 every 0.1 s, each
// after the navigation fix of its moment, 0.2 m apart; the fixes of tests/contacts/NavFixes.h.
template <class Fix, class Time>
void RoadLine(CRecordSinks& sinks, int pings, const Fix& fix, const Time& timeOfDay)
{
    const double north = 1.0 / 111000.0; // degrees of latitude to a metre, near enough
    Ping p(1000, 120);
    for (int k = 0; k < pings; ++k)
    {
        const double t = 100.0 + 0.1 * k;
        sinks.Navigation(fix(t, 56.412 + 0.2 * k * north, -5.486, 0.0, 12.0, 2.0f, 0.0f));
        p.line.ping.time = timeOfDay(t + 0.05);
        sinks.SideScan(p.Line());
    }
}
} // namespace mosaictest
