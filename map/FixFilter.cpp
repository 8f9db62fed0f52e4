#include "map/FixFilter.h"

#include "contacts/ContactGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double Rad = std::numbers::pi / 180.0;
}

bool CFixFilter::Valid(const GeoFix& f)
{
    // Exactly 0, 0 is what a receiver without a fix sends (and what an XTF ping holds before one), not a
    // place in the Gulf of Guinea: several in a row would otherwise pass for a relocation.
    return std::isfinite(f.time) && std::isfinite(f.latitude) && std::isfinite(f.longitude) &&
           std::isfinite(f.heading) && std::abs(f.latitude) <= 90.0 && std::abs(f.longitude) <= 180.0 &&
           !(f.latitude == 0.0 && f.longitude == 0.0);
}

bool CFixFilter::Follows(const GeoFix& from, const GeoFix& to)
{
    const double dt = to.time - from.time;
    if (!(dt >= -1e-3 && dt <= MaxGap))
        return false;
    const double d = contactgeo::Distance(from.latitude * Rad, from.longitude * Rad, to.latitude * Rad,
                                          to.longitude * Rad);
    return std::isfinite(d) && d <= JumpFloor + MaxSpeed * std::max(dt, 0.0);
}

void CFixFilter::Clear()
{
    m_hasLast = false;
    m_held.clear();
}

void CFixFilter::Add(const GeoFix& fix, const Accept& accepted)
{
    if (!Valid(fix))
    {
        ++m_invalid;
        return;
    }
    if (m_hasLast && Follows(m_last, fix))
    {
        m_jumps += m_held.size();
        m_held.clear();
        m_last = fix;
        accepted(fix, false);
        return;
    }
    if (!m_held.empty() && !Follows(m_held.back(), fix))
    {
        m_jumps += m_held.size();
        m_held.clear();
    }
    m_held.push_back(fix);
    if (m_held.size() < Confirm)
        return;
    for (size_t k = 0; k < m_held.size(); ++k)
        accepted(m_held[k], k == 0);
    m_last = m_held.back();
    m_hasLast = true;
    m_held.clear();
}
