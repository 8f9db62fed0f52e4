/*
 * Builds the map's layers from navigation fixes, side-scan pings and contacts. A fix passes
 * through the filter to Accept, which makes sure of a frame, extends the track and remembers the
 * vehicle's pose. A ping is placed from that pose, so it counts for nothing until a fix has been
 * accepted, and AddSide lays each side on the coverage. The first usable position, from a fix, a
 * contact or a chart, settles the frame for good. Changes raise the revision and widen the changed
 * area, which a drawing collects with TakeChanged.
 */
#include "map/SurveyMap.h"

#include "contacts/ContactBook.h"
#include "contacts/NavigationTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double Deg = 180.0 / std::numbers::pi;

// Brings an angle into 0 to 360. fmod keeps the sign, so -30 needs the extra turn to become 330,
// while 725 becomes 5.
double TurnDegrees(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}
} // namespace

void FrameArea::Add(double e, double n)
{
    if (!std::isfinite(e) || !std::isfinite(n))
        return;
    // The first point sets both corners; otherwise the zeros they start with would stretch the
    // area to the frame's origin.
    if (empty)
    {
        minE = maxE = e;
        minN = maxN = n;
        empty = false;
        return;
    }
    minE = std::min(minE, e);
    maxE = std::max(maxE, e);
    minN = std::min(minN, n);
    maxN = std::max(maxN, n);
}

void FrameArea::Add(const FrameArea& o)
{
    if (o.empty)
        return;
    // Two opposite corners are enough to take in the whole rectangle.
    Add(o.minE, o.minN);
    Add(o.maxE, o.maxN);
}

bool FrameArea::Intersects(double e0, double n0, double e1, double n1) const
{
    // Rectangles that only share an edge count as intersecting.
    return !empty && !(maxE < e0 || minE > e1 || maxN < n0 || minN > n1);
}

CSurveyMap::CSurveyMap(QObject* parent) : QObject(parent) {}

CSurveyMap::~CSurveyMap() = default;

void CSurveyMap::SetContactBook(CContactBook* book)
{
    // Drops all connections from the old book to this map, so that its changes no longer refresh
    // the contacts.
    if (m_book)
        disconnect(m_book, nullptr, this, nullptr);
    m_book = book;
    if (book)
        connect(book, &CContactBook::Changed, this, &CSurveyMap::RefreshContacts);
    RefreshContacts();
}

bool CSurveyMap::EnsureFrame(double latitude, double longitude)
{
    if (m_frame.IsSet())
        return true;
    if (!m_frame.SetFor(latitude, longitude))
        return false;
    double e = 0.0, n = 0.0;
    m_frame.Forward(latitude, longitude, e, n);
    // Offsets from a round kilometre near the start keep single precision at millimetres.
    m_track.SetOrigin(std::round(e / 1000.0) * 1000.0, std::round(n / 1000.0) * 1000.0);
    emit FrameChosen();
    RefreshContacts();
    m_changedAll = true;
    ++m_revision;
    return true;
}

void CSurveyMap::OnNavigation(const QvNavigation& nav)
{
    // Records of other subtypes are passed over without being counted.
    if (nav.subtype != 0)
        return;
    GeoFix fix;
    if (!QvTimeToSeconds(nav.stamp, fix.time))
    {
        ++m_counts.invalidFixes;
        return;
    }
    // Latitude and longitude become degrees here, while the heading stays in radians until Accept
    // converts it.
    fix.latitude = nav.latitude * Deg;
    fix.longitude = nav.longitude * Deg;
    fix.heading = nav.yaw;
    fix.altitude = nav.altitude;
    // A rate that is not a number becomes zero, so a ping is then placed without movement along
    // that axis.
    fix.northRate = std::isfinite(nav.northingRate) ? nav.northingRate : 0.0;
    fix.eastRate = std::isfinite(nav.eastingRate) ? nav.eastingRate : 0.0;
    AddFix(fix);
}

