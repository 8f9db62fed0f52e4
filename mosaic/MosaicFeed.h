#pragma once

#include "contacts/NavigationTrack.h"
#include "intake/RecordSinks.h"

#include <cmath>
#include <cstdint>

class IMosaicJobs;

// Takes the record road's side-scan pings, navigation and multibeam records, finds the vehicle's pose at
// each ping's time on its own track of the navigation, and hands them on. GUI thread (or the tool's).
class CMosaicFeed : public ISideScanSink,
                    public INavigationSink,
                    public IMultibeamSettingsSink,
                    public IBeamGeometrySink,
                    public IBathymetrySink
{
public:
    explicit CMosaicFeed(IMosaicJobs& jobs) : m_jobs(jobs) {}

    // Every kind it takes, from sinks.
    void SubscribeTo(CRecordSinks& sinks);
    void UnsubscribeFrom(CRecordSinks& sinks);

    void OnSideScan(const SideScanLine& line) override;
    void OnNavigation(const QvNavigation& nav) override;
    void OnMultibeamSettings(const QvSonarSettings& settings) override;
    void OnBeamGeometry(const BeamGeometry& geometry) override;
    void OnBathymetry(const MultibeamPing& ping) override;

    // 0 degrees north and east to the last digit: a navigation that has no fix yet, not a place.
    static bool NullPosition(const contactgeo::Pose& pose)
    {
        return std::abs(pose.latitude) < 1e-9 && std::abs(pose.longitude) < 1e-9;
    }
    uint64_t NullFixes() const { return m_nullFixes; }

    // A new recording or survey: the track starts again.
    void Reset() { m_track.Clear(); }
    const CNavigationTrack& Track() const { return m_track; }

private:
    IMosaicJobs& m_jobs;
    CNavigationTrack m_track;
    uint64_t m_nullFixes = 0;
};
