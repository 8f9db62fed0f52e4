// The simulated sensors' records, read back at the offsets the console reads them at.
#include "netutils/QvProtocol.h"
#include "plcsim/EdgeTechSonar.h"
#include "plcsim/Multibeam.h"
#include "plcsim/Reports.h"
#include "plcsim/Scene.h"
#include "plcsim/Simulator.h"
#include "plcsim/Survey.h"
#include "plcsim/Vehicle.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <cmath>
#include <cstring>
#include <numeric>

using namespace plcsim;

namespace
{
struct Payload
{
    std::vector<unsigned char> record;
    const unsigned char* p = nullptr;
    unsigned long n = 0;
    uint32_t type = 0, device = 0;
};

Payload Open(std::vector<unsigned char> record)
{
    Payload out;
    out.record = std::move(record);
    CQvProtocol codec;
    tagRECORDHEADERQVVERSION4* h = nullptr;
    unsigned char* data = nullptr;
    const unsigned long length = static_cast<unsigned long>(out.record.size());
    EXPECT_TRUE(codec.DecodeRecord(out.record.data(), length, false, h, data, out.n));
    if (h)
    {
        out.p = data;
        out.type = h->recordType;
        out.device = h->device;
    }
    return out;
}

uint32_t U32(const Payload& p, size_t at)
{
    EXPECT_LE(at + 4, p.n);
    return QvGetU32(p.p + at);
}
int16_t I16(const Payload& p, size_t at)
{
    EXPECT_LE(at + 2, p.n);
    return static_cast<int16_t>(QvGetU16(p.p + at));
}
float F32(const Payload& p, size_t at)
{
    EXPECT_LE(at + 4, p.n);
    return QvGetF32(p.p + at);
}
double F64(const Payload& p, size_t at)
{
    EXPECT_LE(at + 8, p.n);
    return QvGetF64(p.p + at);
}

// The 8-bit value the console shows for a 16-bit sample after scaling to the reference exponent.
int Shown(int raw, int exponent, int reference)
{
    const double v = std::trunc(raw * std::ldexp(1.0, reference - exponent));
    return (static_cast<int>(v) >> 4) & 0xFF;
}

class Sensors : public ::testing::Test
{
protected:
    CScene scene{1};
    CVehicle vehicle{scene};
    // Abeam of the wreck on line 0 (it lies 17 m to starboard, 42 m ahead of the start).
    double wreckTime = (70.0 - survey::StartAlong) / survey::Speed;
};
} // namespace

TEST_F(Sensors, SideScanPingFollowsItsLayoutWithTrailersAfterBothChannels)
{
    CSideScanSonar hf(scene, 11002, {10, 150, 50, 18, 40, 0.012, 30}, {"HF_540kHz_FM_2ms.spf"}, 5);
    const Payload p = Open(hf.PingRecord(vehicle.At(3.0), {}, 1));
    ASSERT_EQ(p.type, 3000u);
    EXPECT_EQ(p.device, 11002u);
    const uint32_t bp = p.p[32 + 4], np = U32(p, 32 + 8);
    EXPECT_EQ(bp, 2u);
    EXPECT_EQ(np, SideScanSamples);
    const size_t stb = 96 + np * bp;
    EXPECT_EQ(p.p[stb + 4], 2u);
    EXPECT_EQ(U32(p, stb + 8), np);
    const size_t t = 160 + 2 * np * bp;
    EXPECT_EQ(p.n, t + 160);
    // The range the console shows, from interval and count (the window's far end less a metre), is the
    // range set.
    const uint32_t interval = U32(p, t + 16);
    EXPECT_EQ(interval, U32(p, t + 80 + 16));
    EXPECT_EQ(std::floor(std::trunc(interval * 1e-9 * np * 750.0) - 0.5), 50.0);
    for (size_t trailer : {t, t + 80})
    {
        const int e = I16(p, trailer + 24);
        EXPECT_GE(e, BaseExponent);
        EXPECT_LE(e, BaseExponent + 1);
    }
}