void CSurveyMap::AddFix(const GeoFix& fix)
{
    m_filter.Add(fix, [this](const GeoFix& f, bool newSegment) { Accept(f, newSegment); });
}

void CSurveyMap::Accept(const GeoFix& fix, bool newSegment)
{
    if (!EnsureFrame(fix.latitude, fix.longitude))
    {
        ++m_counts.noFrame;
        return;
    }
    double e = 0.0, n = 0.0, convergence = 0.0;
    if (!m_frame.Forward(fix.latitude, fix.longitude, e, n) ||
        !m_frame.Convergence(fix.latitude, fix.longitude, convergence))
    {
        ++m_counts.noFrame;
        return;
    }
    // Coverage times are counted from the first accepted fix, also after a Clear.
    if (!m_epochSet)
    {
        m_epoch = fix.time;
        m_epochSet = true;
    }
    const double bearing = TurnDegrees(fix.heading * Deg + convergence);
    // The previous point is touched too, because the changed area must hold the whole line drawn
    // from it to the new one. A new segment has no such line.
    if (!m_track.Empty() && !newSegment)
    {
        const CSurveyTrack::Point& last = m_track.Last();
        Touch(m_track.OriginE() + last.x, m_track.OriginN() + last.y);
    }
    m_track.Add(fix.time, e, n, bearing, newSegment);
    ++m_counts.fixes;
    Touch(e, n);
    m_vehicle.known = true;
    m_vehicle.time = fix.time;
    m_vehicle.e = e;
    m_vehicle.n = n;
    m_vehicle.bearing = bearing;
    m_vehicle.latitude = fix.latitude;
    m_vehicle.longitude = fix.longitude;
    m_vehicle.altitude = fix.altitude;
    // Rates past any vehicle's are not carried on to a ping.
    const bool sane = std::hypot(fix.northRate, fix.eastRate) <= CFixFilter::MaxSpeed;
    m_vehicle.northRate = sane ? fix.northRate : 0.0;
    m_vehicle.eastRate = sane ? fix.eastRate : 0.0;
    // After a break in the track, the next footprint must not be joined to one from before it.
    if (newSegment)
        for (auto& sonar : m_lastSide)
            for (LastSide& s : sonar)
                s.valid = false;
    ++m_revision;
}

void CSurveyMap::OnSideScan(const SideScanLine& line)
{
    ++m_counts.pings;
    double time = 0.0;
    // The difference is taken without its sign, so a ping may be up to MaxPoseAge before or after
    // the fix.
    if (!m_vehicle.known || !QvTimeToSeconds(line.ping.time, time) ||
        std::abs(time - m_vehicle.time) > MaxPoseAge)
    {
        ++m_counts.noNavigation;
        return;
    }
    // Carried on from the fix by its rates (true north and east; the grid differs by the convergence,
    // a fraction of a degree over these few metres).
    const double dt = time - m_vehicle.time;
    mapgeo::FramePose pose;
    // At 2 m/s north, a ping 0.5 s after the fix lies 1 m further north; a ping before the fix is
    // carried backwards.
    pose.e = m_vehicle.e + m_vehicle.eastRate * dt;
    pose.n = m_vehicle.n + m_vehicle.northRate * dt;
    pose.bearing = m_vehicle.bearing;
    pose.altitude = m_vehicle.altitude;
    const int sonar = line.sonar == 1 ? 1 : 0;
    AddSide(sonar, -1, time, pose, mapgeo::ChannelRange(line.ping.portSamples, line.ping.portIntervalNs));
    AddSide(sonar, +1, time, pose,
            mapgeo::ChannelRange(line.ping.starboardSamples, line.ping.starboardIntervalNs));
}

