/*
 * Turns navigation records into a ring of fixes and answers where the vehicle was at a given
 * second. AddFix checks and converts a record, then appends it, lets it replace the newest or
 * starts the track anew, so the times in the ring strictly increase. Both PoseAt forms go through
 * Interpolate, whose binary search and division by the time gap rest on that order. Angles are
 * radians and are brought back into one turn both on the way in and after blending.
 */
#include "contacts/NavigationTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double Pi = std::numbers::pi;
// In a gap a fix still stands for a ping this close to it.
constexpr double NearFix = 0.5; // s
// Faster than this is no vehicle's: the fix's place stands, its rates are taken as unknown (0).
constexpr double MaxRate = 50.0; // m/s

bool LeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from 1970-01-01 to the first of January of year y (y >= 1970).
long DaysToYear(int y)
{
    // Leap years before the given year. For 2001 that is 485 against 477 for 1970, so DaysToYear
    // gives 365 * 31 + 8 = 11323.
    const auto leapsBefore = [](int year) { return (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400; };
    return 365L * (y - 1970) + (leapsBefore(y) - leapsBefore(1970));
}

double TurnAngle(double radians)
{
    double a = std::fmod(radians, 2.0 * Pi);
    if (a < 0.0)
        a += 2.0 * Pi;
    // A tiny negative angle plus a full turn can round to exactly 2 Pi; it becomes 0 so the result
    // stays below a full turn.
    return a >= 2.0 * Pi ? 0.0 : a;
}
} // namespace

bool QvTimeToSeconds(const QvTime& time, double& seconds)
{
    const int year = time.year;
    if (year < 1970 || year > 2200)
        return false;
    if (time.day < 1 || time.day > (LeapYear(year) ? 366 : 365))
        return false;
    if (time.hours > 23 || time.minutes > 59)
        return false;
    const double s = time.seconds;
    if (!std::isfinite(s) || s < 0.0 || s > 60.0)
        return false;
    const long days = DaysToYear(year) + (time.day - 1);
    // Written only after all checks have passed, so a false return leaves the caller's value as it
    // was.
    seconds = double(days) * 86400.0 + time.hours * 3600.0 + time.minutes * 60.0 + s;
    return true;
}

void CNavigationTrack::AddFix(const QvNavigation& nav)
{
    if (nav.subtype != 0)
        return;
    Fix fix;
    if (!QvTimeToSeconds(nav.stamp, fix.time))
        return;
    const double yaw = nav.yaw, north = nav.northingRate, east = nav.eastingRate;
    if (!std::isfinite(nav.latitude) || !std::isfinite(nav.longitude) || !std::isfinite(yaw) ||
        !std::isfinite(nav.altitude) || !std::isfinite(north) || !std::isfinite(east) ||
        std::abs(nav.latitude) > Pi / 2.0)
        return;
    fix.pose.latitude = nav.latitude;
    // Wraps into -Pi..Pi: 3.5 becomes about -2.783.
    fix.pose.longitude = std::remainder(nav.longitude, 2.0 * Pi);
    fix.pose.heading = TurnAngle(yaw);
    fix.pose.altitude = nav.altitude;
    const double roll = nav.roll, pitch = nav.pitch;
    fix.motionKnown = std::isfinite(nav.depth) && std::isfinite(roll) && std::isfinite(pitch) &&
                      std::abs(roll) <= Pi && std::abs(pitch) <= Pi / 2.0;
    if (fix.motionKnown)
        fix.motion = {nav.depth, roll, pitch};
    // The limit is on the combined speed: 40 north and 40 east make 56.6 and leave both rates 0,
    // so past this fix Interpolate holds the place.
    if (std::hypot(north, east) <= MaxRate)
    {
        fix.northRate = north;
        fix.eastRate = east;
    }

    // The ring gets its full size before the first index is taken, since each index is reduced
    // modulo Capacity.
    if (m_ring.empty())
        m_ring.resize(Capacity);
    if (m_count > 0)
    {
        Fix& newest = m_ring[(m_first + m_count - 1) % Capacity];
        if (fix.time < newest.time)
            Clear(); // a replay started again, or another file: the old track says nothing of this one
        else if (fix.time == newest.time)
        {
            newest = fix; // the later record of the same moment stands
            return;
        }
    }
    if (m_count < Capacity)
        m_ring[(m_first + m_count++) % Capacity] = fix;
    else
    {
        // The ring is full: the oldest slot takes the new fix and the next one becomes the oldest,
        // while m_count stays at Capacity.
        m_ring[m_first] = fix;
        m_first = (m_first + 1) % Capacity;
    }
}

