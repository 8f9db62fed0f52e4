#include "mosaic/SideScanMosaic.h"

#include "contacts/NavigationTrack.h"
#include "intake/RecordSinks.h"
#include "mosaic/SwathGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double Deg = std::numbers::pi / 180.0;
// More half-cell bins than a rank can count are not laid (3.3 km of ground at 10 cm cells).
constexpr size_t MaxBins = 65534;
// No side-scan reaches further: a ping that says so has a lying sample interval.
constexpr double MaxSlantRange = 2000.0; // m

double SlantSpacing(uint32_t intervalNs)
{
    return contactgeo::SoundSpeed * double(intervalNs) * 1e-9 / 2.0;
}

int64_t FloorDiv(int64_t v, int64_t d)
{
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

} // namespace

CSideScanMosaic::CSideScanMosaic(const Options& options)
    : CSurveyGrid(options.cellSize > 0.0 ? options.cellSize : 1.0, options.maxResidentTiles),
      m_options(options)
{
    if (!(options.cellSize > 0.0))
        m_grid.SetCellSize(0.0); // unusable until the first ping chooses
}

bool CSideScanMosaic::SetFrame(const CSurveyFrame& frame)
{
    if (m_laid > 0 || !frame.IsSet())
        return false;
    m_frame = frame;
    return true;
}

void CSideScanMosaic::Refuse(PingRefusal why)
{
    m_refused.Count(why);
    Break();
}

bool CSideScanMosaic::ValueAt(double easting, double northing, uint8_t& value) const
{
    const MosaicCell* c = m_grid.CellAt(easting, northing);
    if (!c || c->rank == 0)
        return false;
    value = c->value;
    return true;
}

bool CSideScanMosaic::BuildSide(const unsigned char* samples, uint32_t count, bool reversed, double spacing,
                                double altitude, Channel& out)
{
    out.values.clear();
    out.reach = 0.0;
    if (count == 0 || !(spacing > 0.0))
        return false;
    double reach = 0.0;
    if (!swath::GroundRange(count * spacing, altitude, reach) || reach <= 0.0)
        return false;
    // Sums of the samples nearest first, so a bin takes the mean of every sample that falls in it.
    m_sums.resize(size_t(count) + 1);
    m_sums[0] = 0;
    for (uint32_t k = 0; k < count; ++k)
        m_sums[k + 1] = m_sums[k] + samples[reversed ? count - 1 - k : k];
    const double bin = CellSize() / 2.0;
    const size_t bins = std::min<size_t>(MaxBins, size_t(std::ceil(reach / bin)));
    out.values.resize(bins);
    const double a2 = altitude * altitude;
    const double perSample = 1.0 / spacing;
    // The bins' far edges in samples first, in a loop of its own that vectorises (without errno, and
    // with the cost model that allows for the loop's tail: mosaic/sources.cmake).
    m_edges.resize(bins);
    double* edges = m_edges.data();
    const int count32 = int(bins);
    const double far = reach; // a local, so that the loop knows no store reaches it
    for (int b = 0; b < count32; ++b)
    {
        const double g = std::min(double(b + 1) * bin, far);
        edges[b] = std::sqrt(g * g + a2) * perSample;
    }
    uint32_t k0 = std::min<uint32_t>(count - 1, uint32_t(altitude * perSample));
    for (size_t b = 0; b < bins; ++b)
    {
        // The first sample past the edge; at least one sample a bin.
        const uint32_t k1 = std::clamp<uint32_t>(uint32_t(edges[b]) + 1, k0 + 1, count);
        // Most bins of the far range hold one sample or two: no division for those.
        const uint32_t n = k1 - k0, sum = m_sums[k1] - m_sums[k0];
        out.values[b] = uint8_t(n == 1 ? sum : n == 2 ? (sum + 1) >> 1 : (sum + n / 2) / n);
        k0 = std::min<uint32_t>(count - 1, uint32_t(edges[b]));
    }
    out.reach = double(bins) * bin;
    return true;
}