TEST_F(Sensors, SideScanExponentsChangeAndScaleBackToALegibleLine)
{
    CSideScanSonar hf(scene, 11002, {10, 150, 50, 18, 40, 0.012, 30}, {"HF_540kHz_FM_2ms.spf"}, 5);
    std::set<int> exponents;
    size_t wrapped = 0, total = 0;
    for (int i = 0; i < 300; ++i)
    {
        const QvSideScanPing ping = hf.Ping(vehicle.At(i * 0.07));
        exponents.insert(ping.portExponent);
        exponents.insert(ping.starboardExponent);
        for (uint16_t v : ping.starboard)
        {
            // Scaled back to the base exponent, a value past 4095 would wrap to dark in 8 bits.
            const double scaled = v * std::ldexp(1.0, BaseExponent - ping.starboardExponent);
            wrapped += scaled > 4095.0;
            ++total;
        }
    }
    EXPECT_GE(exponents.size(), 2u) << "the weighting exponent never changes";
    EXPECT_EQ(wrapped, 0u) << "of " << total;
}

TEST_F(Sensors, SideScanShowsWaterColumnSeabedAndTheWrecksShadow)
{
    CSideScanSonar hf(scene, 11002, {10, 150, 50, 18, 40, 0.012, 30}, {"HF_540kHz_FM_2ms.spf"}, 5);
    const VehicleState v = vehicle.At(wreckTime);
    const QvSideScanPing ping = hf.Ping(v);
    const double bin = hf.SampleIntervalNs() * 1e-9 * 750.0;
    const auto& s = ping.starboard;
    auto mean = [&](double fromM, double toM)
    {
        const size_t a = static_cast<size_t>(fromM / bin), b = static_cast<size_t>(toM / bin);
        double sum = 0;
        for (size_t i = a; i < b; ++i)
            sum += Shown(s[i], ping.starboardExponent, BaseExponent);
        return sum / (b - a);
    };
    const double water = mean(1.0, v.altitude - 1.0);
    const double seabed = mean(v.altitude + 3.0, v.altitude + 8.0);
    EXPECT_LT(water, 8.0);
    EXPECT_GT(seabed, 40.0);
    // Along the starboard line: the hull lights up, and behind it the seabed lies in its shadow.
    int brightRun = 0, darkAfter = 0;
    size_t i = static_cast<size_t>((v.altitude + 2.0) / bin);
    for (; i < s.size() && brightRun < 40; ++i)
        brightRun = Shown(s[i], ping.starboardExponent, BaseExponent) > 200 ? brightRun + 1 : 0;
    ASSERT_EQ(brightRun, 40) << "no bright return from the hull";
    for (size_t k = i; k < std::min(s.size(), i + 2000); ++k)
        darkAfter += Shown(s[k], ping.starboardExponent, BaseExponent) < 4;
    EXPECT_GT(darkAfter, 200) << "no acoustic shadow behind the hull";
    // Port sees open seabed at the same ranges.
    EXPECT_GT(mean(v.altitude + 3.0, 45.0), 0.0);
}

TEST_F(Sensors, SideScanRangeCommandsStayWithinTheSonarAndChangeThePingRate)
{
    CSideScanSonar lf(scene, 11001, {25, 500, 75, 12, 50, 0.003, 15}, {}, 5);
    const double at75 = lf.PingInterval();
    lf.SetRange(400.0f);
    EXPECT_FLOAT_EQ(lf.Settings().range, 400.0f);
    EXPECT_GT(lf.PingInterval(), at75 * 5.0);
    lf.SetRange(5.0f);
    EXPECT_FLOAT_EQ(lf.Settings().range, 25.0f);
    lf.SetRange(std::nanf(""));
    EXPECT_FLOAT_EQ(lf.Settings().range, 25.0f);
    EXPECT_FALSE(lf.SetPulse("../../etc/passwd"));

    // The console reads the range from the window's far end (sample interval x samples) less a metre:
    // every range the pages send reads back as itself.
    for (float range : {25.0f, 50.0f, 75.0f, 150.0f, 200.0f, 300.0f, 400.0f, 500.0f})
    {
        lf.SetRange(range);
        const double far = std::trunc(double(lf.SampleIntervalNs()) * 1e-9 * SideScanSamples * 750.0);
        EXPECT_EQ(std::floor(far - 0.5), range);
    }
}

