#pragma once

#include "intake/RecordSinks.h"
#include "map/Coverage.h"
#include "map/FixFilter.h"
#include "map/Footprint.h"
#include "map/SurveyFrame.h"
#include "map/SurveyTrack.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class CContactBook;

// A rectangle of the frame, metres; empty until something is added.
struct FrameArea
{
    double minE = 0.0, minN = 0.0, maxE = 0.0, maxN = 0.0;
    bool empty = true;
    void Add(double e, double n);
    void Add(const FrameArea& other);
    bool Intersects(double e0, double n0, double e1, double n1) const;
};

// A contact as the map draws it.
struct MapContact
{
    uint32_t id = 0;
    QString name;
    double e = 0.0, n = 0.0;
};

// The survey map's layers, without a widget: the frame, chosen from the first position that counts;
// the track; the side-scan coverage; the contacts of the contact book. It takes the navigation and
// side-scan records from the road's sinks, live and in playback alike; a second file continues it.
// GUI thread only.
class CSurveyMap : public QObject, public INavigationSink, public ISideScanSink
{
    Q_OBJECT
public:
    // A ping further from its navigation than this has no footprint.
    static constexpr double MaxPoseAge = 2.0; // s
    // Slant ranges past this are no side-scan's (a damaged interval): no footprint.
    static constexpr double MaxSlantRange = 2000.0; // m
    // Two footprints of one side are joined into one piece of seabed when no further apart than this
    // in time, place and bearing; else each stands as a strip.
    static constexpr double JoinTime = 2.0;      // s
    static constexpr double JoinDistance = 10.0; // m
    static constexpr double JoinTurn = 20.0;     // degrees

    struct Counts
    {
        size_t fixes = 0;        // accepted into the track
        size_t invalidFixes = 0; // not a number, off the globe, no valid time
        size_t jumps = 0;        // left out as a jump
        size_t noFrame = 0;      // no frame could be chosen for them (polar)
        size_t pings = 0;
        size_t footprints = 0;   // sides of pings put on the coverage
        size_t noNavigation = 0; // pings without navigation near their time
        size_t noSeabed = 0;     // sides with no seabed seen (altitude 0, negative, NaN; range too short)
    };

    // The vehicle's latest accepted fix in the frame.
    struct Vehicle
    {
        bool known = false;
        double time = 0.0;
        double e = 0.0, n = 0.0;
        double bearing = 0.0;                   // grid, degrees
        double latitude = 0.0, longitude = 0.0; // degrees
        double altitude = 0.0;
        double northRate = 0.0, eastRate = 0.0;
    };

    explicit CSurveyMap(QObject* parent = nullptr);
    ~CSurveyMap() override;

    // The contacts to show (and follow through their Changed signal); null for none.
    void SetContactBook(CContactBook* book);

    void OnNavigation(const QvNavigation& nav) override;
    void OnSideScan(const SideScanLine& line) override;

    // The same as a navigation record: degrees, radians, metres.
    void AddFix(const GeoFix& fix);

    // Chooses the frame from a position when none is chosen yet (a chart or a contact before any
    // fix); true when a frame is set afterwards.
    bool EnsureFrame(double latitude, double longitude);

    // Empties the track and the coverage; the frame, the contacts and the counts of bad input stay.
    void Clear();

    const CSurveyFrame& Frame() const { return m_frame; }
    const CSurveyTrack& Track() const { return m_track; }
    const CCoverage& Coverage() const { return m_coverage; }
    const std::vector<MapContact>& Contacts() const { return m_contacts; }
    const Vehicle& CurrentVehicle() const { return m_vehicle; }
    Counts Tally() const;
    // What the track and coverage cover; empty before anything.
    const FrameArea& Extent() const { return m_extent; }

    // Bumped at every change of any layer. The area changed since the last call, for a drawing that
    // keeps what it drew elsewhere (all = true: everything, e.g. after a Clear or a fold).
    uint64_t Revision() const { return m_revision; }
    FrameArea TakeChanged(bool& all);

signals:
    // The frame was chosen (once): whoever draws or keeps things in it may start.
    void FrameChosen();
    // The contacts changed.
    void ContactsChanged();

private:
    void Accept(const GeoFix& fix, bool newSegment);
    void RefreshContacts();
    void AddSide(int sonar, int side, double time, const mapgeo::FramePose& pose, double slantRange);
    void Touch(double e, double n);

    struct LastSide
    {
        bool valid = false;
        double time = 0.0, bearing = 0.0;
        mapgeo::SideFootprint footprint;
    };

    CSurveyFrame m_frame;
    CFixFilter m_filter;
    CSurveyTrack m_track;
    CCoverage m_coverage;
    QPointer<CContactBook> m_book;
    std::vector<MapContact> m_contacts;
    Vehicle m_vehicle;
    LastSide m_lastSide[2][2]; // [sonar][port, starboard]
    double m_epoch = 0.0;      // the coverage's clock starts at the first fix
    bool m_epochSet = false;
    Counts m_counts;
    FrameArea m_extent;
    uint64_t m_revision = 0;
    FrameArea m_changed;
    bool m_changedAll = false;
    int m_seenFolds = 0;
};
