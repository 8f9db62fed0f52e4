// The seabed the simulated sensors look at: relief, sediments, buried layers and targets, in a local
// metric frame (x north, y east, depths positive down).
#pragma once

#include <cstdint>
#include <vector>

namespace plcsim
{

struct SeabedPoint
{
    double depth = 0.0;        // of the surface actually hit (targets included), m
    double reflectivity = 0.0; // 0..1
    bool onTarget = false;
};

struct SubBottomLayer
{
    double depthBelowSeabed = 0.0; // m
    double reflection = 0.0;       // 0..1
};

struct BuriedTarget
{
    double x, y, depthBelowSeabed;
    double strength; // 0..1
};

struct Boulder
{
    double x, y, radius, height;
};

struct Wreck
{
    double x, y;         // centre
    double heading;      // of the keel, radians from north
    double length, beam; // m
    double hullHeight;   // m above the seabed at the keel line
};

class CScene
{
public:
    explicit CScene(uint32_t seed = 1);

    // The bare sediment surface without targets.
    double SedimentDepth(double x, double y) const;
    // Height of targets (wreck, boulders, pipeline) above the sediment, 0 where there is none.
    double TargetHeight(double x, double y) const;
    // What a sound ray hits at (x, y).
    SeabedPoint Sample(double x, double y) const;
    double Depth(double x, double y) const { return SedimentDepth(x, y) - TargetHeight(x, y); }

    // Interfaces below the seabed at (x, y), shallowest first; the last one is the basement.
    std::vector<SubBottomLayer> Layers(double x, double y) const;
    // Point reflectors buried in the sediment within radius of (x, y): boulders and the nearest point of
    // an old buried cable.
    std::vector<BuriedTarget> BuriedNear(double x, double y, double radius) const;
    // Weak scattering inside the sediment, 0..1.
    double VolumeScatter(double x, double y, double depthBelowSeabed) const;

    // Smooth value noise in [-1, 1], deterministic for the scene's seed.
    double Noise(double x, double y, double scale, uint32_t octave = 0) const;
    // Uniform hash in [0, 1) for a grid cell.
    double Hash(int64_t i, int64_t j, uint32_t salt) const;

private:
    double WreckHeight(double x, double y) const;
    double BoulderHeight(double x, double y) const;
    double PipelineHeight(double x, double y) const;
    double Kind(double x, double y) const; // the sediment field Sand and Gravel read
    double SedimentDepth(double x, double y, double kind) const;
    double Reflectivity(double x, double y, double kind) const;
    double Sand(double kind) const;                       // 0 mud .. 1 sand
    double Gravel(double x, double y, double kind) const; // 0..1, on the sandiest rises
    double TrawlMarks(double x, double y) const;

    uint32_t m_seed;
    Wreck m_wreck;
    std::vector<Boulder> m_boulders;
    std::vector<BuriedTarget> m_buried;
    struct TrawlMark
    {
        double along, across, cos, sin; // a point on its centre line and its direction, line frame
    };
    std::vector<TrawlMark> m_trawlMarks;
    // Boulders bucketed on a coarse grid so a lookup touches a handful.
    double m_cell = 16.0;
    int64_t m_gridX0 = 0, m_gridY0 = 0;
    int m_gridW = 0, m_gridH = 0;
    std::vector<std::vector<uint32_t>> m_grid;
};

} // namespace plcsim
