#pragma once

#include <memory>
#include <string>

// The survey's projected frame: the UTM zone of one position on WGS 84, through PROJ. Eastings and
// northings are metres in that zone (false easting and, south of the equator, false northing included),
// so a frame holds whatever the survey covers, also past its zone's edges. Angles in, angles out are
// degrees; headings are from north towards east.
//
// One frame is used by one thread: a copy has PROJ objects of its own, for a worker.
class CSurveyFrame
{
public:
    // UTM is defined from 80 degrees south to 84 degrees north.
    static constexpr double SouthLimit = -80.0;
    static constexpr double NorthLimit = 84.0;

    // The zone (1..60) and hemisphere of a position, with the exceptions of south-west Norway (zone 32
    // from 3 degrees east) and Svalbard (31, 33, 35, 37); a longitude of 180 is -180 (zone 1). False
    // for a position that is not a number, off the globe, or beyond the limits above (polar: refused).
    static bool ZoneFor(double latitude, double longitude, int& zone, bool& north);

    CSurveyFrame();
    ~CSurveyFrame();
    CSurveyFrame(const CSurveyFrame& other);
    CSurveyFrame& operator=(const CSurveyFrame& other);

    // Makes the frame of this zone; false (and the frame unset) when PROJ cannot make it.
    bool Set(int zone, bool north);
    // The zone of the position, as ZoneFor chooses it.
    bool SetFor(double latitude, double longitude);
    void Reset();
    bool IsSet() const;

    int Zone() const { return m_zone; }
    bool North() const { return m_north; }
    // "EPSG:326zz" or "EPSG:327zz"; empty when unset.
    std::string Code() const;
    // The frame's CRS as WKT (for a GeoTIFF or a vector file); empty when unset.
    std::string Wkt() const;
    // "UTM 31N (WGS 84)".
    std::string Name() const;

    // False when the frame is unset, the input is not a number or PROJ refuses the point.
    bool Forward(double latitude, double longitude, double& easting, double& northing) const;
    bool Inverse(double easting, double northing, double& latitude, double& longitude) const;
    // How far true north is turned from the grid's north at a place, degrees clockwise: a heading
    // from true north becomes a grid bearing by adding it.
    bool Convergence(double latitude, double longitude, double& degrees) const;

private:
    struct Proj;
    std::unique_ptr<Proj> m_proj;
    int m_zone = 0;
    bool m_north = true;
};
