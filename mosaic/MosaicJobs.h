#pragma once

#include "contacts/NavigationTrack.h"

struct SideScanLine;
struct BeamGeometry;
struct MultibeamPing;

// What the mosaic's feed hands on, each ping with the vehicle's pose at its time already found: to the
// mosaic itself (a tool, a test), or to the worker that fills it off the GUI thread.
class IMosaicJobs
{
public:
    virtual ~IMosaicJobs() = default;
    virtual void SideScan(const SideScanLine& line, const contactgeo::Pose& pose) = 0;
    // A side-scan ping of sonar (0 HF, 1 LF) whose time no navigation is near.
    virtual void SideScanUnplaced(int sonar) = 0;
    virtual void Geometry(const BeamGeometry& geometry) = 0;
    virtual void SoundSpeed(double metresPerSecond) = 0;
    virtual void Bathymetry(const MultibeamPing& ping, const contactgeo::Pose& pose,
                            const CNavigationTrack::Motion& motion) = 0;
    virtual void BathymetryUnplaced() = 0;
};
