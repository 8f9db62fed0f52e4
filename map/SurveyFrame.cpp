/*
 * Turns positions on WGS 84 into metres of one UTM zone and back. Set builds the PROJ
 * transformation for a zone and hemisphere, and SetFor first picks that zone through ZoneFor. The
 * conversions refuse to work until one of them has succeeded. Convergence rests on two forward
 * conversions, while the code, name and WKT are derived from the stored zone and hemisphere.
 * Failures come back as false or an empty string, with the caller's outputs left alone by the
 * conversions.
 */
#include "map/SurveyFrame.h"

#include <proj.h>

#include <cmath>
#include <cstdio>

struct CSurveyFrame::Proj
{
    PJ_CONTEXT* context = nullptr;
    PJ* toGrid = nullptr; // longitude, latitude in degrees <-> easting, northing
    // The transformation goes before the context it was created in. Either may be null when Set
    // gave up half way.
    ~Proj()
    {
        if (toGrid)
            proj_destroy(toGrid);
        if (context)
            proj_context_destroy(context);
    }
};

bool CSurveyFrame::ZoneFor(double latitude, double longitude, int& zone, bool& north)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || latitude < SouthLimit ||
        latitude > NorthLimit || longitude < -180.0 || longitude > 180.0)
        return false;
    if (longitude == 180.0)
        longitude = -180.0;
    // Six-degree zones count from -180: longitude 5 gives floor(185 / 6) + 1 = 31, which the next
    // test turns into 32 at latitude 60.
    int z = int(std::floor((longitude + 180.0) / 6.0)) + 1;
    z = z < 1 ? 1 : z > 60 ? 60 : z;
    if (latitude >= 56.0 && latitude < 64.0 && longitude >= 3.0 && longitude < 12.0)
        z = 32;
    // The even zones 32, 34 and 36 are not used here: longitude 8 at latitude 78 computes as 32
    // and becomes 31.
    if (latitude >= 72.0)
    {
        if (longitude >= 0.0 && longitude < 9.0)
            z = 31;
        else if (longitude >= 9.0 && longitude < 21.0)
            z = 33;
        else if (longitude >= 21.0 && longitude < 33.0)
            z = 35;
        else if (longitude >= 33.0 && longitude < 42.0)
            z = 37;
    }
    zone = z;
    north = latitude >= 0.0;
    return true;
}

CSurveyFrame::CSurveyFrame() = default;
CSurveyFrame::~CSurveyFrame() = default;

// Builds a new transformation from the zone and hemisphere instead of sharing the pointer. If PROJ
// fails here, the copy is unset.
CSurveyFrame::CSurveyFrame(const CSurveyFrame& other)
{
    if (other.IsSet())
        Set(other.m_zone, other.m_north);
}

CSurveyFrame& CSurveyFrame::operator=(const CSurveyFrame& other)
{
    // Without this test, Reset would wipe the zone before it is read.
    if (this == &other)
        return *this;
    Reset();
    if (other.IsSet())
        Set(other.m_zone, other.m_north);
    return *this;
}

void CSurveyFrame::Reset()
{
    m_proj.reset();
    m_zone = 0;
    m_north = true;
}

bool CSurveyFrame::IsSet() const
{
    return m_proj && m_proj->toGrid;
}

bool CSurveyFrame::Set(int zone, bool north)
{
    // Resetting first means that every failure below leaves the frame unset, not on its former
    // zone.
    Reset();
    if (zone < 1 || zone > 60)
        return false;
    // Built in a local and moved into the member only when complete; an early return frees the
    // context through the destructor of Proj.
    auto p = std::make_unique<Proj>();
    p->context = proj_context_create();
    if (!p->context)
        return false;
    // PROJ's own messages would reach stderr; a failure is reported by the result instead.
    proj_log_level(p->context, PJ_LOG_NONE);
    char target[32];
    // Zone 31 gives EPSG:32631 in the north and EPSG:32731 in the south.
    std::snprintf(target, sizeof target, "EPSG:%d", (north ? 32600 : 32700) + zone);
    PJ* raw = proj_create_crs_to_crs(p->context, "EPSG:4326", target, nullptr);
    if (!raw)
        return false;
    // Longitude first, whatever the axis order of the CRS's definition.
    p->toGrid = proj_normalize_for_visualization(p->context, raw);
    // Normalizing returns a separate object, so the first one is released whether or not that
    // worked.
    proj_destroy(raw);
    if (!p->toGrid)
        return false;
    m_proj = std::move(p);
    m_zone = zone;
    m_north = north;
    return true;
}

bool CSurveyFrame::SetFor(double latitude, double longitude)
{
    int zone = 0;
    bool north = true;
    return ZoneFor(latitude, longitude, zone, north) && Set(zone, north);
}

std::string CSurveyFrame::Code() const
{
    if (!IsSet())
        return {};
    return "EPSG:" + std::to_string((m_north ? 32600 : 32700) + m_zone);
}

std::string CSurveyFrame::Name() const
{
    if (!IsSet())
        return {};
    return "UTM " + std::to_string(m_zone) + (m_north ? "N" : "S") + " (WGS 84)";
}

std::string CSurveyFrame::Wkt() const
{
    if (!IsSet())
        return {};
    PJ* crs = proj_create(m_proj->context, Code().c_str());
    if (!crs)
        return {};
    // The text belongs to the PROJ object, so it is copied before that object is destroyed.
    const char* wkt = proj_as_wkt(m_proj->context, crs, PJ_WKT1_GDAL, nullptr);
    std::string text = wkt ? wkt : "";
    proj_destroy(crs);
    return text;
}

bool CSurveyFrame::Forward(double latitude, double longitude, double& easting, double& northing) const
{
    if (!IsSet() || !std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0 ||
        std::abs(longitude) > 180.0)
        return false;
    PJ_COORD c = proj_coord(longitude, latitude, 0, 0);
    c = proj_trans(m_proj->toGrid, PJ_FWD, c);
    // PROJ marks a point it cannot convert with infinite coordinates.
    if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y))
        return false;
    easting = c.xy.x;
    northing = c.xy.y;
    return true;
}

bool CSurveyFrame::Inverse(double easting, double northing, double& latitude, double& longitude) const
{
    if (!IsSet() || !std::isfinite(easting) || !std::isfinite(northing))
        return false;
    PJ_COORD c = proj_coord(easting, northing, 0, 0);
    c = proj_trans(m_proj->toGrid, PJ_INV, c);
    if (!std::isfinite(c.lp.lam) || !std::isfinite(c.lp.phi))
        return false;
    longitude = c.lp.lam;
    latitude = c.lp.phi;
    return true;
}

bool CSurveyFrame::Convergence(double latitude, double longitude, double& degrees) const
{
    // The grid's direction of a short step due north.
    constexpr double Step = 1e-4; // degrees, about 11 m
    // North of the equator the step ends at the position, elsewhere it starts there, so it does
    // not run over a pole. A shift of 0.5 m east over 11 m north gives about 2.6 degrees.
    const double south = latitude > 0.0 ? latitude - Step : latitude;
    double e0, n0, e1, n1;
    if (!Forward(south, longitude, e0, n0) || !Forward(south + Step, longitude, e1, n1))
        return false;
    degrees = std::atan2(e1 - e0, n1 - n0) * 180.0 / 3.14159265358979323846;
    return std::isfinite(degrees);
}
