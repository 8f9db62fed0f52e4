/*
 * Drives the worker and the feed that stand in front of a mosaic survey, and compares what ends up
 * in the survey with what was sent. In the worker tests pings are copied into a ring of limited
 * length, tasks given to Run read the survey after the jobs sent before them, and the ring is
 * emptied by RunPending or by the worker's own thread. The feed tests send records through
 * CRecordSinks, where navigation has to come before the pings it places. Results are either read
 * back at a known place on the ground or checked as counts in which each ping is laid, refused or
 * not taken.
 */
#include "mosaic/MosaicWorker.h"
#include "mosaic/MosaicFeed.h"
#include "mosaic/MosaicSurvey.h"
#include "tests/contacts/NavFixes.h"
#include "tests/mosaic/MosaicFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace mosaictest;

namespace
{
// The side scan cell size is set here so that it is not chosen from the first ping's sample
// spacing, and both surveys of a comparison use the same grid.
MosaicSurveyOptions Options(double cell = 0.1)
{
    MosaicSurveyOptions o;
    o.mosaic.cellSize = cell;
    o.depthGrid.cellSize = 1.0;
    return o;
}

// Every cell of a mosaic, tile by tile in key order, for comparing two.
std::vector<MosaicCell> AllCells(CSideScanMosaic& m)
{
    std::vector<CSideScanMosaic::Key> keys = m.Cells().Keys();
    // Sorting makes the sequence depend on the tiles alone, so two mosaics can be compared
    // whatever order Keys() gives them in.
    std::sort(keys.begin(), keys.end(), [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::vector<MosaicCell> all;
    CSideScanMosaic::Tile scratch;
    for (const auto& k : keys)
    {
        const CSideScanMosaic::Tile* t = m.Cells().Read(k, scratch);
        // The cells are copied out before the next Read, which may use scratch again.
        all.insert(all.end(), t->cells.begin(), t->cells.end());
    }
    return all;
}
} // namespace

TEST(MosaicWorkerTest, TakesACopyOfEachJobAndLaysItAsTheSurveyWould)
{
    CMosaicSurvey direct(Options());
    // With false there is no thread: the jobs wait in the ring until RunPending, so the counts
    // below are exact.
    CMosaicWorker worker(std::make_unique<CMosaicSurvey>(Options()), false);
    uint64_t laidInTask = 0;
    for (int k = 0; k < 50; ++k)
    {
        Ping p(1000, uint8_t(60 + k), 100.0 + 0.1 * k);
        // Even pings go to sonar 0 and odd ones to sonar 1, 25 each, so both mosaics are filled
        // and compared.
        p.line.sonar = k % 2;
        const contactgeo::Pose pose = PoseAt(30.0, 0.2 * k);
        direct.SideScan(p.Line(), pose);
        worker.SideScan(p.Line(), pose);
        // The caller's buffer is its own again once the call returns.
        std::fill(p.samples.begin(), p.samples.end(), 255);
    }
    // Run only hands the task over; laidInTask stays 0 until RunPending. The task is not part of
    // Waiting(), which still says 50.
    worker.Run([&](CMosaicSurvey& s) { laidInTask = s.Mosaic(0)->Laid() + s.Mosaic(1)->Laid(); });
    EXPECT_EQ(worker.Waiting(), 50u);
    worker.RunPending();
    EXPECT_EQ(worker.Waiting(), 0u);
    EXPECT_EQ(laidInTask, 50u) << "a task runs after the jobs given before it";
    worker.Run(
        [&](CMosaicSurvey& s)
        {
            for (int sonar : {0, 1})
            {
                const std::vector<MosaicCell> a = AllCells(*s.Mosaic(sonar)),
                                              b = AllCells(*direct.Mosaic(sonar));
                ASSERT_EQ(a.size(), b.size());
                // The byte compare takes in the whole cell, its rank as well as its value, so a
                // ping laid in another order or from an overwritten buffer would show.
                EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(MosaicCell))) << sonar;
            }
        });
    worker.RunPending();
}

TEST(MosaicWorkerTest, AFullRingCountsWhatItCouldNotTake)
{
    // The ring has 8 places and nothing empties it during the loop: pings 0 to 7 are taken and the
    // other 12 are counted.
    CMosaicWorker worker(std::make_unique<CMosaicSurvey>(Options()), false, 8);
    Ping p(1000, 100);
    for (int k = 0; k < 20; ++k)
    {
        p.SetTime(100.0 + 0.1 * k);
        worker.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
    }
    // Other kinds of job find the ring just as full, and each adds to a count of its own: the
    // sound speed to the other jobs, the unplaced bathymetry to the soundings.
    worker.SoundSpeed(1500.0);
    worker.BathymetryUnplaced();
    EXPECT_EQ(worker.Waiting(), 8u);
    EXPECT_EQ(worker.NotTakenPings(), 12u);
    EXPECT_EQ(worker.NotTakenOther(), 1u);
    EXPECT_EQ(worker.NotTakenSoundings(), 1u);
    uint64_t laid = 0;
    // A task gets through although the ring is full, and it still runs after the eight pings that
    // were taken.
    worker.Run([&](CMosaicSurvey& s) { laid = s.Mosaic(0)->Laid(); });
    worker.RunPending();
    EXPECT_EQ(laid, 8u);
    // Room again: the next job is taken.
    worker.SideScanUnplaced(0);
    EXPECT_EQ(worker.Waiting(), 1u);
    EXPECT_EQ(worker.NotTakenPings(), 12u);
}