TEST_F(Sensors, SettingsOutOfRangeComeToTheNearestLimitInfinityIncluded)
{
    const float inf = std::numeric_limits<float>::infinity();
    CMultibeam mb(scene, MultibeamDevice, 3);
    CSideScanSonar hf(scene, 11002, {10, 150, 50, 18, 40, 0.012, 30}, {}, 4);
    const struct
    {
        const char* what;
        std::function<float(float)> set; // gives the value in force
        float value, expected;
    } cases[] = {
        {"multibeam range", [&](float v) { return mb.SetRange(v); }, inf, 500.0f},
        {"multibeam range", [&](float v) { return mb.SetRange(v); }, -inf, 5.0f},
        {"multibeam range", [&](float v) { return mb.SetRange(v); }, 1e30f, 500.0f},
        {"multibeam power", [&](float v) { return mb.SetPowerPercent(v); }, inf, 220.0f},
        {"multibeam power", [&](float v) { return mb.SetPowerPercent(v); }, -inf, 170.0f},
        {"multibeam pulse width", [&](float v) { return mb.SetPulseWidth(v); }, inf, 0.0003f},
        {"multibeam pulse width", [&](float v) { return mb.SetPulseWidth(v); }, -inf, 0.00003f},
        {"multibeam ping rate", [&](float v) { return mb.SetMaxPingRate(v); }, inf, 50.0f},
        {"multibeam ping rate", [&](float v) { return mb.SetMaxPingRate(v); }, -inf, 1.0f},
        {"multibeam gain", [&](float v) { return mb.SetGain(v); }, inf, 80.0f},
        {"HF range",
         [&](float v)
         {
             hf.SetRange(v);
             return hf.Settings().range;
         },
         inf, 150.0f},
        {"HF range",
         [&](float v)
         {
             hf.SetRange(v);
             return hf.Settings().range;
         },
         -inf, 10.0f},
        {"HF power",
         [&](float v)
         {
             hf.SetPower(v);
             return hf.Settings().power;
         },
         inf, 100.0f},
        {"HF ping period",
         [&](float v)
         {
             hf.SetPeriod(v);
             return hf.Settings().periodMs;
         },
         inf, 10000.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        EXPECT_FLOAT_EQ(c.set(c.value), c.expected);
        // Not a number has no nearest limit: what was in force stays.
        EXPECT_FLOAT_EQ(c.set(std::nanf("")), c.expected);
    }
}

// What the pages send changes the picture, as the operator would see it on the waterfalls and the wedge.
TEST_F(Sensors, PowerGainAndPulseCommandsShowInTheSonarsPictures)
{
    const VehicleState v = vehicle.At(30.0);
    // The mean 8-bit level of a side-scan's starboard channel over a few pings, and how much neighbouring
    // samples differ (speckle and edges; a smeared line is smoother).
    struct Look
    {
        double level = 0, roughness = 0;
    };
    auto sideScan = [&](CSideScanSonar& sonar)
    {
        Look look;
        for (int k = 0; k < 4; ++k)
        {
            const QvSideScanPing ping = sonar.Ping(vehicle.At(30.0 + k * 0.1));
            const auto& s = ping.starboard;
            for (size_t i = 1; i < s.size(); ++i)
            {
                const int a = Shown(s[i - 1], ping.starboardExponent, BaseExponent);
                const int b = Shown(s[i], ping.starboardExponent, BaseExponent);
                look.level += b;
                look.roughness += std::abs(b - a);
            }
        }
        return look;
    };
    const SideScanModel model{10, 150, 50, 18, 40, 0.012, 30};
    CSideScanSonar hf(scene, 11002, model, {"HF_540kHz_FM_2ms.spf", "HF_540kHz_CW_20us.spf"}, 5);
    hf.SetPower(100.0f);
    const Look loud = sideScan(hf);
    hf.SetPower(10.0f);
    const Look quiet = sideScan(hf);
    EXPECT_GT(loud.level, 2.0 * quiet.level);

    hf.SetPower(80.0f);
    const Look fm = sideScan(hf);
    ASSERT_TRUE(hf.SetPulse("HF_540kHz_CW_20us.spf"));
    const Look cw = sideScan(hf);
    EXPECT_LT(cw.roughness, 0.8 * fm.roughness) << "a CW pulse should smear the returns";

    // The sub-bottom profiler's receiver gain.
    CSubBottomProfiler sbp(scene, 11000, {"SB_2-16kHz_FM_20ms.spf"}, 9);
    auto magnitude = [&]
    {
        const QvSubBottomPing ping = sbp.Ping(v);
        double sum = 0;
        for (size_t k = 0; k < ping.re.size(); ++k)
            sum += std::hypot(double(ping.re[k]), double(ping.im[k])) *
                   std::ldexp(1.0, BaseExponent - ping.exponent);
        return sum;
    };
    sbp.SetGain(2048);
    const double high = magnitude();
    sbp.SetGain(1);
    EXPECT_GT(high, 1.5 * magnitude());

    // The multibeam: gain brightens the water-column image; the range is the settings record's display
    // range and bounds the swath.
    CMultibeam mb(scene, MultibeamDevice, 3);
    auto imageSum = [&]
    {
        const MultibeamPing ping = mb.Ping(v);
        return std::accumulate(ping.image.begin(), ping.image.end(), 0.0);
    };
    mb.SetGain(80.0f);
    const double bright = imageSum();
    mb.SetGain(0.0f);
    EXPECT_GT(bright, 2.0 * imageSum());
    auto detections = [&]
    {
        const auto t = mb.Ping(v).travelTimes;
        return std::count_if(t.begin(), t.end(), [](float x) { return x > 0; });
    };
    mb.SetRange(200.0f);
    EXPECT_FLOAT_EQ(F32(Open(mb.SettingsRecord({}, 1)), 54), 200.0f);
    const auto wide = detections();
    // Just past the seabed below: only the beams near nadir reach it.
    const float shortRange = float(v.altitude * 1.1);
    mb.SetRange(shortRange);
    EXPECT_FLOAT_EQ(F32(Open(mb.SettingsRecord({}, 2)), 54), shortRange);
    EXPECT_LT(detections(), wide / 2) << "a short range should narrow the swath";
}

TEST_F(Sensors, SubBottomPingHasItsExponentAfterTheSamplesAndTheSeabedAtAltitude)
{
    CSubBottomProfiler sbp(scene, 11000, {"SB_2-16kHz_FM_20ms.spf"}, 9);
    const VehicleState v = vehicle.At(2.0);
    const Payload p = Open(sbp.PingRecord(v, {}, 1));
    ASSERT_EQ(p.type, 3001u);
    const uint32_t b = p.p[32 + 4], n = U32(p, 32 + 8);
    ASSERT_EQ(b, 4u);
    ASSERT_EQ(n, SubBottomSamples);
    EXPECT_EQ(p.n, 96 + n * b + 170);
    const int e = I16(p, 96 + n * b + 168);
    EXPECT_GE(e, BaseExponent);
    EXPECT_LE(e, BaseExponent + 1);
    // The strongest magnitude is the seabed, straight below at the altitude.
    size_t peak = 0;
    double best = -1;
    for (size_t k = 0; k < n; ++k)
    {
        const double re = static_cast<int16_t>(QvGetU16(p.p + 96 + 4 * k));
        const double im = static_cast<int16_t>(QvGetU16(p.p + 96 + 4 * k + 2));
        if (std::hypot(re, im) > best)
            best = std::hypot(re, im), peak = k;
    }
    EXPECT_NEAR(peak * SubBottomBin, v.altitude, 0.6);
    EXPECT_LE(best * std::ldexp(1.0, BaseExponent - e), 4096.0 * std::sqrt(2.0));
}

TEST_F(Sensors, SubBottomShowsTheLayersBelowTheSeabed)
{
    CSubBottomProfiler sbp(scene, 11000, {"SB_2-16kHz_FM_20ms.spf"}, 9);
    const VehicleState v = vehicle.At(2.0);
    const QvSubBottomPing ping = sbp.Ping(v);
    const double scale = std::ldexp(1.0, BaseExponent - ping.exponent);
    const SeabedPoint bed = scene.Sample(v.x, v.y);
    const double seabed = bed.depth - v.depth;
    // Each layer stands out against the sediment just above it.
    for (const SubBottomLayer& layer : scene.Layers(v.x, v.y))
    {
        auto at = [&](double r)
        {
            const size_t k = static_cast<size_t>(r / SubBottomBin);
            double m = 0;
            for (size_t j = k - 3; j <= k + 3; ++j)
                m = std::max(m, std::hypot(ping.re[j], ping.im[j]) * scale);
            return m;
        };
        const double r = seabed + layer.depthBelowSeabed;
        if (r / SubBottomBin + 20 >= SubBottomSamples)
            continue;
        EXPECT_GT(at(r), 2.0 * at(r - 0.45)) << "layer at " << layer.depthBelowSeabed << " m";
    }
}

TEST_F(Sensors, SideScanGrainFalloffAndWanderingNadirReadLikeASurvey)
{
    CSideScanSonar hf(scene, 11002, {10, 150, 50, 18, 40, 0.012, 30}, {"HF_540kHz_FM_2ms.spf"}, 5);
    const double bin = hf.SampleIntervalNs() * 1e-9 * 750.0;
    // Over a stretch of open seabed (after the wreck): mid range against far range, and the spread of
    // the samples within a small patch.
    double mid = 0, far = 0, water = 0;
    double spread = 0;
    int pings = 0;
    double minAltitude = 1e9, maxAltitude = 0;
    for (double t = 60.0; t < 120.0; t += 1.5, ++pings)
    {
        const VehicleState v = vehicle.At(t);
        minAltitude = std::min(minAltitude, v.altitude);
        maxAltitude = std::max(maxAltitude, v.altitude);
        const QvSideScanPing ping = hf.Ping(v);
        auto shown = [&](size_t i) { return Shown(ping.port[i], ping.portExponent, BaseExponent); };
        auto mean = [&](double fromM, double toM)
        {
            double sum = 0;
            for (size_t i = size_t(fromM / bin); i < size_t(toM / bin); ++i)
                sum += shown(i);
            return sum / (size_t(toM / bin) - size_t(fromM / bin));
        };
        mid += mean(20.0, 30.0);
        far += mean(45.0, 50.0);
        water += mean(1.0, v.altitude - 1.0);
        double sum = 0, squares = 0;
        const size_t from = size_t(25.0 / bin), count = 200;
        for (size_t i = from; i < from + count; ++i)
            sum += shown(i), squares += double(shown(i)) * shown(i);
        const double m = sum / count;
        spread += std::sqrt(std::max(0.0, squares / count - m * m)) / std::max(1.0, m);
    }
    mid /= pings, far /= pings, water /= pings, spread /= pings;
    EXPECT_LT(far, 0.8 * mid) << "the far range is not darker";
    EXPECT_GT(water, 2.5) << "the water column is pure black";
    EXPECT_LT(water, 0.1 * mid);
    // Speckle of moderate contrast: neither a flat grey nor black-and-white salt and pepper.
    EXPECT_GT(spread, 0.15);
    EXPECT_LT(spread, 0.7);
    // The first return moves as the altitude wanders.
    EXPECT_GT(maxAltitude - minAltitude, 0.8);
}

TEST_F(Sensors, SubBottomBuriedBoulderEchoArrivesLaterOffToTheSide)
{
    CSubBottomProfiler sbp(scene, 11000, {"SB_2-16kHz_FM_20ms.spf"}, 9);
    // The buried boulder on line 0: the echo below the seabed, strongest and earliest straight above it.
    const double over = (175.0 - survey::StartAlong) / survey::Speed;
    struct Seen
    {
        double below, strength;
    };
    auto echo = [&](double t)
    {
        const VehicleState v = vehicle.At(t);
        const QvSubBottomPing ping = sbp.Ping(v);
        const double scale = std::ldexp(1.0, BaseExponent - ping.exponent);
        const double seabed = scene.Sample(v.x, v.y).depth - v.depth;
        // Between the surface bed and the next layer, where the boulder lies.
        Seen best{0, 0};
        for (double z = 2.2; z < 3.4; z += SubBottomBin)
        {
            const size_t k = size_t((seabed + z) / SubBottomBin);
            const double m = std::hypot(ping.re[k], ping.im[k]) * scale;
            if (m > best.strength)
                best = {z, m};
        }
        return best;
    };
    ASSERT_FALSE(scene.BuriedNear(vehicle.At(over).x, vehicle.At(over).y, 2.0).empty());
    const Seen apex = echo(over), before = echo(over - 1.5), after = echo(over + 1.5);
    const Seen away = echo(over + 10.0);
    EXPECT_GT(apex.strength, 2.0 * away.strength) << "no echo over the boulder";
    EXPECT_GT(before.below, apex.below + 0.05);
    EXPECT_GT(after.below, apex.below + 0.05);
    EXPECT_LT(before.strength, apex.strength);
    EXPECT_LT(after.strength, apex.strength);
}

TEST_F(Sensors, NavigationFieldsMatchTheVehicle)
{
    SimConfig config;
    config.dataRoot = testenv::Folder().toStdString() + "nav-root"; // this process's own folder
    config.startUnix = 1'800'000'000.0;
    std::vector<std::vector<unsigned char>> records;
    struct Null : CPlcSimulator::ISink
    {
        void Send(CPlcSimulator::ClientId, const std::vector<unsigned char>&, bool) override {}
        void Close(CPlcSimulator::ClientId) override {}
    } sink;
    CPlcSimulator sim(config, &sink);
    sim.SetTap(
        [&](const std::vector<unsigned char>& r)
        {
            if (QvGetU32(&r[32]) == 3100)
                records.push_back(r);
        });
    for (double t = 0.0; t <= 5.0; t += 0.05)
        sim.Advance(t);
    ASSERT_NEAR(records.size(), 50u, 1u);
    const Payload a = Open(records[20]), b = Open(records[21]);
    EXPECT_EQ(a.device, VehicleDevice);
    EXPECT_EQ(U32(a, 12), 0u);
    EXPECT_EQ(a.n, 144u);
    EXPECT_EQ(QvGetU16(a.p + 48), 2027u);
    const VehicleState v = sim.Vehicle().At(2.0 + 0.04);
    EXPECT_NEAR(F64(a, 68), v.latitude, 1e-6);
    EXPECT_NEAR(F64(a, 76), v.longitude, 1e-6);
    EXPECT_NEAR(F32(a, 84), survey::Speed, 0.05);
    EXPECT_NEAR(F64(a, 96), survey::Altitude, 2.0);
    EXPECT_NEAR(F64(a, 88) + F64(a, 96), scene.Depth(v.x, v.y), 0.5);
    EXPECT_GE(F32(a, 112), 0.0f);
    EXPECT_LT(F32(a, 112), 2.0f * static_cast<float>(survey::Pi));
    EXPECT_LT(std::abs(F32(a, 104)), 0.1f);
    EXPECT_LT(std::abs(F32(a, 108)), 0.1f);
    // The rates agree with how the position moves from one record to the next.
    const double dLat = F64(b, 68) - F64(a, 68);
    EXPECT_NEAR(dLat * 6378137.0 / 0.1, F32(a, 116), 0.1);
    const double north = F32(a, 116), east = F32(a, 120);
    EXPECT_NEAR(std::atan2(east, north), std::fmod(survey::LineHeading, 2 * survey::Pi), 0.1);
    for (size_t off : {124u, 132u, 136u, 140u})
        EXPECT_LT(std::abs(F32(a, off)), 0.5f) << off;
}

TEST_F(Sensors, VehicleRunsEveryLineAndTurnsAtTheirEnds)
{
    // Over one loop the heading takes both line directions, the altitude holds, and turns bank the vehicle.
    const double loop = vehicle.PathLength() / survey::Speed;
    double minAlt = 1e9, maxAlt = 0, maxRoll = 0;
    int onLine = 0, onReturn = 0;
    for (double t = 0; t < loop; t += 1.0)
    {
        const VehicleState v = vehicle.At(t);
        minAlt = std::min(minAlt, v.altitude);
        maxAlt = std::max(maxAlt, v.altitude);
        maxRoll = std::max(maxRoll, std::abs(v.roll));
        const double dh = std::remainder(v.yaw - survey::LineHeading, 2 * survey::Pi);
        onLine += std::abs(dh) < 0.1;
        onReturn += std::abs(std::abs(dh) - survey::Pi) < 0.1;
    }
    EXPECT_GT(minAlt, survey::Altitude - 5.0);
    EXPECT_LT(maxAlt, survey::Altitude + 5.0);
    EXPECT_GT(onLine, 600);
    EXPECT_GT(onReturn, 600);
    EXPECT_GT(maxRoll, 0.1) << "no bank in the turns";
    // The path closes: a loop later the vehicle is back where it was.
    const VehicleState a = vehicle.At(10.0), b = vehicle.At(10.0 + loop);
    EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 0.0, 0.05);
}

