// The survey map against the PLC simulator's own scene: plcsim's survey of all six lines, every record
// through the record road (the intake, as a player feeds it) into the map; the track must lie on
// plcsim's line plan, the HF coverage must close the gap between the lines and leave the nadir gap under
// each line's own pass, and the wreck must lie in the seabed seen.
#include "intake/RecordIntake.h"
#include "map/SurveyMap.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "plcsim/Survey.h"
#include "tests/map/PlcsimFeed.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using namespace plcsim::survey;

// The local frame of plcsim's scene from a geographic position (degrees), and back.
void ToLocal(double latDeg, double lonDeg, double& along, double& across)
{
    const double lat0 = OriginLatDeg * Pi / 180.0, lon0 = OriginLonDeg * Pi / 180.0;
    const double x = (latDeg * Pi / 180.0 - lat0) * EarthRadius;
    const double y = (lonDeg * Pi / 180.0 - lon0) * EarthRadius * std::cos(lat0);
    ToLine(x, y, along, across);
}
void ToFrame(const CSurveyFrame& frame, double along, double across, double& e, double& n)
{
    double x, y, lat, lon;
    ToWorld(along, across, x, y);
    ToGeographic(x, y, lat, lon);
    ASSERT_TRUE(frame.Forward(lat * 180.0 / Pi, lon * 180.0 / Pi, e, n));
}

class SurveyMapAgainstPlcsim : public ::testing::Test
{
protected:
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake{boxes, clock};
    CSurveyMap map;
    CRecordSinks sinks;

    // Counts under and beside the middle of each line, when the vehicle starts and ends its run on it.
    struct LineCounts
    {
        int underBefore = -1, besideBefore = -1, underAfter = -1, besideAfter = -1;
    };
    LineCounts lines[LineCount];

    int HfAt(double along, double across)
    {
        double e = 0, n = 0;
        ToFrame(map.Frame(), along, across, e, n);
        return map.Coverage().Count(0, e, n);
    }

    void SetUp() override
    {
        sinks.SubscribeAll(&map);
        CRecordIntake::Receivers road;
        road.sinks = &sinks;
        intake.SetReceivers(road);
    }
    void TearDown() override { sinks.UnsubscribeAll(&map); }

    // plcsim's survey for seconds, record by record into the intake.
    void Play(double seconds)
    {
        plcsimfeed::Play(intake, seconds,
                         [this](uint32_t type)
                         {
                             if (type == 3100)
                                 Watch();
                             return true;
                         });
    }

    // After each fix: which line the vehicle runs and how far along it, to take the counts.
    void Watch()
    {
        const auto& v = map.CurrentVehicle();
        if (!v.known)
            return;
        double along, across;
        ToLocal(v.latitude, v.longitude, along, across);
        const int k = int(std::lround(across / LineSpacing));
        if (k < 0 || k >= LineCount || std::abs(across - k * LineSpacing) > 3.0)
            return;
        // Lines run up (even) and down (odd) the plan.
        const bool up = k % 2 == 0;
        const double from = up ? 150.0 : 350.0, to = up ? 350.0 : 150.0;
        LineCounts& c = lines[k];
        const bool before = up ? along < from : along > from;
        const bool after = up ? along > to : along < to;
        if (before && c.underBefore < 0 && std::abs(along - from) < 5.0)
        {
            c.underBefore = HfAt(250.0, k * LineSpacing);
            c.besideBefore = HfAt(250.0, k * LineSpacing + 25.0);
        }
        if (after && c.underAfter < 0 && std::abs(along - to) < 5.0)
        {
            c.underAfter = HfAt(250.0, k * LineSpacing);
            c.besideAfter = HfAt(250.0, k * LineSpacing + 25.0);
        }
    }
};
} // namespace

TEST_F(SurveyMapAgainstPlcsim, TheMapOfAllSixLinesMatchesPlcsimsScene)
{
    // Six 500 m lines at 2 m/s and their turns: about 1 700 s.
    Play(1720.0);
    ASSERT_TRUE(map.Frame().IsSet());
    EXPECT_EQ(map.Frame().Zone(), 30);
    const auto tally = map.Tally();
    EXPECT_EQ(tally.invalidFixes + tally.jumps + tally.noFrame, 0u);
    EXPECT_GT(tally.footprints, 40000u);

    // The track on the line plan: every fix on a straight part lies within 1 m of its line.
    const CSurveyTrack& track = map.Track();
    ASSERT_GT(track.Count(), 15000u);
    int onLines[LineCount] = {};
    double worst = 0.0;
    for (size_t i = 0; i < track.Count(); ++i)
    {
        const auto& p = track.At(i);
        double lat, lon, along, across;
        ASSERT_TRUE(map.Frame().Inverse(track.OriginE() + p.x, track.OriginN() + p.y, lat, lon));
        ToLocal(lat, lon, along, across);
        if (along < 40.0 || along > 460.0)
            continue; // in or near a turn
        const int k = int(std::lround(across / LineSpacing));
        ASSERT_GE(k, 0);
        ASSERT_LT(k, LineCount);
        worst = std::max(worst, std::abs(across - k * LineSpacing));
        ++onLines[k];
    }
    EXPECT_LT(worst, 1.0);
    for (int k = 0; k < LineCount; ++k)
        EXPECT_GT(onLines[k], 1500) << "line " << k << " run";

    // No gap between lines 0 and 1 (40 m apart, 50 m range): every metre between them was seen.
    int unseen = 0;
    for (double along = 60.0; along <= 440.0; along += 2.0)
        for (double across = 0.0; across <= LineSpacing; across += 1.0)
            if (HfAt(along, across) == 0)
                ++unseen;
    EXPECT_EQ(unseen, 0);
    // Outside line 0 (its port side beyond the nadir gap) seen once; beyond the range nothing.
    EXPECT_EQ(HfAt(250.0, -30.0), 1);
    EXPECT_EQ(HfAt(250.0, -60.0), 0);

    // The nadir gap under each line: its own pass added nothing under it, but did beside it.
    for (int k = 0; k < LineCount; ++k)
    {
        SCOPED_TRACE(testing::Message() << "line " << k);
        const LineCounts& c = lines[k];
        ASSERT_GE(c.underBefore, 0);
        ASSERT_GE(c.underAfter, 0);
        EXPECT_EQ(c.underAfter, c.underBefore) << "the pass left its nadir unseen";
        EXPECT_EQ(c.besideAfter, c.besideBefore + 1) << "and saw the seabed 25 m to starboard";
    }
    // Under line 0 only line 1's port side could reach, and it does not reach that far.
    EXPECT_EQ(HfAt(250.0, -11.0), 0);

    // The wreck lies in the seabed seen.
    EXPECT_GE(HfAt(WreckAlong, WreckAcross), 1);
}
