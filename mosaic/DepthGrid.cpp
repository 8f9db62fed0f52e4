/*
 * Turns multibeam pings into a grid of depths, each cell holding mean, minimum, maximum and count.
 * Add places every beam from its travel time, the beam geometry, the sound speed and the vessel's
 * pose, then merges the depth into the cell below it. Geometry and sound speed must be set before
 * Add accepts a ping; the survey frame may be set beforehand or is taken from the first usable
 * position.
 */
#include "mosaic/DepthGrid.h"

#include "intake/RecordSinks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Radians in one degree: multiplying gives radians, dividing gives degrees.
constexpr double Deg = std::numbers::pi / 180.0;
} // namespace

CDepthGrid::CDepthGrid(const Options& options)
    : CSurveyGrid(options.cellSize, options.maxResidentTiles), m_options(options)
{
}

bool CDepthGrid::SetFrame(const CSurveyFrame& frame)
{
    // Cells already filled are laid out in the old frame, so it is fixed once a ping has been
    // added.
    if (m_pings > 0 || !frame.IsSet())
        return false;
    m_frame = frame;
    return true;
}

void CDepthGrid::SetGeometry(const float* along, const float* across, uint32_t count)
{
    m_along.assign(along, along + count);
    m_across.assign(across, across + count);
}

void CDepthGrid::SetSoundSpeed(double metresPerSecond)
{
    // A speed that is not finite or out of range is stored as 0, and Add then refuses pings until
    // a valid one is set.
    m_soundSpeed =
        std::isfinite(metresPerSecond) && metresPerSecond >= MinSoundSpeed && metresPerSecond <= MaxSoundSpeed
            ? metresPerSecond
            : 0.0;
}

void CDepthGrid::Refuse(SoundingRefusal why)
{
    m_refused.Count(why);
}

bool CDepthGrid::CellAt(double easting, double northing, DepthCell& cell) const
{
    const DepthCell* c = m_grid.CellAt(easting, northing);
    // A tile holds cells no sounding has hit; they count as no cell, and the caller's cell is left
    // unchanged.
    if (!c || c->count == 0)
        return false;
    cell = *c;
    return true;
}

SoundingRefusal CDepthGrid::Add(const MultibeamPing& ping, const contactgeo::Pose& pose,
                                const CNavigationTrack::Motion& motion)
{
    const auto refuse = [this](SoundingRefusal why)
    {
        Refuse(why);
        return why;
    };
    if (m_along.empty() || ping.count != m_along.size() || !ping.times)
        return refuse(SoundingRefusal::NoGeometry);
    if (m_soundSpeed <= 0.0)
        return refuse(SoundingRefusal::NoSoundSpeed);
    // Checked before the frame is chosen, so a broken position can never fix it.
    if (!std::isfinite(pose.latitude) || !std::isfinite(pose.longitude) || !std::isfinite(pose.heading) ||
        !std::isfinite(motion.depth) || !std::isfinite(motion.roll) || !std::isfinite(motion.pitch))
        return refuse(SoundingRefusal::BadPose);
    const double latDeg = pose.latitude / Deg, lonDeg = pose.longitude / Deg;
    if (!m_frame.IsSet() && !m_frame.SetFor(latDeg, lonDeg))
        return refuse(SoundingRefusal::BadPose);
    double easting = 0.0, northing = 0.0, convergence = 0.0;
    if (!m_frame.Forward(latDeg, lonDeg, easting, northing) ||
        !m_frame.Convergence(latDeg, lonDeg, convergence))
        return refuse(SoundingRefusal::BadPose);
    if (!m_grid.Begin())
        return refuse(SoundingRefusal::Full);
    // The convergence comes in degrees and the heading is in radians; their sum is the heading in
    // the grid's own axes.
    const swath::BeamPose beamPose{pose.heading + convergence * Deg, motion.roll, motion.pitch};
    const CTileGrid<DepthCell>& cells = m_grid.Cells();
    for (uint32_t b = 0; b < ping.count; ++b)
    {
        swath::Sounding s;
        if (!swath::PlaceBeam(ping.times[b], m_along[b], m_across[b], m_soundSpeed, beamPose,
                              m_options.stabilised, s))
            continue; // no detection
        // The time is there and back, so 0.2 s at 1500 m/s is a range of 150 m. The negated test
        // also catches a NaN.
        if (!(s.down > 0.0) || m_soundSpeed * ping.times[b] / 2.0 > MaxRange)
        {
            ++m_beamsLeftOut;
            continue;
        }
        const double depth = motion.depth + s.down;
        int64_t i = 0, j = 0;
        if (!std::isfinite(depth) || !cells.CellOf(easting + s.east, northing + s.north, i, j))
            continue;
        const Key k = Grid::Grid::KeyOf(i, j);
        Tile* t = m_grid.Write(k);
        // Beams of this ping already merged stay in the grid, but the ping is not counted.
        if (!t)
            return refuse(SoundingRefusal::Full);
        // At takes the place within the tile: for k.x = 1, cell i = Side + 5 is column 5.
        DepthCell& c = t->At(int(i - int64_t(k.x) * Side), int(j - int64_t(k.y) * Side));
        const float d = float(depth);
        if (c.count == 0)
            c = {d, d, d, 1};
        else
        {
            // The count is raised first because the mean divides by it: after 10 and 12 the mean
            // is 11, and 17 then gives 11 + 6 / 3 = 13.
            ++c.count;
            c.mean += (d - c.mean) / float(c.count);
            c.minimum = std::min(c.minimum, d);
            c.maximum = std::max(c.maximum, d);
        }
        ++m_soundings;
    }
    ++m_pings;
    return SoundingRefusal::None;
}