TEST_F(Sensors, MultibeamRecordsFollowTheirLayouts)
{
    CMultibeam mb(scene, MultibeamDevice, 3);
    const VehicleState v = vehicle.At(1.0);
    const Payload settings = Open(mb.SettingsRecord({}, 1));
    EXPECT_EQ(settings.type, 7000u);
    EXPECT_GE(settings.n, 156u);
    EXPECT_FLOAT_EQ(F32(settings, 54), 30.0f);
    EXPECT_FLOAT_EQ(F32(settings, 146), 1500.0f);

    const Payload geometry = Open(mb.GeometryRecord({}, 2));
    const uint32_t n = U32(geometry, 8);
    ASSERT_EQ(n, MultibeamBeams);
    EXPECT_EQ(geometry.n, 12 + 8 * n);
    // After the console's 3pi/2 - a turn, the angles must run downwards from the first beam to the last.
    for (uint32_t i = 1; i < n; ++i)
        EXPECT_GT(4.71238898038469 - F32(geometry, 12 + 4 * n + 4 * (i - 1)),
                  4.71238898038469 - F32(geometry, 12 + 4 * n + 4 * i));
    EXPECT_NEAR(F32(geometry, 12 + 4 * n) + F32(geometry, 12 + 4 * n + 4 * (n - 1)), 0.0, 1e-5);

    const MultibeamPing ping = mb.Ping(v);
    const Payload bathy = Open(QvBuildBathymetry(mb.Device(), {}, ping.travelTimes, 3));
    ASSERT_EQ(U32(bathy, 14), n);
    EXPECT_EQ(bathy.n, 18 + 4 * n);
    // The centre beams look straight down at the altitude.
    const double nadir = 0.5 * (F32(bathy, 18 + 4 * (n / 2)) + F32(bathy, 18 + 4 * (n / 2 - 1)));
    EXPECT_NEAR(nadir * 1500.0 / 2.0, v.altitude, 0.3);
    const Payload image = Open(QvBuildImagery(mb.Device(), {}, n, MultibeamImageSamples, ping.image, 4));
    EXPECT_EQ(U32(image, 6), n);
    EXPECT_EQ(U32(image, 10), MultibeamImageSamples);
    EXPECT_EQ(image.n, 20 + n * MultibeamImageSamples);
    // The brightest sample of a centre beam is its bottom return.
    const size_t beam = n / 2;
    size_t best = 0;
    for (size_t s = 1; s < MultibeamImageSamples; ++s)
        if (image.p[20 + s * n + beam] > image.p[20 + best * n + beam])
            best = s;
    EXPECT_NEAR(best * 30.0 / MultibeamImageSamples, ping.travelTimes[beam] * 750.0, 0.5);
}