PingRefusal CSideScanMosaic::Add(const SideScanLine& line, const contactgeo::Pose& pose)
{
    const SonarPing& ping = line.ping;
    const auto refuse = [this](PingRefusal why)
    {
        Refuse(why);
        return why;
    };
    if (!line.samples || line.count <= 0 ||
        uint64_t(ping.portSamples) + ping.starboardSamples != uint64_t(line.count))
        return refuse(PingRefusal::NoRange);
    if ((ping.portSamples > 0 && ping.portIntervalNs == 0) ||
        (ping.starboardSamples > 0 && ping.starboardIntervalNs == 0))
        return refuse(PingRefusal::NoRange);
    if (!std::isfinite(pose.altitude) || !(pose.altitude > 0.0))
        return refuse(PingRefusal::BadAltitude);
    if (!std::isfinite(pose.latitude) || !std::isfinite(pose.longitude) || !std::isfinite(pose.heading))
        return refuse(PingRefusal::BadPose);
    const double latDeg = pose.latitude / Deg, lonDeg = pose.longitude / Deg;
    if (!m_frame.IsSet() && !m_frame.SetFor(latDeg, lonDeg))
        return refuse(PingRefusal::BadPose);
    Placed here;
    double convergence = 0.0;
    if (!m_frame.Forward(latDeg, lonDeg, here.easting, here.northing) ||
        !m_frame.Convergence(latDeg, lonDeg, convergence))
        return refuse(PingRefusal::BadPose);
    here.heading = pose.heading + convergence * Deg;
    if (m_originSet && std::hypot(here.easting - m_originE, here.northing - m_originN) > m_options.maxReach)
        return refuse(PingRefusal::BadPose);
    if (!QvTimeToSeconds(ping.time, here.time))
        here.time = m_last.valid ? m_last.time : 0.0;
    here.valid = true;

    const double portSpacing = SlantSpacing(ping.portIntervalNs);
    const double starboardSpacing = SlantSpacing(ping.starboardIntervalNs);
    if (portSpacing * ping.portSamples > MaxSlantRange ||
        starboardSpacing * ping.starboardSamples > MaxSlantRange)
        return refuse(PingRefusal::NoRange);
    if (!m_grid.IsUsable())
    {
        const double spacing = ping.portSamples == 0        ? starboardSpacing
                               : ping.starboardSamples == 0 ? portSpacing
                                                            : std::min(portSpacing, starboardSpacing);
        if (!m_grid.SetCellSize(std::max(swath::DefaultCellSize(spacing), Grid::Grid::MinCellSize)))
            return refuse(PingRefusal::NoRange);
    }
    const bool port = BuildSide(line.samples, ping.portSamples, true, portSpacing, pose.altitude, m_port);
    const bool starboard = BuildSide(line.samples + ping.portSamples, ping.starboardSamples, false,
                                     starboardSpacing, pose.altitude, m_starboard);
    if (!port && !starboard)
        return refuse(PingRefusal::AllWater);
    if (!m_grid.Begin())
        return refuse(PingRefusal::Full);

    Placed from = m_last;
    const bool joined =
        from.valid && here.time > from.time && here.time - from.time <= m_options.maxFillTime &&
        std::hypot(here.easting - from.easting, here.northing - from.northing) <= m_options.maxFillDistance &&
        std::abs(std::remainder(here.heading - from.heading, 2.0 * std::numbers::pi)) <=
            m_options.maxFillTurn;
    if (!joined)
    {
        // A run's first ping is a band one cell deep.
        from = here;
        from.easting -= CellSize() * std::sin(here.heading);
        from.northing -= CellSize() * std::cos(here.heading);
    }
    if (!Paint(from, here))
        return refuse(PingRefusal::Full);
    m_last = here;
    if (!m_originSet)
    {
        m_originSet = true;
        m_originE = here.easting;
        m_originN = here.northing;
    }
    ++m_laid;
    return PingRefusal::None;
}