TEST(MosaicWorkerTest, OnItsThreadEveryJobIsLaidOrCounted)
{
    // Now the worker empties the ring on its own thread while the loop fills it without waiting.
    // How many of the 3000 pings are lost depends on timing, so only their sum can be checked.
    CMosaicWorker worker(std::make_unique<CMosaicSurvey>(Options(0.2)), true, 16);
    Ping p(2000, 100);
    const int sent = 3000;
    for (int k = 0; k < sent; ++k)
    {
        p.SetTime(100.0 + 0.1 * k);
        worker.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
    }
    uint64_t laid = 0, refused = 0;
    worker.Run(
        [&](CMosaicSurvey& s)
        {
            laid = s.Mosaic(0)->Laid();
            refused = s.Mosaic(0)->RefusedTotal();
        });
    // The task writes laid and refused on the worker's thread; they may be read here only after
    // Drain has waited for it.
    worker.Drain();
    EXPECT_EQ(laid + refused + worker.NotTakenPings(), uint64_t(sent));
    EXPECT_EQ(refused, 0u);
    // The first 16 pings find room even if the worker has not yet started.
    EXPECT_GE(laid, 16u);

    // A caller no faster than the worker loses nothing.
    const uint64_t lost = worker.NotTakenPings();
    for (int k = sent; k < sent + 500; ++k)
    {
        // Holding the caller to fewer than 8 waiting jobs in a ring of 16 means the next ping
        // always finds room.
        while (worker.Waiting() >= 8)
            std::this_thread::yield();
        p.SetTime(100.0 + 0.1 * k);
        worker.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
    }
    worker.Run([&](CMosaicSurvey& s) { laid = s.Mosaic(0)->Laid(); });
    worker.Drain();
    EXPECT_EQ(worker.NotTakenPings(), lost);
    // Laid() counts from the start of the survey. The first run laid 3000 - lost and the second
    // adds 500, which makes 3500 in all.
    EXPECT_EQ(laid + lost, uint64_t(sent + 500));
}

TEST(MosaicWorkerTest, APingLongerThanASlotIsAveragedDownAndLaidWhereItBelongs)
{
    CMosaicWorker worker(std::make_unique<CMosaicSurvey>(Options()), false);
    // 20 000 samples a side, 1 cm apart (200 m): a target at slant 20 m to starboard.
    Ping p(20000, 100, 100.0);
    p.line.ping.portIntervalNs = p.line.ping.starboardIntervalNs = 13333;
    // Samples 1990 to 2010 are slant 19.9 to 20.1 m. From an altitude of 12 m, slant 20 m is
    // ground 16 m, since 400 - 144 = 256.
    p.Mark(+1, 1990, 2010, 250);
    for (int k = 0; k < 10; ++k)
    {
        p.SetTime(100.0 + 0.1 * k);
        worker.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
    }
    worker.RunPending();
    worker.Run(
        [&](CMosaicSurvey& s)
        {
            const CSideScanMosaic& m = *s.Mosaic(0);
            double e = 0, n = 0;
            uint8_t v = 0;
            // The probe lies 1 m along a line that runs from 0 to 1.8 m, so there are pings on
            // both sides of it.
            Place(m.Frame(), PoseAt(0.0, 1.0), 0.0, 16.0, e, n);
            ASSERT_TRUE(m.ValueAt(e, n, v));
            EXPECT_EQ(v, 250);
            // Ground 150 m to port is slant 150.5 m, well inside the 200 m range. Had the ping
            // been cut short instead of averaged, this place could be empty.
            Place(m.Frame(), PoseAt(0.0, 1.0), 0.0, -150.0, e, n);
            ASSERT_TRUE(m.ValueAt(e, n, v)) << "the far range is still there";
            EXPECT_EQ(v, 100);
        });
    worker.RunPending();
}

