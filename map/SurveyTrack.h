#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The vehicle's track in the survey's frame: every accepted fix (time, place, grid bearing), in
// segments that a gap, a second file or a relocation starts, and the same track thinned for drawing at
// every scale. Memory is bounded: MaxPoints fixes (a 24-hour survey at 10 Hz fits whole); past that
// the older half is thinned to within ThinTolerance of its shape (each part once, so errors do not add
// up; only a store that still overflows is thinned again at twice the tolerance). Places are kept as offsets
// from an origin near the first fix, so single precision holds millimetres. GUI thread only.
class CSurveyTrack
{
public:
    static constexpr size_t MaxPoints = size_t(1) << 20;
    static constexpr double ThinTolerance = 0.1; // m
    // Drawing levels: level l keeps every fix to within FinestTolerance x 2^l of the track.
    static constexpr int Levels = 20;
    static constexpr double FinestTolerance = 0.05; // m
    // Points per drawing chunk (each with its bounds, so a view draws only the chunks it sees): small, so
    // that a chunk's bounds hug its stretch of track and a view over neighbouring lines draws little extra.
    static constexpr size_t ChunkPoints = 32;

    struct Point
    {
        double time = 0.0; // s since 1970
        float x = 0.0f, y = 0.0f;
        float bearing = 0.0f; // degrees clockwise from grid north
        uint32_t segment = 0;
    };
    struct DrawPoint
    {
        float x = 0.0f, y = 0.0f;
        uint32_t segment = 0;
    };
    struct Chunk
    {
        size_t begin = 0; // index of its first point; it runs to the next chunk's (one point shared)
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
    };

    // Where offsets are taken from; set once, before the first Add (Clear keeps it).
    void SetOrigin(double easting, double northing);
    double OriginE() const { return m_originE; }
    double OriginN() const { return m_originN; }

    // A fix at easting, northing; newSegment breaks the line from the one before.
    void Add(double time, double easting, double northing, double bearing, bool newSegment);
    void Clear();

    size_t Count() const { return m_points.size(); }
    const Point& At(size_t i) const { return m_points[i]; }
    bool Empty() const { return m_points.empty(); }
    const Point& Last() const { return m_points.back(); }
    // The bounds of every fix, in frame metres; false when empty.
    bool Extent(double& minE, double& minN, double& maxE, double& maxN) const;
    size_t MemoryBytes() const;

    // The finest level whose tolerance is at most a quarter of a pixel of metresPerPixel (and that
    // still holds the track).
    int LevelFor(double metresPerPixel) const;
    double Tolerance(int level) const;
    const std::vector<DrawPoint>& LevelPoints(int level) const { return m_levels[size_t(level)].points; }
    // The points of each chunk of a level that may show in the rectangle (frame metres): a pointer to
    // the first and the count, one point shared with the next chunk so that lines join.
    void ForChunksIn(int level, double minE, double minN, double maxE, double maxN,
                     const std::function<void(const DrawPoint*, size_t)>& f) const;

private:
    struct Sleeve
    {
        bool open = false;
        double reference = 0.0, low = 0.0, high = 0.0, reach = 0.0;
        void Reset() { open = false, reach = 0.0; }
        // Whether all points so far and p lie within tolerance of one line from the anchor.
        bool Fits(double ax, double ay, double px, double py, double tolerance);
    };
    struct Level
    {
        double tolerance = 0.0;
        bool dropped = false;
        bool provisional = false; // the last point is the newest fix, not yet kept
        size_t anchor = 0;
        Sleeve sleeve;
        std::vector<DrawPoint> points;
        std::vector<Chunk> chunks;
    };
    void Feed(Level& level, const DrawPoint& p, bool newSegment);
    static void Grow(Level& level, const DrawPoint& p);
    void ThinOlderHalf();

    double m_originE = 0.0, m_originN = 0.0;
    uint32_t m_segment = 0;
    std::vector<Point> m_points;
    std::vector<Level> m_levels = std::vector<Level>(Levels);
    bool m_levelsReady = false;
    size_t m_thinned = 0; // the leading fixes already thinned, at m_thinTolerance
    double m_thinTolerance = ThinTolerance;
};