bool CSideScanMosaic::Paint(const Placed& a, const Placed& b)
{
    const double cell = CellSize();
    const double sb = std::sin(b.heading), cb = std::cos(b.heading);
    const double sa = std::sin(a.heading), ca = std::cos(a.heading);
    const double portReach = m_port.reach, starboardReach = m_starboard.reach;
    const double reach = std::max(portReach, starboardReach);
    // Where the two lines are turned, the earlier one's far end lies further out along the later's
    // reach.
    const double turned = std::abs(std::remainder(b.heading - a.heading, 2.0 * std::numbers::pi));
    const double reachA = reach / std::max(std::cos(turned), 0.5);
    double minE = INFINITY, maxE = -INFINITY, minN = INFINITY, maxN = -INFINITY;
    const auto corner = [&](double e, double n)
    {
        minE = std::min(minE, e);
        maxE = std::max(maxE, e);
        minN = std::min(minN, n);
        maxN = std::max(maxN, n);
    };
    // Starboard of heading h is (cos h, -sin h) in eastings and northings.
    corner(b.easting + starboardReach * cb, b.northing - starboardReach * sb);
    corner(b.easting - portReach * cb, b.northing + portReach * sb);
    corner(a.easting + reachA * ca, a.northing - reachA * sa);
    corner(a.easting - reachA * ca, a.northing + reachA * sa);

    const double bin = cell / 2.0, perBin = 1.0 / bin;
    const int64_t j0 = int64_t(std::floor(minN / cell)), j1 = int64_t(std::floor(maxN / cell));
    // The cells laid lie behind the later ping, ahead of the earlier and within the later's reach on
    // either side: four half-planes a * e + b(n) <= 0 (the second strict), b linear in the row's
    // northing n. Each bounds a row's eastings from one side at -b(n) / a, worked out once as p + q n.
    struct Bound
    {
        double a, b0, b1; // a * e + b0 + b1 * n <= 0
        bool strict;
    };
    const Bound bounds[4] = {
        {sb, -cb * b.northing - sb * b.easting, cb, false},
        {-sa, ca * a.northing + sa * a.easting, -ca, true},
        {cb, sb * b.northing - cb * b.easting - starboardReach, -sb, false},
        {-cb, -sb * b.northing + cb * b.easting - portReach, sb, false},
    };
    double lowP[4], lowQ[4], highP[4], highQ[4];
    int lows = 0, highs = 0;
    const Bound* level[4]; // a == 0: the row is in or out as a whole
    int levels = 0;
    for (const Bound& k : bounds)
    {
        if (k.a > 0.0)
        {
            highP[highs] = -k.b0 / k.a;
            highQ[highs++] = -k.b1 / k.a;
        }
        else if (k.a < 0.0)
        {
            lowP[lows] = -k.b0 / k.a;
            lowQ[lows++] = -k.b1 / k.a;
        }
        else
            level[levels++] = &k;
    }
    const double firstE = (double(int64_t(std::floor(minE / cell)) - 1) + 0.5) * cell;
    const double lastE = (double(int64_t(std::floor(maxE / cell)) + 1) + 0.5) * cell;
    // Tiles of this ping stay in memory until the next, so a pointer to one holds for the ping.
    Tile* tile = nullptr;
    for (int64_t j = j0; j <= j1; ++j)
    {
        const double n = (double(j) + 0.5) * cell;
        bool inside = true;
        for (int k = 0; k < levels; ++k)
        {
            const double v = level[k]->b0 + level[k]->b1 * n;
            inside = inside && (level[k]->strict ? v < 0.0 : v <= 0.0);
        }
        if (!inside)
            continue;
        double lo = firstE, hi = lastE;
        for (int k = 0; k < lows; ++k)
            lo = std::max(lo, lowP[k] + lowQ[k] * n);
        for (int k = 0; k < highs; ++k)
            hi = std::min(hi, highP[k] + highQ[k] * n);
        if (!(lo <= hi))
            continue;
        const int64_t i0 = int64_t(std::ceil(lo / cell - 0.5)), i1 = int64_t(std::floor(hi / cell - 0.5));
        // The across-track distance of a cell centre, starboard positive.
        const double across0 = cb * ((double(i0) + 0.5) * cell - b.easting) - sb * (n - b.northing);
        const double step = cb * cell;
        const int64_t tileY = FloorDiv(j, Side);
        const int row = int(j - tileY * Side);
        for (int64_t i = i0; i <= i1;)
        {
            const int64_t tileX = FloorDiv(i, Side);
            const int64_t end = std::min(i1, tileX * Side + Side - 1);
            // A ping's rows mostly stay in the tile of the row before: asked of the grid once.
            if (!tile || tile->key.x != tileX || tile->key.y != tileY)
            {
                tile = m_grid.Write({int32_t(tileX), int32_t(tileY)});
                if (!tile)
                    return false;
            }
            Tile* t = tile;
            MosaicCell* cells = &t->At(0, row);
            const int first = int(i - tileX * Side), last = int(end - tileX * Side);
            m_offered += uint64_t(last - first + 1);
            const double across = across0 + double(i - i0) * step;
            switch (m_options.rule)
            {
            case OverlapRule::Nearest:
                PaintRow<OverlapRule::Nearest>(cells, first, last, across * perBin, step * perBin);
                break;
            case OverlapRule::Newest:
                PaintRow<OverlapRule::Newest>(cells, first, last, across * perBin, step * perBin);
                break;
            case OverlapRule::Brightest:
                PaintRow<OverlapRule::Brightest>(cells, first, last, across * perBin, step * perBin);
                break;
            }
            i = end + 1;
        }
    }
    return true;
}

template <OverlapRule R>
void CSideScanMosaic::PaintRow(MosaicCell* row, int first, int last, double across, double step)
{
    // across and step are in bins; a cell to port has across below 0.
    const uint8_t* port = m_port.values.data();
    const uint8_t* starboard = m_starboard.values.data();
    const int64_t portBins = int64_t(m_port.values.size()),
                  starboardBins = int64_t(m_starboard.values.size());
    for (int c = first; c <= last; ++c, across += step)
    {
        const bool toPort = across < 0.0;
        const int64_t b = int64_t(toPort ? -across : across);
        if (b >= (toPort ? portBins : starboardBins))
            continue;
        const uint8_t v = (toPort ? port : starboard)[b];
        const uint16_t rank = uint16_t(b + 1);
        MosaicCell& m = row[c];
        if constexpr (R == OverlapRule::Nearest)
        {
            if (m.rank == 0 || rank < m.rank)
                m = {v, 0, rank};
        }
        else if constexpr (R == OverlapRule::Newest)
            m = {v, 0, rank};
        else
        {
            if (m.rank == 0 || v > m.value)
                m = {v, 0, rank};
        }
    }
}