void CSurveyMap::AddSide(int sonar, int side, double time, const mapgeo::FramePose& pose, double slantRange)
{
    LastSide& last = m_lastSide[sonar][side < 0 ? 0 : 1];
    mapgeo::SideFootprint fp;
    // Written as a negated comparison so that a range that is not a number is refused as well. The
    // side is then invalid, and its next footprint starts afresh as a strip.
    if (!(slantRange <= MaxSlantRange) || !mapgeo::Footprint(pose, side, slantRange, fp))
    {
        ++m_counts.noSeabed;
        last.valid = false;
        return;
    }
    const double t = time - m_epoch;
    // The smallest turn between two bearings, across north too: from 350 to 10 gives 200 - 180 =
    // 20, which still joins. A plain difference would give 340.
    double turn = std::abs(std::fmod(pose.bearing - last.bearing + 540.0, 360.0) - 180.0);
    const bool join = last.valid && time >= last.time && time - last.time <= JoinTime && turn <= JoinTurn &&
                      std::hypot(fp.nearEdge.e - last.footprint.nearEdge.e,
                                 fp.nearEdge.n - last.footprint.nearEdge.n) <= JoinDistance;
    if (join)
    {
        // The corners run round the outline, near, far, far, near, so that its sides do not cross.
        const mapgeo::Point quad[4] = {last.footprint.nearEdge, last.footprint.farEdge, fp.farEdge,
                                       fp.nearEdge};
        m_coverage.AddQuad(sonar, t, quad);
        for (const mapgeo::Point& p : quad)
            Touch(p.e, p.n);
    }
    else
    {
        m_coverage.AddStrip(sonar, t, fp.nearEdge, fp.farEdge);
        Touch(fp.nearEdge.e, fp.nearEdge.n);
        Touch(fp.farEdge.e, fp.farEdge.n);
    }
    if (m_coverage.Folds() != m_seenFolds)
    {
        m_seenFolds = m_coverage.Folds();
        m_changedAll = true;
    }
    last.valid = true;
    last.time = time;
    last.bearing = pose.bearing;
    last.footprint = fp;
    ++m_counts.footprints;
    ++m_revision;
}

void CSurveyMap::Touch(double e, double n)
{
    m_changed.Add(e, n);
    m_extent.Add(e, n);
}

void CSurveyMap::Clear()
{
    m_track.Clear();
    m_coverage.Clear();
    m_filter.Clear();
    // With the vehicle unknown, pings are counted as without navigation until the next accepted
    // fix.
    m_vehicle = Vehicle{};
    for (auto& sonar : m_lastSide)
        for (LastSide& s : sonar)
            s.valid = false;
    m_epochSet = false;
    m_seenFolds = 0;
    m_extent = FrameArea{};
    m_changedAll = true;
    ++m_revision;
}

CSurveyMap::Counts CSurveyMap::Tally() const
{
    // The filter keeps its own counts, which are merged into a copy here so that repeated calls do
    // not add them twice.
    Counts c = m_counts;
    c.invalidFixes += m_filter.Invalid();
    c.jumps = m_filter.Jumps();
    return c;
}

// Reading resets the area and the flag, so this serves a single drawing; a second reader would
// miss what the first one took.
FrameArea CSurveyMap::TakeChanged(bool& all)
{
    all = m_changedAll;
    FrameArea a = m_changed;
    m_changed = FrameArea{};
    m_changedAll = false;
    return a;
}

void CSurveyMap::RefreshContacts()
{
    m_contacts.clear();
    if (m_book)
    {
        const auto& list = m_book->Contacts();
        // Choosing the frame draws the contacts again.
        if (!m_frame.IsSet() && !list.empty() && EnsureFrame(list.front().latitude, list.front().longitude))
            return;
        for (const Contact& c : list)
        {
            MapContact m;
            m.id = c.id;
            m.name = c.name;
            // A contact the frame cannot convert is left off the map but stays in the book.
            if (m_frame.Forward(c.latitude, c.longitude, m.e, m.n))
                m_contacts.push_back(m);
        }
    }
    m_changedAll = true;
    ++m_revision;
    emit ContactsChanged();
}
