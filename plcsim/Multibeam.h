// The Kestro QV multibeam: its settings as commanded, its description of itself, and its pings
// (settings, beam geometry, bathymetry, water-column image) over the scene's seabed.
#pragma once

#include "netutils/QvRecord.h"
#include "plcsim/FastRandom.h"
#include "plcsim/Scene.h"
#include "plcsim/Vehicle.h"

#include <string>
#include <vector>

namespace plcsim
{

constexpr uint32_t MultibeamBeams = 256;
constexpr double MultibeamSwathDeg = 120.0;
constexpr uint32_t MultibeamImageSamples = 512;
constexpr double MultibeamSoundSpeed = 1500.0;
// Each receive beam is about a degree wide (radians).
constexpr double BeamWidth = 0.0175;

// Limits the sonar states in its description.
struct MultibeamLimits
{
    double rangeMin = 5.0, rangeMax = 500.0;
    double gainMin = 0.0, gainMax = 80.0;
    double powerMin = 170.0, powerMax = 220.0; // dB re 1 uPa at 1 m
    double pulseMin = 0.00003, pulseMax = 0.0003;
    double rateMin = 1.0, rateMax = 50.0;
    float sampleRate = 34482.8f;
};

struct MultibeamSettings
{
    // Twice the 12 m the vehicle flies at: the 60 degree edge beams reach the seabed at 24 m.
    float range = 30.0f;
    float power = 200.0f; // in the description's units
    float pulseWidth = 0.0001f;
    float maxPingRate = 4.0f;
    float gain = 40.0f;
    uint32_t filterFlags = 0;
    float minRange = 0.0f, maxRange = 100.0f, minDepth = 0.0f, maxDepth = 100.0f;
    uint32_t pingState = 1;
};

struct MultibeamPing
{
    std::vector<float> travelTimes; // s, 0 where nothing was detected
    std::vector<uint8_t> image;     // samples x beams, row r = sample r of every beam
};

class CMultibeam
{
public:
    CMultibeam(const CScene& scene, uint32_t device, uint32_t seed);

    uint32_t Device() const { return m_device; }
    const MultibeamSettings& Settings() const { return m_settings; }
    const MultibeamLimits& Limits() const { return m_limits; }

    // Each returns the value now in force, in the units the remote-control answer carries.
    float SetRange(float metres);
    float SetPowerPercent(float percent);
    float SetPulseWidth(float seconds);
    float SetMaxPingRate(float rate);
    float SetGain(float dB);
    float SetPing(bool on);
    void SetFilters(float minRange, float maxRange, float minDepth, float maxDepth);
    void SetFilterFlags(uint32_t flags) { m_settings.filterFlags = flags; }
    bool FiltersOn() const { return m_settings.filterFlags == 0x300; }

    double PingInterval() const;
    std::string Description() const;
    // Beam i looks this many radians to starboard of straight down; beam 0 is the outermost to port.
    float BeamAngle(uint32_t i) const;

    MultibeamPing Ping(const VehicleState& v);
    std::vector<unsigned char> SettingsRecord(const QvTime& t, uint32_t seq) const;
    std::vector<unsigned char> ConfigRecord(const QvTime& t, uint32_t seq) const;
    std::vector<unsigned char> GeometryRecord(const QvTime& t, uint32_t seq) const;
    std::vector<unsigned char> RemoteSettingsRecord(const QvTime& t, uint32_t seq) const;

private:
    double SlantRange(const VehicleState& v, double angle, bool& onTarget) const;

    const CScene& m_scene;
    uint32_t m_device;
    MultibeamLimits m_limits;
    MultibeamSettings m_settings;
    CFastRandom m_rng;
};

} // namespace plcsim
