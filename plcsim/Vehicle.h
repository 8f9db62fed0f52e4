// The survey vehicle: runs the lines of the survey plan at a set altitude above the scene's seabed.
// Its state is a pure function of the simulated time, so any sensor can ask for any instant.
#pragma once

#include "plcsim/Scene.h"

#include <vector>

namespace plcsim
{

struct VehicleState
{
    double t = 0.0;
    double x = 0.0, y = 0.0;                   // local north, east, m
    double latitude = 0.0, longitude = 0.0;    // radians
    double depth = 0.0, altitude = 0.0;        // m
    double roll = 0.0, pitch = 0.0, yaw = 0.0; // radians; yaw 0..2pi from north, roll + starboard down
    double speed = 0.0;                        // m/s
    double northRate = 0.0, eastRate = 0.0, depthRate = 0.0;
    double rollRate = 0.0, pitchRate = 0.0, yawRate = 0.0;
};

class CVehicle
{
public:
    explicit CVehicle(const CScene& scene);

    VehicleState At(double t) const;
    double PathLength() const { return m_total; }

private:
    struct Segment
    {
        bool arc;
        double s0, length;
        double ax, ay;            // straight: start; arc: centre (line frame)
        double dx, dy;            // straight: unit direction
        double radius, a0, sweep; // arc: start angle and signed sweep
    };
    struct Pose
    {
        double x, y, heading, curvature;
    };
    Pose PathAt(double s) const; // world frame
    // The mean bare seabed 5 m either side of path length s.
    double SeabedAround(double s) const;
    double HoldDepth(double s) const;
    // The heading and curvature the vehicle steers by at path length s: the path's, eased.
    void Steer(double s, double& heading, double& curvature) const;
    // Everything but the rates at time t; trim is the pitch before the flight path is added.
    void Base(double t, double& x, double& y, double& depth, double& roll, double& trim, double& yaw) const;

    const CScene& m_scene;
    std::vector<Segment> m_segments;
    double m_total = 0.0;
    double m_startS = 0.0;
};

} // namespace plcsim