// The feed's own track, with a navigation gap of three minutes: the pings of the gap are counted and
// left out, and nothing is smeared across it.
TEST(MosaicFeedTest, LeavesOutAndCountsThePingsOfANavigationGap)
{
    using navfixes::Nav;
    CMosaicSurvey survey(Options());
    CMosaicFeed feed(survey);
    CRecordSinks sinks;
    feed.SubscribeTo(sinks);
    const double north = 1.0 / 111000.0; // about a metre of latitude, degrees
    const auto fix = [&](double t)
    {
        // The track runs at 2 m/s from t = 100 s, so a time gives its place: 110 s is 20 m along
        // and 290 s is 380 m.
        const double along = 2.0 * (t - 100.0);
        sinks.Navigation(Nav(t, 56.412 + along * north, -5.486, 0.0, 12.0, 2.0f, 0.0f));
    };
    Ping p(1000, 100);
    const auto ping = [&](double t)
    {
        p.line.ping.time = navfixes::TimeOfDay(t);
        sinks.SideScan(p.Line());
    };
    for (double t = 100.0; t <= 110.0; t += 0.1)
    {
        fix(t);
        // The ping comes 0.05 s after the newest fix, so it is placed by carrying that fix on.
        ping(t + 0.05);
    }
    // No fix from 110 s to 290 s; the sonar keeps pinging.
    for (double t = 110.2; t < 290.0; t += 0.1)
        ping(t);
    for (double t = 290.0; t <= 300.0; t += 0.1)
    {
        fix(t);
        ping(t + 0.05);
    }
    const CSideScanMosaic& m = *survey.Mosaic(0);
    // The newest fix is carried on by its rates for two seconds into the gap, no further.
    EXPECT_NEAR(double(m.Refused(PingRefusal::NoNavigation)), 1780.0, 5.0);
    // The gap holds some 1798 pings, of which the first two seconds' worth, about 18, are still
    // laid. With about 101 pings in each stretch of track that makes 220 laid and 1780 refused;
    // the margin of 5 allows for rounding in the time steps.
    EXPECT_NEAR(double(m.Laid()), 220.0, 5.0);
    EXPECT_EQ(m.Laid() + m.RefusedTotal(), 2000u);
    // 24 m of line before the gap, 20 m after it, nothing between.
    const contactgeo::Pose start = PoseAt(0.0, 0.0);
    const auto at = [&](double along)
    {
        double e = 0, n = 0;
        Place(m.Frame(), start, along * 1.0018, 10.0, e, n); // the fixes' metre of latitude is 1.0018 m
        uint8_t v = 0;
        return m.ValueAt(e, n, v);
    };
    EXPECT_TRUE(at(10.0));
    EXPECT_TRUE(at(390.0));
    // 26 m and 378 m lie 2 m inside the gap's two ends, at 24 m and 380 m, so a smear from either
    // side would be noticed.
    for (double along : {26.0, 100.0, 200.0, 300.0, 378.0})
        EXPECT_FALSE(at(along)) << along;
    feed.UnsubscribeFrom(sinks);
}

TEST(MosaicFeedTest, PlacesEachMultibeamPingAtItsOwnTimeWithTheVehiclesDepthAndAttitude)
{
    using navfixes::Nav;
    MosaicSurveyOptions o = Options();
    // Neither roll nor pitch is taken as stabilised, so the vehicle's roll has to turn the beam.
    o.depthGrid.stabilised = {false, false};
    CMosaicSurvey survey(o);
    CMosaicFeed feed(survey);
    CRecordSinks sinks;
    feed.SubscribeTo(sinks);
    // The vehicle rolls from 0 to 20 degrees and sinks from 30 to 32 m over two seconds, standing still.
    for (int k = 0; k <= 2; ++k)
    {
        QvNavigation n = Nav(100.0 + k, 56.412, -5.486);
        n.depth = 30.0 + k;
        n.roll = float(10.0 * k * Deg);
        sinks.Navigation(n);
    }
    // The travel time is there and back: 40 m at 1500 m/s for a slant range of 20 m.
    std::vector<float> along(1, 0.0f), across(1, 0.0f), times(1, float(2 * 20.0 / 1500));
    BeamGeometry g;
    g.along = along.data();
    g.across = across.data();
    g.count = 1;
    // The beam angles and the sound speed are sent before the ping, which itself carries only
    // travel times.
    sinks.Geometry(g);
    QvSonarSettings settings;
    settings.soundSpeed = 1500.0f;
    sinks.MultibeamSettings(settings);
    MultibeamPing ping;
    ping.times = times.data();
    ping.count = 1;
    ping.time = navfixes::TimeOfDay(101.5); // roll 15, depth 31.5
    sinks.Bathymetry(ping);
    ping.time = navfixes::TimeOfDay(500.0); // no navigation then
    sinks.Bathymetry(ping);
    const CDepthGrid& d = *survey.Depth();
    EXPECT_EQ(d.Soundings(), 1u);
    EXPECT_EQ(d.Refused(SoundingRefusal::NoNavigation), 1u);
    DepthCell c;
    double e = 0, n = 0;
    // Starboard down turns the beam to port, hence the minus sign: 20 sin 15° is 5.18 m.
    Place(d.Frame(), PoseAt(0.0, 0.0), 0.0, -20.0 * std::sin(15 * Deg), e, n);
    ASSERT_TRUE(d.CellAt(e, n, c));
    // 31.5 + 19.32 = 50.82 m. Taking the fix at 101 s instead of a value between the two would
    // give 31 + 19.70 = 50.70 m, far outside the margin.
    EXPECT_NEAR(c.mean, 31.5 + 20.0 * std::cos(15 * Deg), 1e-3);
}