TEST_F(Sensors, MultibeamFollowsItsCommandsAndFilters)
{
    CMultibeam mb(scene, MultibeamDevice, 3);
    const VehicleState v = vehicle.At(1.0);
    struct Case
    {
        float (CMultibeam::*set)(float);
        float asked, inForce;
    };
    const Case cases[] = {
        {&CMultibeam::SetRange, 1000.0f, 500.0f},      {&CMultibeam::SetRange, 7.5f, 7.5f},
        {&CMultibeam::SetPowerPercent, 50.0f, 195.0f}, {&CMultibeam::SetPowerPercent, 0.0f, 170.0f},
        {&CMultibeam::SetPulseWidth, 1.0f, 0.0003f},   {&CMultibeam::SetMaxPingRate, 0.0f, 1.0f},
        {&CMultibeam::SetGain, 33.0f, 33.0f},          {&CMultibeam::SetGain, -5.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ((mb.*c.set)(c.asked), c.inForce) << c.asked;

    // A range shorter than the slant range to the seabed leaves every beam without a detection.
    mb.SetRange(5.0f);
    for (float t : mb.Ping(v).travelTimes)
        ASSERT_EQ(t, 0.0f);
    mb.SetRange(100.0f);
    // Depth filters only act while the flags say 0x300.
    mb.SetFilters(0.0f, 100.0f, 0.0f, 5.0f);
    const auto unfiltered = mb.Ping(v).travelTimes;
    EXPECT_GT(std::count_if(unfiltered.begin(), unfiltered.end(), [](float t) { return t > 0; }), 200);
    mb.SetFilterFlags(0x300);
    const auto filtered = mb.Ping(v).travelTimes;
    EXPECT_EQ(std::count_if(filtered.begin(), filtered.end(), [](float t) { return t > 0; }), 0);

    const Payload rs = Open(mb.RemoteSettingsRecord({}, 5));
    EXPECT_EQ(rs.type, 7503u);
    EXPECT_FLOAT_EQ(F32(rs, 52), 100.0f);
    EXPECT_FLOAT_EQ(F32(rs, 60), 0.0f);
    EXPECT_EQ(U32(rs, 64), 0x300u);
    EXPECT_FLOAT_EQ(F32(rs, 132), 5.0f);
    EXPECT_EQ(U32(rs, 174), 1u);
    mb.SetPing(false);
    EXPECT_EQ(U32(Open(mb.RemoteSettingsRecord({}, 6)), 174), 0u);
}

TEST_F(Sensors, DescriptionCarriesTheLimitsInTheFormTheConsoleReads)
{
    CMultibeam mb(scene, MultibeamDevice, 3);
    const Payload p = Open(mb.ConfigRecord({}, 1));
    ASSERT_EQ(p.type, 7001u);
    ASSERT_GT(p.n, 92u);
    const char* text = reinterpret_cast<const char*>(p.p + 92);
    const size_t length = strnlen(text, p.n - 92);
    ASSERT_LT(length, p.n - 92) << "text not terminated inside the payload";
    const std::string d(text, length);
    // Each element as its name and one blank, the attributes written name="value".
    for (const char* needle :
         {"<Name deviceid=\"11003\" enumerator=\"0\">Kestro QV<", "<Range min=\"5\" max=\"500\"",
          "<Gain min=\"0\" max=\"80\"", "<Power min=\"170\" max=\"220\"",
          "<TxPulseLength min=\"3e-05\" max=\"0.0003\"", "<PingRate min=\"1\" max=\"50\"",
          "<SampleRate rate=\"", "<SonarType type=\"3\"", "<RxBeamSpacing uniform=\"yes\" angles=\""})
        EXPECT_NE(d.find(needle), std::string::npos) << needle;
    // The spacing gives a whole-degree swath, so the console's beam angles match the sonar's.
    const double spacing = std::atof(d.c_str() + d.find("angles=\"") + 8);
    const double swathDeg = (MultibeamBeams - 1) * spacing * 180.0 * 0.3183098861837907;
    EXPECT_EQ(std::floor(swathDeg + 0.5), MultibeamSwathDeg);
}
