#pragma once

#include "contacts/ContactGeometry.h"
#include "map/SurveyFrame.h"
#include "mosaic/SurveyGrid.h"

#include <cstdint>
#include <string>
#include <vector>

struct SideScanLine;

// Which sample a cell keeps where lines overlap.
enum class OverlapRule
{
    Nearest,   // the one seen nearest its own line's track (smallest across-track distance)
    Newest,    // the last one laid
    Brightest, // the strongest echo
};

// One cell of the mosaic. rank 0: nothing fell there. Otherwise the across-track distance the value
// was seen at, in half cells, plus one (what the nearest rule compares).
struct MosaicCell
{
    uint8_t value = 0;
    uint8_t spare = 0;
    uint16_t rank = 0;
};

// Why a ping was not laid into the mosaic.
enum class PingRefusal
{
    None,
    NoNavigation, // no fix near the ping's time (a gap in the navigation)
    BadAltitude,  // not a positive number
    BadPose,      // a position or heading that is not a number, outside the frame, or far off the survey
    NoRange,      // no samples, no sample spacing (range 0), or a range beyond any side-scan's (2 km)
    AllWater,     // the altitude is beyond the slant range: every sample is water column
    Full,         // the mosaic has stopped growing
    Count
};

struct SideScanMosaicOptions
{
    double cellSize = 0.0; // m; 0: chosen from the first ping's sample spacing
    OverlapRule rule = OverlapRule::Nearest;
    size_t maxResidentTiles = 256; // 256 KiB each
    // Two pings further apart than these are not joined: the later starts a new run.
    double maxFillTime = 2.0;      // s
    double maxFillDistance = 10.0; // m
    double maxFillTurn = 0.7854;   // radians (45 degrees)
    // A ping further than this from the first one laid is taken for a wild fix, not a survey.
    double maxReach = 100000.0; // m
};

// The seabed picture of one side-scan (HF or LF): each ping slant-range corrected over a flat seabed at
// its altitude, laid square to its heading from the vehicle's place in the survey's frame, the cells
// between it and the ping before filled, so that a line is closed at any speed. Cells hold the 8-bit
// samples of the waterfall's line. One thread only (a frame and its PROJ objects are one thread's).
class CSideScanMosaic : public CSurveyGrid<MosaicCell, PingRefusal>
{
public:
    using Options = SideScanMosaicOptions;

    explicit CSideScanMosaic(const Options& options = {});

    // The frame the cells lie in; without one, the first ping's place chooses it. Only before the first
    // ping.
    bool SetFrame(const CSurveyFrame& frame);
    const CSurveyFrame& Frame() const { return m_frame; }

    // Lays one ping whose vehicle was at pose (radians, heading from true north, altitude over the
    // seabed). PingRefusal::None when laid, or why not (counted).
    PingRefusal Add(const SideScanLine& line, const contactgeo::Pose& pose);
    // Counts a ping that could not be placed at all (no navigation), and starts a new run after it.
    void Refuse(PingRefusal why);
    // The next ping starts a new run: nothing is filled back to the last one.
    void Break() { m_last.valid = false; }

    OverlapRule Rule() const { return m_options.rule; }
    uint64_t Laid() const { return m_laid; }
    // Cells the laid pings wrote (or, under the overlap rule, offered a sample to).
    uint64_t CellsOffered() const { return m_offered; }
    // The cell under a point of the frame, from memory only; false where nothing lies or the tile is on
    // disk.
    bool ValueAt(double easting, double northing, uint8_t& value) const;

private:
    struct Placed
    {
        bool valid = false;
        double time = 0.0;
        double easting = 0.0, northing = 0.0;
        double heading = 0.0; // grid
    };
    struct Channel
    {
        std::vector<uint8_t> values; // per half-cell bin of ground range, nearest first
        double reach = 0.0;          // ground range of the far end
    };
    bool BuildSide(const unsigned char* samples, uint32_t count, bool reversed, double spacing,
                   double altitude, Channel& out);
    bool Paint(const Placed& from, const Placed& to);
    template <OverlapRule R> void PaintRow(MosaicCell* row, int first, int last, double across, double step);

    Options m_options;
    CSurveyFrame m_frame;
    Placed m_last;
    bool m_originSet = false;
    double m_originE = 0.0, m_originN = 0.0;
    Channel m_port, m_starboard;
    std::vector<uint32_t> m_sums; // running sums of a channel's samples
    std::vector<double> m_edges;  // the ground-range bins' far edges, in samples
    uint64_t m_laid = 0;
    uint64_t m_offered = 0;
};
