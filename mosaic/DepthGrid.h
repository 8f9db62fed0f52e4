#pragma once

#include "contacts/NavigationTrack.h"
#include "map/SurveyFrame.h"
#include "mosaic/SurveyGrid.h"
#include "mosaic/SwathGeometry.h"

#include <cstdint>
#include <string>
#include <vector>

struct MultibeamPing;

// One cell of the depth grid: the soundings that fell in it. count 0: none.
struct DepthCell
{
    float mean = 0.0f; // m below the sea surface
    float minimum = 0.0f;
    float maximum = 0.0f;
    uint32_t count = 0;
};

// Why a multibeam ping gave no soundings.
enum class SoundingRefusal
{
    None,
    NoNavigation, // no fix, or none that knows the vehicle's depth and attitude, near the ping's time
    BadPose,      // a position or heading that is not a number, or outside the frame
    NoGeometry,   // no beam angles yet, or angles for another number of beams
    NoSoundSpeed, // no multibeam settings yet, or a sound speed that is no sound speed
    Full,         // the grid has stopped growing
    Count
};

struct DepthGridOptions
{
    double cellSize = 0.5;        // m
    size_t maxResidentTiles = 64; // 1 MiB each
    swath::Stabilisation stabilised;
};

// The seabed's depth from the multibeam's bottom detections: every detection placed on the earth (see
// swath::PlaceBeam) and gathered into square cells of the survey's frame. One thread only.
class CDepthGrid : public CSurveyGrid<DepthCell, SoundingRefusal>
{
public:
    static constexpr double DefaultCellSize = 0.5; // m
    // Sound in sea water is slower or faster than this nowhere.
    static constexpr double MinSoundSpeed = 1350.0, MaxSoundSpeed = 1700.0;
    // No beam of a survey multibeam reaches further; a detection beyond is a lying travel time.
    static constexpr double MaxRange = 1000.0; // m

    using Options = DepthGridOptions;

    explicit CDepthGrid(const Options& options = {});

    bool SetFrame(const CSurveyFrame& frame);
    const CSurveyFrame& Frame() const { return m_frame; }

    // The latest 7004 angles (radians) and 7000 sound speed (m/s).
    void SetGeometry(const float* along, const float* across, uint32_t count);
    void SetSoundSpeed(double metresPerSecond);

    // Places every detection of a ping whose vehicle was at pose and motion at the ping's time.
    SoundingRefusal Add(const MultibeamPing& ping, const contactgeo::Pose& pose,
                        const CNavigationTrack::Motion& motion);
    void Refuse(SoundingRefusal why);

    uint64_t Pings() const { return m_pings; }
    uint64_t Soundings() const { return m_soundings; }
    // Detections left out: beyond MaxRange, or above the transducer.
    uint64_t BeamsLeftOut() const { return m_beamsLeftOut; }
    // The cell under a point, from memory only.
    bool CellAt(double easting, double northing, DepthCell& cell) const;

private:
    Options m_options;
    CSurveyFrame m_frame;
    std::vector<float> m_along, m_across;
    double m_soundSpeed = 0.0;
    uint64_t m_pings = 0, m_soundings = 0, m_beamsLeftOut = 0;
};
