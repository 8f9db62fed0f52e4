#pragma once

#include "contacts/ContactGeometry.h"
#include "intake/RecordSinks.h"

#include <cstddef>
#include <vector>

// Seconds since 1970-01-01 UTC of a record time (year, day of the year, hours, minutes, seconds); false
// for a time that does not exist (day 0, day 366 of a common year, hour 24, seconds outside 0..60,
// a year before 1970 or after 2200).
bool QvTimeToSeconds(const QvTime& time, double& seconds);

// The vehicle's recent track from its navigation records, to tell where it was at a ping's time.
// Keeps the last Capacity fixes in time order; a fix older than the newest (a replay started again,
// another file) starts the track anew. It takes every navigation fix of the record road, live or replayed.
// GUI thread only.
class CNavigationTrack : public INavigationSink
{
public:
    static constexpr size_t Capacity = 8192;
    // Between two fixes further apart than this the vehicle is not interpolated (a gap in the data).
    static constexpr double MaxGap = 5.0; // s
    // How far past the newest fix the pose is carried on by the fix's own rates.
    static constexpr double MaxAhead = 2.0; // s
    // How far before the oldest fix the oldest still stands.
    static constexpr double MaxBehind = 0.5; // s

    // What a multibeam sounding also needs of the vehicle: its depth below the surface and its attitude.
    struct Motion
    {
        double depth = 0.0; // m, positive down
        double roll = 0.0;  // radians, starboard down positive
        double pitch = 0.0; // radians, nose up positive
    };

    struct Fix
    {
        double time = 0.0; // s since 1970
        contactgeo::Pose pose;
        Motion motion; // a fix whose depth or attitude is not a number keeps the pose, with motionKnown off
        bool motionKnown = false;
        double northRate = 0.0, eastRate = 0.0; // m/s
    };

    // A fix whose time, position, heading or altitude is not a number, or whose latitude is beyond
    // a pole, is dropped.
    void AddFix(const QvNavigation& nav);
    void OnNavigation(const QvNavigation& nav) override { AddFix(nav); }
    void Clear();

    // The pose at time: interpolated between the two fixes around it (the heading the short way
    // round), or carried on from the newest within MaxAhead; false when no fix is near enough.
    bool PoseAt(double time, contactgeo::Pose& pose) const;
    // The pose and the depth, roll and pitch at time, interpolated alike (roll and pitch the short way
    // round); false also when a fix it would take them from does not know them.
    bool PoseAt(double time, contactgeo::Pose& pose, Motion& motion) const;

    size_t Count() const { return m_count; }
    // Fix i, 0 the oldest.
    const Fix& At(size_t i) const;

private:
    bool Interpolate(double time, contactgeo::Pose& pose, Motion& motion, bool& known) const;

    std::vector<Fix> m_ring;
    size_t m_first = 0;
    size_t m_count = 0;
};
