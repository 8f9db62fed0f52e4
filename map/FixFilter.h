#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// A navigation fix as the map takes it: degrees, a heading in radians from true north, metres.
struct GeoFix
{
    double time = 0.0; // s since 1970
    double latitude = 0.0, longitude = 0.0;
    double heading = 0.0;
    double altitude = 0.0;
    double northRate = 0.0, eastRate = 0.0; // m/s
};

// Keeps bad fixes off the map. A fix that is not a number, off the globe or at exactly 0, 0 (no fix) is
// refused at once. A fix
// that follows the last accepted one (in time order, within MaxGap, no faster than MaxSpeed) continues
// the track. Any other (a jump, a second file, a time that runs back) is held: Confirm held fixes that
// follow each other start a new segment; held fixes that a later one does not follow are refused.
// So a single wild fix, however far, never moves anything, and a real relocation costs Confirm fixes.
class CFixFilter
{
public:
    static constexpr double MaxGap = 60.0;    // s
    static constexpr double MaxSpeed = 30.0;  // m/s: no survey vehicle, and no towing ship, goes faster
    static constexpr double JumpFloor = 50.0; // m: a position's own noise over a short step
    static constexpr size_t Confirm = 5;

    // accepted(fix, startsSegment) for each fix let through, in order.
    using Accept = std::function<void(const GeoFix&, bool)>;

    void Add(const GeoFix& fix, const Accept& accepted);
    void Clear();

    // Refused because not a number or off the globe; refused as a jump that nothing followed.
    size_t Invalid() const { return m_invalid; }
    size_t Jumps() const { return m_jumps; }

    static bool Valid(const GeoFix& fix);
    static bool Follows(const GeoFix& from, const GeoFix& to);

private:
    bool m_hasLast = false;
    GeoFix m_last;
    std::vector<GeoFix> m_held;
    size_t m_invalid = 0, m_jumps = 0;
};
