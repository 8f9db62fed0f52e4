#include "plcsim/Multibeam.h"
#include "plcsim/Survey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plcsim
{
using survey::Pi;

CMultibeam::CMultibeam(const CScene& scene, uint32_t device, uint32_t seed)
    : m_scene(scene), m_device(device), m_rng(seed)
{
}

float CMultibeam::SetRange(float metres)
{
    if (!std::isnan(metres))
        m_settings.range =
            static_cast<float>(std::clamp<double>(metres, m_limits.rangeMin, m_limits.rangeMax));
    return m_settings.range;
}

float CMultibeam::SetPowerPercent(float percent)
{
    if (!std::isnan(percent))
    {
        const double p = std::clamp<double>(percent, 0.0, 100.0);
        m_settings.power =
            static_cast<float>(m_limits.powerMin + (m_limits.powerMax - m_limits.powerMin) * p / 100.0);
    }
    return m_settings.power;
}

float CMultibeam::SetPulseWidth(float seconds)
{
    if (!std::isnan(seconds))
        m_settings.pulseWidth =
            static_cast<float>(std::clamp<double>(seconds, m_limits.pulseMin, m_limits.pulseMax));
    return m_settings.pulseWidth;
}

float CMultibeam::SetMaxPingRate(float rate)
{
    if (!std::isnan(rate))
        m_settings.maxPingRate =
            static_cast<float>(std::clamp<double>(rate, m_limits.rateMin, m_limits.rateMax));
    return m_settings.maxPingRate;
}

float CMultibeam::SetGain(float dB)
{
    if (!std::isnan(dB))
        m_settings.gain = static_cast<float>(std::clamp<double>(dB, m_limits.gainMin, m_limits.gainMax));
    return m_settings.gain;
}

float CMultibeam::SetPing(bool on)
{
    m_settings.pingState = on ? 1 : 0;
    return static_cast<float>(m_settings.pingState);
}

void CMultibeam::SetFilters(float minRange, float maxRange, float minDepth, float maxDepth)
{
    const float v[4] = {minRange, maxRange, minDepth, maxDepth};
    for (float f : v)
        if (!std::isfinite(f))
            return;
    m_settings.minRange = minRange;
    m_settings.maxRange = maxRange;
    m_settings.minDepth = minDepth;
    m_settings.maxDepth = maxDepth;
}

double CMultibeam::PingInterval() const
{
    const double acoustic = 2.0 * m_settings.range / MultibeamSoundSpeed;
    return std::max(acoustic * 1.05, 1.0 / m_settings.maxPingRate);
}

float CMultibeam::BeamAngle(uint32_t i) const
{
    const double spacing = MultibeamSwathDeg / (MultibeamBeams - 1);
    return static_cast<float>((i * spacing - MultibeamSwathDeg / 2.0) * Pi / 180.0);
}

std::string CMultibeam::Description() const
{
    const double spacing = MultibeamSwathDeg / (MultibeamBeams - 1) * Pi / 180.0;
    char text[1024];
    // Each element is written as its name, one blank, then its attributes: the console's reader needs that.
    std::snprintf(text, sizeof text,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<Sonar version=\"2.1\">\n"
                  "<Name deviceid=\"%u\" enumerator=\"0\">Kestro QV</Name>\n"
                  "<Range min=\"%g\" max=\"%g\" unit=\"m\"/>\n"
                  "<Gain min=\"%g\" max=\"%g\" unit=\"dB\"/>\n"
                  "<Power min=\"%g\" max=\"%g\" unit=\"dB\"/>\n"
                  "<TxPulseLength min=\"%g\" max=\"%g\" unit=\"s\"/>\n"
                  "<PingRate min=\"%g\" max=\"%g\" unit=\"p/s\"/>\n"
                  "<SampleRate rate=\"%g\" unit=\"Hz\"/>\n"
                  "<SonarType type=\"3\"/>\n"
                  "<RxBeamSpacing uniform=\"yes\" angles=\"%.8f\" beams=\"%u\"/>\n"
                  "</Sonar>\n",
                  m_device, m_limits.rangeMin, m_limits.rangeMax, m_limits.gainMin, m_limits.gainMax,
                  m_limits.powerMin, m_limits.powerMax, m_limits.pulseMin, m_limits.pulseMax,
                  m_limits.rateMin, m_limits.rateMax, m_limits.sampleRate, spacing, MultibeamBeams);
    return text;
}

double CMultibeam::SlantRange(const VehicleState& v, double angle, bool& onTarget) const
{
    // The beams are roll-stabilised. The ray is marched out from the transducer until it is below the
    // seabed and the crossing then closed in on, so each beam meets the first surface in its way: a
    // wreck's side or top, not the seabed it shades. Steps of half the height left over the seabed, but
    // never more than a metre, so the ray cannot pass through a hull or a boulder between two looks.
    const double px = -std::sin(v.yaw), py = std::cos(v.yaw); // to starboard
    const double s = std::sin(angle), c = std::cos(angle);
    auto clearance = [&](double r)
    {
        const double h = r * s;
        return m_scene.Depth(v.x + px * h, v.y + py * h) - v.depth - r * c;
    };
    onTarget = false;
    const double reach = 2.0 * std::max<double>(m_settings.range, 1.0);
    double inside = 0.0, gap = clearance(0.0);
    if (gap <= 0.0)
        return 0.0;
    double r = 0.0;
    while (gap > 0.0)
    {
        inside = r;
        r += std::clamp(0.5 * gap, 0.05, 1.0);
        if (r > reach)
            return reach; // nothing within twice the range: no bottom
        gap = clearance(r);
    }
    for (int k = 0; k < 12; ++k)
    {
        const double mid = 0.5 * (inside + r);
        (clearance(mid) > 0.0 ? inside : r) = mid;
    }
    const double h = r * s;
    onTarget = m_scene.TargetHeight(v.x + px * h, v.y + py * h) > 0.02;
    return r;
}

MultibeamPing CMultibeam::Ping(const VehicleState& v)
{
    MultibeamPing ping;
    const uint32_t n = MultibeamBeams, samples = MultibeamImageSamples;
    ping.travelTimes.assign(n, 0.0f);
    ping.image.assign(static_cast<size_t>(n) * samples, 0);
    const double dr = m_settings.range / samples;
    const double gain =
        std::pow(10.0, (m_settings.gain - 40.0) / 40.0) *
        (0.4 + 0.6 * (m_settings.power - m_limits.powerMin) / (m_limits.powerMax - m_limits.powerMin));
    const double pulse = 0.08 + m_settings.pulseWidth * MultibeamSoundSpeed / 2.0;
    const double nadir = std::max(0.5, v.altitude);
    const double tailStep = std::exp(-dr / 2.5), lobeStep = std::exp(-dr / 10.0);
    // A Gaussian echo past this many widths adds less than 1e-18 of its peak.
    constexpr double Reach = 6.5;
    for (uint32_t b = 0; b < n; ++b)
    {
        const double angle = BeamAngle(b);
        bool onTarget = false;
        const double r = SlantRange(v, angle, onTarget);
        const double depth = r * std::cos(angle);
        bool detected = r < m_settings.range;
        if (detected && FiltersOn())
            detected = r >= m_settings.minRange && r <= m_settings.maxRange && depth >= m_settings.minDepth &&
                       depth <= m_settings.maxDepth;
        // Every beam that has the bottom inside the range reports it: the bathymetry record carries no
        // quality, so a lost bottom could only go out as 0 s, which a display takes for a sounding at the
        // transducer.
        if (detected)
        {
            double sounded = r + (m_rng.Uniform() - 0.5) * 0.04;
            // The sounding stays inside the window it was heard in: noise that would carry it past the range
            // goes the other way, and the float the record carries must not round it out again.
            if (sounded >= m_settings.range)
                sounded = 2.0 * r - sounded;
            sounded = std::min(sounded, m_settings.range * (1.0 - 1e-6));
            ping.travelTimes[b] = static_cast<float>(2.0 * sounded / MultibeamSoundSpeed);
        }

        const double strength = (onTarget ? 240.0 : 190.0) * (0.6 + 0.4 * std::cos(angle));
        // The echo lasts the pulse and the time the beam's footprint takes to sweep across the seabed,
        // which grows with the angle of incidence: a thin line under the vehicle, a broad band at the
        // swath's edges.
        const double footprint = 0.5 * r * BeamWidth * std::abs(std::tan(angle));
        const double echo = std::sqrt(pulse * pulse + footprint * footprint);
        // The echo shapes are worked out only where they can still show; the tails decay by a fixed
        // factor per sample, so they take one exp per beam instead of one per sample.
        double tail = 0.0, lobes = 0.0;
        for (uint32_t s = 0; s < samples; ++s)
        {
            const double x = s * dr;
            double value = 4.0 + 10.0 * m_rng.Uniform();
            if (std::abs(x - nadir) < Reach * 0.35)
            {
                const double q = (x - nadir) / 0.35;
                value += 55.0 * std::exp(-q * q); // side lobes meet the bottom at nadir range
            }
            if (x > nadir)
            {
                // Past the nadir range the side lobes keep hearing the seabed below the vehicle.
                lobes = lobes > 0.0 ? lobes * lobeStep : 28.0 * std::exp(-(x - nadir) / 10.0);
                value += lobes * m_rng.Uniform();
            }
            if (r < m_settings.range)
            {
                if (std::abs(x - r) < Reach * echo)
                {
                    const double q = (x - r) / echo;
                    value += strength * std::exp(-q * q);
                }
                if (x > r)
                {
                    // The seabed's own backscatter after the first contact.
                    tail = tail > 0.0 ? tail * tailStep : 90.0 * std::exp(-(x - r) / 2.5);
                    value += tail * m_rng.Uniform();
                }
            }
            if (m_rng.Uniform() < 0.0015)
                value += 90.0; // fish and bubbles
            ping.image[static_cast<size_t>(s) * n + b] =
                static_cast<uint8_t>(std::clamp(value * gain, 0.0, 255.0));
        }
    }
    return ping;
}

std::vector<unsigned char> CMultibeam::SettingsRecord(const QvTime& t, uint32_t seq) const
{
    QvSonarSettings s;
    s.displayRange = m_settings.range;
    s.soundSpeed = static_cast<float>(MultibeamSoundSpeed);
    return QvBuildSonarSettings(m_device, t, s, seq);
}

std::vector<unsigned char> CMultibeam::ConfigRecord(const QvTime& t, uint32_t seq) const
{
    return QvBuildSonarConfig(m_device, t, Description(), seq);
}

std::vector<unsigned char> CMultibeam::GeometryRecord(const QvTime& t, uint32_t seq) const
{
    std::vector<float> along(MultibeamBeams, 0.0f), across(MultibeamBeams);
    for (uint32_t i = 0; i < MultibeamBeams; ++i)
        across[i] = BeamAngle(i);
    return QvBuildBeamGeometry(m_device, t, along, across, seq);
}

std::vector<unsigned char> CMultibeam::RemoteSettingsRecord(const QvTime& t, uint32_t seq) const
{
    QvRemoteSettings r;
    r.pulseWidth = m_settings.pulseWidth;
    r.maxPingRate = m_settings.maxPingRate;
    r.range = m_settings.range;
    r.power = m_settings.power;
    r.gain = m_settings.gain;
    r.filterFlags = m_settings.filterFlags;
    r.minRange = m_settings.minRange;
    r.maxRange = m_settings.maxRange;
    r.minDepth = m_settings.minDepth;
    r.maxDepth = m_settings.maxDepth;
    r.pingState = m_settings.pingState;
    return QvBuildRemoteSettings(m_device, t, r, seq);
}

} // namespace plcsim
