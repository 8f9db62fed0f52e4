#include "plcsim/EdgeTechSonar.h"
#include "plcsim/Survey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plcsim
{
using survey::Pi;

CEdgeTechSonar::CEdgeTechSonar(const CScene& scene, uint32_t device, std::vector<std::string> pulseFiles,
                               uint32_t seed)
    : m_scene(scene), m_device(device), m_pulseFiles(std::move(pulseFiles)), m_rng(seed)
{
    if (!m_pulseFiles.empty())
        m_settings.pulse = m_pulseFiles.front();
}

void CEdgeTechSonar::SetPower(float percent)
{
    if (!std::isnan(percent))
        m_settings.power = std::clamp(percent, 0.0f, 100.0f);
}

bool CEdgeTechSonar::SetPulse(const std::string& name)
{
    if (std::find(m_pulseFiles.begin(), m_pulseFiles.end(), name) == m_pulseFiles.end())
        return false;
    m_settings.pulse = name;
    return true;
}

void CEdgeTechSonar::SetGain(int gain)
{
    m_settings.gain = std::clamp(gain, 1, 2048);
}

void CEdgeTechSonar::SetPeriod(float ms)
{
    if (!std::isnan(ms))
        m_settings.periodMs = std::clamp(ms, 0.0f, 10000.0f);
}

int16_t CEdgeTechSonar::NextExponent(int channel)
{
    // The gain stage holds for a run of pings, then steps; each channel steps on its own.
    Stage& s = m_stage[channel & 1];
    if (s.left-- <= 0)
    {
        s.exponent = s.exponent == BaseExponent ? BaseExponent + 1 : BaseExponent;
        s.left = 20 + static_cast<int>(Uniform() * 60.0);
    }
    return static_cast<int16_t>(s.exponent);
}

// ---------------------------------------------------------------------------------------------------------

CSideScanSonar::CSideScanSonar(const CScene& scene, uint32_t device, const SideScanModel& model,
                               std::vector<std::string> pulseFiles, uint32_t seed)
    : CEdgeTechSonar(scene, device, std::move(pulseFiles), seed),
      m_model(model), m_side{Side(seed * 2 + 1), Side(seed * 2 + 2)}
{
    m_settings.range = static_cast<float>(model.defaultRange);
}

void CSideScanSonar::SetRange(float metres)
{
    if (!std::isnan(metres))
        m_settings.range = static_cast<float>(std::clamp<double>(metres, m_model.minRange, m_model.maxRange));
}

double CSideScanSonar::PingInterval() const
{
    // Sound must come back from the far range before the next ping.
    const double acoustic = 2.0 * m_settings.range / EdgeTechSoundSpeed;
    double interval = std::max(acoustic * 1.02, 1.0 / m_model.maxRate);
    if (m_settings.periodMs > 0.0f)
        interval = std::max(interval, m_settings.periodMs / 1000.0);
    return interval;
}

uint32_t CSideScanSonar::SampleIntervalNs() const
{
    // The recording window runs a little past the range, as the sonar's does: the console reads the
    // range back from the window's far end less a metre.
    return static_cast<uint32_t>(std::ceil(2.0 * (m_settings.range + SideScanWindowMargin) /
                                           EdgeTechSoundSpeed / SideScanSamples * 1e9));
}

double CSideScanSonar::Bin() const
{
    return SampleIntervalNs() * 1e-9 * EdgeTechSoundSpeed / 2.0;
}

void CSideScanSonar::Positions(const VehicleState& v, int side)
{
    // Ground ranges the ray march visits: fine near the vehicle, where the shadows are cast. Past a ground
    // range of the whole window the slant range is beyond it too, so the march stops by then.
    Side& own = m_side[side > 0 ? 1 : 0];
    const double bin = Bin(), step = bin * 0.5;
    own.ground.clear();
    for (double g = step; g / bin < SideScanSamples; g += g < 3.0 * v.altitude ? step : bin * 0.8)
        own.ground.push_back(g);
    own.points.resize(own.ground.size());
}

void CSideScanSonar::Survey(const VehicleState& v, int side, size_t from, size_t to)
{
    Side& own = m_side[side > 0 ? 1 : 0];
    const double dx = -std::sin(v.yaw) * side, dy = std::cos(v.yaw) * side;
    for (size_t k = from; k < to && k < own.ground.size(); ++k)
        own.points[k] = m_scene.Sample(v.x + dx * own.ground[k], v.y + dy * own.ground[k]);
}

void CSideScanSonar::Channel(const VehicleState& v, int side, std::vector<uint16_t>& out, int16_t exponent)
{
    const double bin = Bin();
    const uint32_t n = SideScanSamples;
    // Each side has its own buffers and noise, so the two channels can be made at the same time.
    Side& own = m_side[side > 0 ? 1 : 0];
    std::vector<double>& line = own.line;
    std::vector<double>& count = own.count;
    line.assign(n, 0.0);
    count.assign(n, 0.0);
    auto rayleigh = [&own] { return Rayleigh(own.rng); };

    // Roll tilts the starboard beam down and the port beam up.
    const double axis = m_model.depressionDeg * Pi / 180.0 + side * v.roll;
    const double width = m_model.beamwidthDeg * Pi / 180.0;
    const double power = PowerFactor();
    // Long CW pulses smear the returns over more samples than short or swept ones.
    int smear = 1;
    if (m_settings.pulse.find("CW") != std::string::npos)
        smear = m_settings.pulse.find("100us") != std::string::npos ? 4 : 2;

    double minTan = 1e30;
    double prevDepth = m_scene.Depth(v.x, v.y);
    int64_t lastBin = -1;
    double lastValue = 0.0;
    const double step = bin * 0.5;
    for (size_t k = 0; k < own.ground.size(); ++k)
    {
        const double g = own.ground[k];
        const SeabedPoint& sp = own.points[k];
        const double below = std::max(0.1, sp.depth - v.depth);
        const double rho = std::hypot(g, below);
        const auto b = static_cast<int64_t>(rho / bin);
        if (b >= static_cast<int64_t>(n))
            break;
        const double slope = (sp.depth - prevDepth) / step;
        prevDepth = sp.depth;
        const double tanDep = below / g;
        const bool visible = tanDep <= minTan * 1.0005;
        minTan = std::min(minTan, tanDep);
        double value = 0.0;
        if (visible)
        {
            const double cosInc = (-g * slope + below) / (rho * std::sqrt(1.0 + slope * slope));
            if (cosInc > 0.0)
            {
                const double dep = std::atan(tanDep);
                const double off = (dep - axis) / width;
                const double beam = std::exp(-off * off);
                const double loss = std::exp(-m_model.absorption * rho);
                // The first return off the seabed under the vehicle rings bright.
                const double first = 1.0 + 1.6 * std::exp(-std::max(0.0, rho - v.altitude) / 0.6);
                // Lambert-like backscatter plus a specular glint where the seabed faces the sonar squarely.
                const double c4 = cosInc * cosInc * cosInc * cosInc, c8 = c4 * c4, c16 = c8 * c8;
                const double angular =
                    0.3 + 0.7 * cosInc * std::sqrt(std::sqrt(cosInc)) + 2.0 * c16 * c16 * c16 * c8 * c4;
                value = sp.reflectivity * angular * (0.25 + 0.75 * beam) * loss * first;
            }
        }
        if (b > lastBin + 1 && lastBin >= 0)
            for (int64_t k = lastBin + 1; k < b; ++k)
            {
                line[k] += 0.5 * (value + lastValue);
                count[k] += 1.0;
            }
        line[b] += value;
        count[b] += 1.0;
        lastBin = std::max(lastBin, b);
        lastValue = value;
    }

    out.assign(n, 0);
    const double scale = std::ldexp(1.0, exponent - BaseExponent);
    // Speckle: Rayleigh amplitudes, one per resolution cell, so the grain is as coarse as the sonar.
    const int cell = std::max(1, static_cast<int>(std::lround(m_model.resolution / bin)));
    smear = std::max(smear, static_cast<int>(m_model.resolution / (2.0 * bin)));
    std::vector<double>& last = own.last;
    const double blend = last.size() == n ? m_model.alongBlend : 0.0;
    last.resize(n);
    double from = rayleigh(), to = rayleigh();
    // The TVG takes out spreading only down to the altitude; past it the far range darkens slowly and
    // the amplified receiver noise shows.
    const double range = n * bin;
    double smeared = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const int phase = static_cast<int>(i % static_cast<uint32_t>(cell));
        if (phase == 0)
            from = to, to = rayleigh();
        const double speckle = 0.45 + 0.55 * (from + (to - from) * phase / cell);
        const double rho = (i + 0.5) * bin;
        // Receiver noise is low near the sonar; the TVG lifts it towards the far range, so shadows
        // there are not black.
        const double far = rho / range;
        double value = (25.0 + 220.0 * far * far * std::sqrt(far)) * power * (0.35 + 0.65 * rayleigh());
        if (count[i] > 0.0)
        {
            const double tvg = 1.0 / std::sqrt(std::max(1.0, rho / std::max(1.0, v.altitude)));
            value += line[i] / count[i] * power * 20000.0 * tvg * speckle;
        }
        else
        {
            // The water column before the first return: faint reverberation, and the transducer ringing.
            value += 55.0 * power * rayleigh();
            if (rho < 0.4)
                value += 900.0 * power * (1.0 - rho / 0.4);
        }
        smeared += (value - smeared) / smear;
        const double level = std::clamp(smeared * (1.0 - blend) + last[i] * blend, 0.0, 4095.0);
        last[i] = level;
        out[i] = static_cast<uint16_t>(std::lround(level * scale));
    }
}