void CNavigationTrack::Clear()
{
    m_first = 0;
    m_count = 0;
}

const CNavigationTrack::Fix& CNavigationTrack::At(size_t i) const
{
    // i must be below Count(); nothing here checks it.
    return m_ring[(m_first + i) % Capacity];
}

bool CNavigationTrack::PoseAt(double time, contactgeo::Pose& pose) const
{
    Motion motion;
    bool known = false;
    return Interpolate(time, pose, motion, known);
}

bool CNavigationTrack::PoseAt(double time, contactgeo::Pose& pose, Motion& motion) const
{
    bool known = false;
    // When only the motion is unknown, pose has already been filled although the result is false.
    return Interpolate(time, pose, motion, known) && known;
}

bool CNavigationTrack::Interpolate(double time, contactgeo::Pose& pose, Motion& motion, bool& known) const
{
    if (m_count == 0 || !std::isfinite(time))
        return false;
    const Fix& newest = At(m_count - 1);
    if (time >= newest.time)
    {
        const double ahead = time - newest.time;
        if (ahead > MaxAhead)
            return false;
        // Heading and altitude stay those of the newest fix; only the position is carried on.
        pose = newest.pose;
        contactgeo::Offset(newest.pose.latitude, newest.pose.longitude, newest.northRate * ahead,
                           newest.eastRate * ahead, pose.latitude, pose.longitude);
        motion = newest.motion;
        known = newest.motionKnown;
        return true;
    }
    const Fix& oldest = At(0);
    if (time < oldest.time)
    {
        if (oldest.time - time > MaxBehind)
            return false;
        pose = oldest.pose;
        motion = oldest.motion;
        known = oldest.motionKnown;
        return true;
    }
    // The first fix after time: oldest.time <= time < newest.time, so 1 <= hi <= m_count - 1.
    size_t lo = 0, hi = m_count - 1;
    // At(lo).time <= time < At(hi).time holds in each round, so the loop ends with the two
    // neighbours of time.
    while (hi - lo > 1)
    {
        const size_t mid = lo + (hi - lo) / 2;
        if (At(mid).time > time)
            hi = mid;
        else
            lo = mid;
    }
    const Fix& a = At(lo);
    const Fix& b = At(hi);
    const double gap = b.time - a.time;
    if (gap > MaxGap)
    {
        const Fix& nearer = time - a.time <= b.time - time ? a : b;
        // With fixes at 100 s and 110 s, 100.4 takes the first as it stands and 105 gets no pose.
        if (std::abs(time - nearer.time) > NearFix)
            return false;
        pose = nearer.pose;
        motion = nearer.motion;
        known = nearer.motionKnown;
        return true;
    }
    const double f = (time - a.time) / gap;
    // The difference is cut to at most half a turn: from 350 to 10 degrees with f 0.25 gives 355,
    // not 265.
    const auto shortWay = [f](double from, double to)
    { return from + f * std::remainder(to - from, 2.0 * Pi); };
    pose.latitude = a.pose.latitude + f * (b.pose.latitude - a.pose.latitude);
    pose.longitude = std::remainder(shortWay(a.pose.longitude, b.pose.longitude), 2.0 * Pi);
    pose.heading = TurnAngle(shortWay(a.pose.heading, b.pose.heading));
    pose.altitude = a.pose.altitude + f * (b.pose.altitude - a.pose.altitude);
    // One end without motion makes it unknown, and motion is then left untouched.
    known = a.motionKnown && b.motionKnown;
    if (known)
    {
        motion.depth = a.motion.depth + f * (b.motion.depth - a.motion.depth);
        motion.roll = std::remainder(shortWay(a.motion.roll, b.motion.roll), 2.0 * Pi);
        motion.pitch = a.motion.pitch + f * (b.motion.pitch - a.motion.pitch);
    }
    return true;
}
