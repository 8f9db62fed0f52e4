/*
 * Passes each ping to the mosaic of its sonar or to the depth grid, and sees that all of them
 * share one frame. That frame is set once, by a caller or by the first ping of either kind whose
 * pose is good enough. Until then pings are refused with a reason rather than laid, so they still
 * show in the counts.
 */
#include "mosaic/MosaicSurvey.h"

#include "intake/RecordSinks.h"
#include "mosaic/MosaicFeed.h"
#include "settings/FileSections.h"

#include <cmath>
#include <numbers>

// Centimetres become metres, so 25 gives 0.25 and 0 stays 0. An overlap setting other than 1 or 2
// means Nearest.
MosaicSurveyOptions SurveyOptionsFrom(const MosaicSettings& settings)
{
    MosaicSurveyOptions o;
    o.mosaic.cellSize = settings.cellCm / 100.0;
    o.mosaic.rule = settings.overlap == 1   ? OverlapRule::Newest
                    : settings.overlap == 2 ? OverlapRule::Brightest
                                            : OverlapRule::Nearest;
    o.depthGrid.cellSize = settings.depthCellCm / 100.0;
    return o;
}

CMosaicSurvey::CMosaicSurvey(const MosaicSurveyOptions& options)
{
    static const char* const Names[2] = {"hf", "lf"};
    for (int s = 0; s < 2; ++s)
        if (options.sideScan[s])
        {
            m_mosaic[s] = std::make_unique<CSideScanMosaic>(options.mosaic);
            // The store is handed over by address before OpenStore has run. It is declared ahead
            // of the mosaics and the grid, so it is destroyed after them.
            m_mosaic[s]->SetStore(&m_store, Names[s]);
        }
    if (options.depth)
    {
        m_depth = std::make_unique<CDepthGrid>(options.depthGrid);
        m_depth->SetStore(&m_store, "depth");
    }
}

// Works once: with a frame already set, or an unset one given, it returns false and changes
// nothing, since cells already laid belong to the first frame.
bool CMosaicSurvey::SetFrame(const CSurveyFrame& frame)
{
    if (m_frame.IsSet() || !frame.IsSet())
        return false;
    m_frame = frame;
    for (auto& m : m_mosaic)
        if (m)
            m->SetFrame(m_frame);
    if (m_depth)
        m_depth->SetFrame(m_frame);
    return true;
}

// error is written only on failure; on success it keeps what the caller had in it.
bool CMosaicSurvey::OpenStore(const std::string& parent, std::string& error)
{
    if (m_store.Open(parent))
        return true;
    error = m_store.Error();
    return false;
}

bool CMosaicSurvey::EnsureFrame(const contactgeo::Pose& pose)
{
    if (m_frame.IsSet())
        return true;
    // Poses are in radians and SetFor is given degrees: 0.5236 / Deg is about 30.
    constexpr double Deg = std::numbers::pi / 180.0;
    // Only a ping that can be laid chooses the frame: a recording's first ping often has no fix yet.
    CSurveyFrame frame;
    // The checks run left to right, so SetFor sees only finite, non-null positions, and SetFrame
    // passes the result on to the mosaics and the grid. Once a frame exists the pose is not
    // examined here at all.
    return std::isfinite(pose.latitude) && std::isfinite(pose.longitude) && std::isfinite(pose.heading) &&
           std::isfinite(pose.altitude) && pose.altitude > 0.0 && !CMosaicFeed::NullPosition(pose) &&
           frame.SetFor(pose.latitude / Deg, pose.longitude / Deg) && SetFrame(frame);
}

void CMosaicSurvey::SideScan(const SideScanLine& line, const contactgeo::Pose& pose)
{
    CSideScanMosaic* m = Mosaic(line.sonar);
    if (!m)
        return;
    EnsureFrame(pose);
    // Without a frame the ping is counted under its likeliest cause: a missing, zero or negative
    // altitude as BadAltitude, anything else as BadPose.
    if (!m_frame.IsSet())
        m->Refuse(std::isfinite(pose.altitude) && pose.altitude > 0.0 ? PingRefusal::BadPose
                                                                      : PingRefusal::BadAltitude);
    else
        m->Add(line, pose);
}

void CMosaicSurvey::SideScanUnplaced(int sonar)
{
    if (CSideScanMosaic* m = Mosaic(sonar))
        m->Refuse(PingRefusal::NoNavigation);
}

void CMosaicSurvey::Geometry(const BeamGeometry& geometry)
{
    // Geometry lacking either angle array is ignored, and the grid keeps what it had.
    if (m_depth && geometry.along && geometry.across)
        m_depth->SetGeometry(geometry.along, geometry.across, geometry.count);
}

void CMosaicSurvey::SoundSpeed(double metresPerSecond)
{
    if (m_depth)
        m_depth->SetSoundSpeed(metresPerSecond);
}

void CMosaicSurvey::Bathymetry(const MultibeamPing& ping, const contactgeo::Pose& pose,
                               const CNavigationTrack::Motion& motion)
{
    if (!m_depth)
        return;
    EnsureFrame(pose);
    // Here a failed altitude check also counts as BadPose, unlike for side-scan.
    if (!m_frame.IsSet())
        m_depth->Refuse(SoundingRefusal::BadPose);
    else
        m_depth->Add(ping, pose, motion);
}

void CMosaicSurvey::BathymetryUnplaced()
{
    if (m_depth)
        m_depth->Refuse(SoundingRefusal::NoNavigation);
}
