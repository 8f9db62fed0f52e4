// The three EdgeTech sonars of the payload: both side-scans and the sub-bottom profiler. Each keeps the
// settings the console commands and makes its pings from the scene under the vehicle.
#pragma once

#include "netutils/QvRecord.h"
#include "plcsim/FastRandom.h"
#include "plcsim/Scene.h"
#include "plcsim/Vehicle.h"

#include <functional>
#include <string>
#include <vector>

namespace plcsim
{

constexpr double EdgeTechSoundSpeed = 1500.0; // m/s
constexpr int16_t BaseExponent = 8;

struct EdgeTechSettings
{
    float range = 50.0f; // m (side-scans)
    float power = 80.0f; // percent
    bool pingOn = true;
    std::string pulse;     // pulse file in use
    int gain = 16;         // receiver gain step (sub-bottom)
    float periodMs = 0.0f; // commanded ping period; 0 = as fast as the range allows
};

class CEdgeTechSonar
{
public:
    CEdgeTechSonar(const CScene& scene, uint32_t device, std::vector<std::string> pulseFiles, uint32_t seed);
    virtual ~CEdgeTechSonar() = default;

    uint32_t Device() const { return m_device; }
    const EdgeTechSettings& Settings() const { return m_settings; }
    const std::vector<std::string>& PulseFiles() const { return m_pulseFiles; }

    // Commands; each keeps the value within what the sonar can do.
    virtual void SetRange(float metres) = 0;
    void SetPower(float percent);
    void SetPing(bool on) { m_settings.pingOn = on; }
    bool SetPulse(const std::string& name); // false when the name is not one of its files
    void SetGain(int gain);
    void SetPeriod(float ms);

    // Seconds between pings at the present settings (before any rate scaling).
    virtual double PingInterval() const = 0;
    virtual std::vector<unsigned char> PingRecord(const VehicleState& v, const QvTime& time,
                                                  uint32_t sequence) = 0;

    // The weighting exponent of a channel (0 port, 1 starboard) for the next ping: the sonar's gain stage
    // steps between two settings, so pings sit on scales a factor 2 apart; the console scales them back.
    int16_t NextExponent(int channel);

protected:
    double PowerFactor() const { return 0.15 + 0.85 * m_settings.power / 100.0; }
    double Uniform() { return m_rng.Uniform(); }

    const CScene& m_scene;
    uint32_t m_device;
    std::vector<std::string> m_pulseFiles;
    EdgeTechSettings m_settings;
    uint32_t m_pings = 0;
    // The first ping steps the stage down, so a sonar starts its run on the base scale.
    struct Stage
    {
        int exponent = BaseExponent + 1;
        int left = 0;
    } m_stage[2];
    CFastRandom m_rng;
};

constexpr uint32_t SideScanSamples = 2000; // per channel
// How far past the range a side-scan's recording window reaches, metres.
constexpr double SideScanWindowMargin = 1.5;
constexpr uint32_t SubBottomSamples = 2000;
constexpr double SubBottomBin = 0.02; // m

struct SideScanModel
{
    double minRange, maxRange, defaultRange;
    double depressionDeg, beamwidthDeg; // beam axis below the horizontal, vertical beam width
    double absorption;                  // per metre of slant range, both ways
    double maxRate;                     // pings per second at most
    double resolution = 0.04;           // m of slant range the pulse resolves
    double alongBlend = 0.0;            // share of the last ping a wide horizontal beam still sees
};

class CSideScanSonar : public CEdgeTechSonar
{
public:
    CSideScanSonar(const CScene& scene, uint32_t device, const SideScanModel& model,
                   std::vector<std::string> pulseFiles, uint32_t seed);
    void SetRange(float metres) override;
    double PingInterval() const override;
    std::vector<unsigned char> PingRecord(const VehicleState& v, const QvTime& time,
                                          uint32_t sequence) override;
    QvSideScanPing Ping(const VehicleState& v);
    uint32_t SampleIntervalNs() const;

    // Runs the independent parts of a ping (the two sides); all must have finished when it returns.
    // Without one they run one after the other; either way a ping comes out the same.
    using Runner = std::function<void(const std::vector<std::function<void()>>&)>;
    void RunPartsWith(Runner runner) { m_runner = std::move(runner); }

private:
    // A cache line of its own each: the two sides are written by two threads at once.
    struct alignas(64) Side
    {
        explicit Side(uint64_t seed) : rng(seed) {}
        std::vector<double> ground;      // ground ranges of the ray march
        std::vector<SeabedPoint> points; // the seabed there
        std::vector<double> line, count, last;
        CFastRandom rng;
    };
    double Bin() const; // m of slant range per sample
    void Positions(const VehicleState& v, int side);
    void Survey(const VehicleState& v, int side, size_t from, size_t to);
    void Channel(const VehicleState& v, int side, std::vector<uint16_t>& out, int16_t exponent);
    void Run(const std::vector<std::function<void()>>& jobs);
    static double Rayleigh(CFastRandom& rng);
    SideScanModel m_model;
    Side m_side[2];
    Runner m_runner;
};

class CSubBottomProfiler : public CEdgeTechSonar
{
public:
    CSubBottomProfiler(const CScene& scene, uint32_t device, std::vector<std::string> pulseFiles,
                       uint32_t seed);
    void SetRange(float) override {} // the window is fixed
    double PingInterval() const override;
    std::vector<unsigned char> PingRecord(const VehicleState& v, const QvTime& time,
                                          uint32_t sequence) override;
    QvSubBottomPing Ping(const VehicleState& v);
    uint32_t SampleIntervalNs() const;

private:
    std::vector<double> m_amp;
};

} // namespace plcsim
