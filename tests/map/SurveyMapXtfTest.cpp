// The map over the real recording: scotsman-iver2.xtf's own navigation becomes the track.
#include "map/SurveyMap.h"

#include "support/TestEnvironment.h"
#include "tests/map/XtfFeed.h"

#include <gtest/gtest.h>

TEST(SurveyMapXtfTest, TheTrackIsTheRecordingsOwnNavigation)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not read";
    CSurveyMap map;
    std::vector<GeoFix> delivered;
    ASSERT_EQ(xtffeed::Feed(data + "/scotsman-iver2.xtf", map, &delivered), 461);
    ASSERT_TRUE(map.Frame().IsSet());
    const auto tally = map.Tally();
    EXPECT_EQ(tally.fixes + tally.invalidFixes + tally.jumps + tally.noFrame, delivered.size());
    EXPECT_EQ(tally.jumps, 0u) << "no fix of the file taken for a jump";
    // The file's own navigation: its pings' positions, but for those that hold none yet (0, 0).
    std::vector<GeoFix> fixes;
    for (const GeoFix& f : delivered)
        if (CFixFilter::Valid(f))
            fixes.push_back(f);
    ASSERT_GT(fixes.size(), 400u);
    EXPECT_EQ(tally.invalidFixes, delivered.size() - fixes.size());

    // Every fix inside the map's extent (a millimetre for the single-precision offsets).
    const FrameArea& extent = map.Extent();
    for (const GeoFix& f : fixes)
    {
        double e = 0, n = 0;
        ASSERT_TRUE(map.Frame().Forward(f.latitude, f.longitude, e, n));
        EXPECT_GE(e, extent.minE - 1e-3);
        EXPECT_LE(e, extent.maxE + 1e-3);
        EXPECT_GE(n, extent.minN - 1e-3);
        EXPECT_LE(n, extent.maxN + 1e-3);
    }
    // The track's first and last points are the file's first and last positions.
    const CSurveyTrack& track = map.Track();
    ASSERT_EQ(track.Count(), tally.fixes);
    for (const auto& [point, fix] :
         {std::pair{track.At(0), fixes.front()}, std::pair{track.Last(), fixes.back()}})
    {
        double lat = 0, lon = 0;
        ASSERT_TRUE(map.Frame().Inverse(track.OriginE() + point.x, track.OriginN() + point.y, lat, lon));
        EXPECT_NEAR(lat, fix.latitude, 1e-7);
        EXPECT_NEAR(lon, fix.longitude, 1e-7);
        EXPECT_DOUBLE_EQ(point.time, fix.time);
    }
    // Its side-scan footprints are on the coverage.
    EXPECT_GT(tally.footprints, 800u);
    EXPECT_GT(map.Coverage().Grid().TileCount(), 0u);
}
