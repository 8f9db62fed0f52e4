/*
 * Joins each ping to the vehicle's pose at its time. Navigation fixes build the track; side-scan
 * and multibeam pings look themselves up on it as they arrive, so only fixes received by then can
 * place them. A ping without a readable time or a pose is still reported, as unplaced, while sound
 * speed and beam geometry pass straight through.
 */
#include "mosaic/MosaicFeed.h"

#include "mosaic/MosaicJobs.h"

void CMosaicFeed::SubscribeTo(CRecordSinks& sinks)
{
    // With five sink bases, the cast says which kind is being subscribed.
    sinks.Subscribe(static_cast<ISideScanSink*>(this));
    sinks.Subscribe(static_cast<INavigationSink*>(this));
    sinks.Subscribe(static_cast<IMultibeamSettingsSink*>(this));
    sinks.Subscribe(static_cast<IBeamGeometrySink*>(this));
    sinks.Subscribe(static_cast<IBathymetrySink*>(this));
}

void CMosaicFeed::UnsubscribeFrom(CRecordSinks& sinks)
{
    sinks.Unsubscribe(static_cast<ISideScanSink*>(this));
    sinks.Unsubscribe(static_cast<INavigationSink*>(this));
    sinks.Unsubscribe(static_cast<IMultibeamSettingsSink*>(this));
    sinks.Unsubscribe(static_cast<IBeamGeometrySink*>(this));
    sinks.Unsubscribe(static_cast<IBathymetrySink*>(this));
}

void CMosaicFeed::OnSideScan(const SideScanLine& line)
{
    // Only sonar 0 (HF) and 1 (LF) have a mosaic; others are dropped uncounted.
    if (line.sonar != 0 && line.sonar != 1)
        return;
    double t = 0.0;
    contactgeo::Pose pose;
    if (QvTimeToSeconds(line.ping.time, t) && m_track.PoseAt(t, pose))
        m_jobs.SideScan(line, pose);
    else
        m_jobs.SideScanUnplaced(line.sonar);
}

void CMosaicFeed::OnNavigation(const QvNavigation& nav)
{
    contactgeo::Pose at;
    at.latitude = nav.latitude;
    at.longitude = nav.longitude;
    if (NullPosition(at))
    {
        // Interpolated towards, it would throw the pings around it across the ocean.
        ++m_nullFixes;
        return;
    }
    // The track gets the whole record; the pose above served only the null test.
    m_track.AddFix(nav);
}

void CMosaicFeed::OnMultibeamSettings(const QvSonarSettings& settings)
{
    m_jobs.SoundSpeed(settings.soundSpeed);
}

void CMosaicFeed::OnBeamGeometry(const BeamGeometry& geometry)
{
    m_jobs.Geometry(geometry);
}

void CMosaicFeed::OnBathymetry(const MultibeamPing& ping)
{
    double t = 0.0;
    contactgeo::Pose pose;
    CNavigationTrack::Motion motion;
    if (QvTimeToSeconds(ping.time, t) && m_track.PoseAt(t, pose, motion))
        m_jobs.Bathymetry(ping, pose, motion);
    else
        m_jobs.BathymetryUnplaced();
}