void CSideScanSonar::Run(const std::vector<std::function<void()>>& jobs)
{
    if (m_runner)
        m_runner(jobs);
    else
        for (const auto& job : jobs)
            job();
}

double CSideScanSonar::Rayleigh(CFastRandom& rng)
{
    // Unit mean; the sqrt of an exponential draw.
    return std::sqrt(-std::log(1.0 - rng.Uniform())) * 1.1284;
}

QvSideScanPing CSideScanSonar::Ping(const VehicleState& v)
{
    QvSideScanPing ping;
    ping.portExponent = NextExponent(0);
    ping.starboardExponent = NextExponent(1);
    // Each side on its own: the seabed under it, then its march and line.
    const auto side = [&](int which, std::vector<uint16_t>& out, int16_t exponent)
    {
        Positions(v, which);
        Survey(v, which, 0, SIZE_MAX);
        Channel(v, which, out, exponent);
    };
    Run({[&] { side(-1, ping.port, ping.portExponent); },
         [&] { side(+1, ping.starboard, ping.starboardExponent); }});
    ping.portIntervalNs = ping.starboardIntervalNs = SampleIntervalNs();
    ++m_pings;
    return ping;
}

std::vector<unsigned char> CSideScanSonar::PingRecord(const VehicleState& v, const QvTime& time,
                                                      uint32_t sequence)
{
    return QvBuildSideScan(m_device, time, Ping(v), sequence);
}

// ---------------------------------------------------------------------------------------------------------

CSubBottomProfiler::CSubBottomProfiler(const CScene& scene, uint32_t device,
                                       std::vector<std::string> pulseFiles, uint32_t seed)
    : CEdgeTechSonar(scene, device, std::move(pulseFiles), seed), m_amp(SubBottomSamples)
{
    m_settings.periodMs = 250.0f;
}

double CSubBottomProfiler::PingInterval() const
{
    const double window = 2.0 * SubBottomSamples * SubBottomBin / EdgeTechSoundSpeed;
    return std::max(window * 1.05, m_settings.periodMs / 1000.0);
}

uint32_t CSubBottomProfiler::SampleIntervalNs() const
{
    return static_cast<uint32_t>(std::lround(2.0 * SubBottomBin / EdgeTechSoundSpeed * 1e9));
}

QvSubBottomPing CSubBottomProfiler::Ping(const VehicleState& v)
{
    const uint32_t n = SubBottomSamples;
    const double bin = SubBottomBin;
    // Swept pulses resolve layers finely; the longer sweep goes deeper.
    double pulse = 0.12, penetration = 10.0;
    if (m_settings.pulse.find("40ms") != std::string::npos)
        pulse = 0.18, penetration = 16.0;
    else if (m_settings.pulse.find("4-24kHz") != std::string::npos)
        pulse = 0.07, penetration = 6.0;
    const double gain =
        (0.6 + 0.12 * std::log2(static_cast<double>(std::max(1, m_settings.gain)))) * PowerFactor();

    // The beam is wide: what lies beneath is the seabed straight under the vehicle, tilted by roll and pitch.
    const SeabedPoint bed = m_scene.Sample(v.x, v.y);
    const double tilt = std::sqrt(1.0 + std::pow(std::tan(v.roll), 2) + std::pow(std::tan(v.pitch), 2));
    const double seabed = std::max(0.3, bed.depth - v.depth) * tilt;
    const std::vector<SubBottomLayer> layers = m_scene.Layers(v.x, v.y);

    // What the wide beam hears from buried things off to the side arrives later: a hyperbola as the
    // vehicle passes over them.
    const double below = std::max(0.3, bed.depth - v.depth);
    struct Echo
    {
        double range, amplitude;
    };
    std::vector<Echo> echoes;
    for (const BuriedTarget& t : m_scene.BuriedNear(v.x, v.y, 10.0))
    {
        const double depth = below + t.depthBelowSeabed;
        const double off = std::hypot(t.x - v.x, t.y - v.y);
        const double angle = std::atan2(off, depth);
        echoes.push_back(
            {std::hypot(off, depth), 3800.0 * t.strength * std::exp(-std::pow(angle / 0.3, 2.0)) *
                                         std::exp(-t.depthBelowSeabed / penetration)});
    }

    auto pulseShape = [&](double r, double at) { return std::exp(-std::pow((r - at) / pulse, 2.0)); };
    const double window = n * bin;
    for (uint32_t i = 0; i < n; ++i)
    {
        const double r = i * bin;
        // Receiver noise, lifted with depth by the TVG.
        double a = (45.0 + 140.0 * std::pow(r / window, 2.0)) * (0.4 + 1.2 * Uniform());
        if (r > seabed - 3.0 * pulse)
        {
            a += (4200.0 + 2500.0 * bed.reflectivity) * pulseShape(r, seabed);
            const double z = r - seabed;
            if (z > 0.0)
            {
                double transmitted = 1.0;
                const double basement = layers.back().depthBelowSeabed;
                const double fade = std::exp(-z / penetration);
                if (z < basement + pulse)
                    a += 850.0 * m_scene.VolumeScatter(v.x, v.y, z) * fade * (0.7 + 0.6 * Uniform()) *
                         std::min(1.0, z / (2.0 * pulse));
                for (const SubBottomLayer& l : layers)
                {
                    if (l.depthBelowSeabed > z + 4.0 * pulse)
                        break;
                    a += 12000.0 * l.reflection * transmitted * std::exp(-l.depthBelowSeabed / penetration) *
                         pulseShape(z, l.depthBelowSeabed);
                    transmitted *= 1.0 - l.reflection * l.reflection;
                }
                for (const Echo& e : echoes)
                    if (std::abs(r - e.range) < 4.0 * pulse)
                        a += e.amplitude * pulseShape(r, e.range);
                if (bed.onTarget && z < 2.0)
                    a += 900.0 * std::exp(-z / 0.6); // ringing of a hard target
            }
        }
        m_amp[i] = a * gain * (0.85 + 0.3 * Uniform());
    }

    QvSubBottomPing ping;
    ping.exponent = NextExponent(0);
    ping.intervalNs = SampleIntervalNs();
    ping.re.resize(n);
    ping.im.resize(n);
    const double scale = std::ldexp(1.0, ping.exponent - BaseExponent);
    for (uint32_t i = 0; i < n; ++i)
    {
        const double a = std::clamp(m_amp[i], 0.0, 4095.0) * scale;
        const double phase = 2.0 * Pi * Uniform();
        ping.re[i] = static_cast<int16_t>(std::lround(a * std::cos(phase)));
        ping.im[i] = static_cast<int16_t>(std::lround(a * std::sin(phase)));
    }
    ++m_pings;
    return ping;
}

std::vector<unsigned char> CSubBottomProfiler::PingRecord(const VehicleState& v, const QvTime& time,
                                                          uint32_t sequence)
{
    return QvBuildSubBottom(m_device, time, Ping(v), sequence);
}

} // namespace plcsim
