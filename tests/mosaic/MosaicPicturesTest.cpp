/*
 * Checks how a survey's tiles become pictures: whole ones with a value for each cell, and
 * overviews at an eighth of the resolution. Publish copies what changed since the last time, and
 * also brings back whole pictures that Full was asked for and did not have. The tests compare the
 * results with the survey's own tiles, hold the whole pictures to a small budget, and read the
 * depth range from the status. The last one leaves publishing to a worker's callback, with Drain
 * as the point after which the result can be read.
 */
#include "mosaic/MosaicPictures.h"
#include "mosaic/MosaicSurvey.h"
#include "mosaic/MosaicWorker.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace mosaictest;

namespace
{
MosaicSurveyOptions Options()
{
    MosaicSurveyOptions o;
    o.mosaic.cellSize = 0.1;
    // At 256 cells of 0.1 m a tile is 25.6 m wide, so a long line needs more than these 8 tiles.
    o.mosaic.maxResidentTiles = 8;
    o.depthGrid.cellSize = 1.0;
    return o;
}

// A line of pings north: value v near track, 200 beyond 20 m ground range.
void Line(CMosaicSurvey& s, double from, double to, int sonar = 0)
{
    Ping p(1000, 100);
    p.line.sonar = sonar;
    p.Mark(+1, 470, 999, 200);
    int k = 0;
    // The position is summed up while k drives the clock. From 0 to 10 m this gives 51 pings, the
    // count expected of the status below; times start again at 100 s with each call.
    for (double along = from; along <= to; along += 0.2, ++k)
    {
        p.SetTime(100.0 + 0.1 * k);
        s.SideScan(p.Line(), PoseAt(0.0, along));
    }
}
} // namespace

TEST(MosaicPicturesTest, EachChangedTileIsPublishedWholeAndAsAnOverview)
{
    CMosaicSurvey survey(Options());
    CMosaicPictures pictures;
    EXPECT_EQ(pictures.Version(), 0u);
    Line(survey, 0.0, 10.0);
    pictures.Publish(survey);
    EXPECT_EQ(pictures.Version(), 1u);
    EXPECT_DOUBLE_EQ(pictures.CellSize(CMosaicPictures::Hf), 0.1);
    const CSideScanMosaic& m = *survey.Mosaic(0);
    // Bounds far beyond any tile, so the query returns all of them and their number can be
    // compared with the mosaic's own.
    const auto keys = pictures.TilesIn(CMosaicPictures::Hf, -1e9, -1e9, 1e9, 1e9);
    ASSERT_EQ(keys.size(), m.Cells().TileCount());
    CSideScanMosaic::Tile scratch;
    for (const auto& k : keys)
    {
        const auto full = pictures.Full(CMosaicPictures::Hf, k);
        ASSERT_NE(full, nullptr);
        // Read is not const, hence the cast; scratch gives it room for a tile that is not in
        // memory.
        const CSideScanMosaic::Tile* t = const_cast<CSideScanMosaic&>(m).Cells().Read({k.x, k.y}, scratch);
        ASSERT_NE(t, nullptr);
        // Zero is kept for cells where nothing lies. A cell that was laid, with a rank other than
        // 0, but has the value 0 is therefore published as 1.
        for (size_t i = 0; i < t->cells.size(); ++i)
            ASSERT_EQ(full->values[i], t->cells[i].rank ? std::max<uint8_t>(t->cells[i].value, 1) : 0) << i;
        // Each overview cell is the mean of the cells with something below it.
        const auto overview = pictures.Overview(CMosaicPictures::Hf, k);
        ASSERT_NE(overview, nullptr);
        EXPECT_EQ(overview->side, CMosaicPictures::OverviewSide);
        EXPECT_DOUBLE_EQ(overview->cellSize, 0.8);
        for (int oy = 0; oy < CMosaicPictures::OverviewSide; ++oy)
            for (int ox = 0; ox < CMosaicPictures::OverviewSide; ++ox)
            {
                // Empty cells are left out of the sum and the count: 16 cells of 100 and 16 of 200
                // among 64 give 4800 / 32 = 150, not 75. A block with nothing in it stays 0, which
                // also avoids dividing by zero.
                double sum = 0;
                int n = 0;
                for (int y = oy * 8; y < oy * 8 + 8; ++y)
                    for (int x = ox * 8; x < ox * 8 + 8; ++x)
                        if (const uint8_t v = full->values[size_t(y) * 256 + size_t(x)])
                        {
                            sum += v;
                            ++n;
                        }
                const uint8_t o = overview->values[size_t(oy) * 32 + size_t(ox)];
                EXPECT_EQ(o, n ? uint8_t(std::round(sum / n)) : 0);
            }
    }
    // Nothing new: no new version.
    pictures.Publish(survey);
    EXPECT_EQ(pictures.Version(), 1u);
    EXPECT_EQ(pictures.GetStatus().laid[0], 51u);
}

TEST(MosaicPicturesTest, KeepsABudgetOfWholePicturesAndBringsBackOneAskedFor)
{
    QTemporaryDir dir;
    CMosaicSurvey survey(Options());
    std::string error;
    // Opened before the first ping, so that tiles over the limit in memory have somewhere to go
    // while the line is laid.
    ASSERT_TRUE(survey.OpenStore(dir.path().toStdString(), error)) << error;
    CMosaicPictures pictures(4);
    Line(survey, 0.0, 120.0); // 5 tiles along, 4 across
    ASSERT_FALSE(survey.Mosaic(0)->Full());
    pictures.Publish(survey);
    const auto keys = pictures.TilesIn(CMosaicPictures::Hf, -1e9, -1e9, 1e9, 1e9);
    // More tiles than the survey holds in memory and over twice the budget of 4 pictures, so both
    // limits are put to use.
    ASSERT_GT(keys.size(), 8u);
    EXPECT_EQ(pictures.FullCount(CMosaicPictures::Hf), 4u);
    int missing = 0;
    // Full returns null for a picture that is not held, and the same call notes it as wanted. With
    // 20 tiles, 16 would be missing here.
    for (const auto& k : keys)
        missing += pictures.Full(CMosaicPictures::Hf, k) == nullptr;
    EXPECT_EQ(missing, int(keys.size()) - 4);
    // The tiles asked for come back at the next publication, read from the survey's store or memory.
    const uint64_t before = pictures.Version();
    // The survey has not changed; the version rises because of the pictures asked for above.
    pictures.Publish(survey);
    EXPECT_GT(pictures.Version(), before);
    // More were asked for than the budget holds, and the last four requests are the ones expected
    // to be present.
    for (auto it = keys.rbegin(); it != keys.rbegin() + 4; ++it)
        EXPECT_NE(pictures.Full(CMosaicPictures::Hf, *it), nullptr);
}

TEST(MosaicPicturesTest, TheDepthPictureHoldsMeansAndTheStatusTheRange)
{
    CMosaicSurvey survey(Options());
    // Both beams range 20 m, one straight down and one at 45°, so their soundings land 14.14 m
    // apart in two different 1 m cells.
    std::vector<float> along(2, 0.0f), across = {0.0f, float(45 * Deg)}, times(2, float(2 * 20.0 / 1500));
    BeamGeometry g;
    g.along = along.data();
    g.across = across.data();
    g.count = 2;
    survey.Geometry(g);
    survey.SoundSpeed(1500.0);
    MultibeamPing ping;
    ping.times = times.data();
    ping.count = 2;
    survey.Bathymetry(ping, PoseAt(0.0, 0.0), {30.0, 0.0, 0.0});
    CMosaicPictures pictures;
    pictures.Publish(survey);
    const auto keys = pictures.TilesIn(CMosaicPictures::Depth, -1e9, -1e9, 1e9, 1e9);
    ASSERT_FALSE(keys.empty());
    int known = 0, none = 0;
    // Empty depth cells are NaN, where the sonar pictures use 0. One tile has 65536 cells, so two
    // known ones leave more than 60000 empty.
    for (const auto& k : keys)
        for (float d : pictures.Full(CMosaicPictures::Depth, k)->depths)
            std::isnan(d) ? ++none : ++known;
    EXPECT_EQ(known, 2);
    EXPECT_GT(none, 60000);
    const CMosaicPictures::Status s = pictures.GetStatus();
    EXPECT_TRUE(s.depthKnown);
    EXPECT_NEAR(s.shallowest, 30.0 + 20.0 * std::cos(45 * Deg), 1e-4);
    EXPECT_NEAR(s.deepest, 50.0, 1e-4);
    EXPECT_EQ(s.soundings, 2u);
}

TEST(MosaicPicturesTest, TheWorkerPublishesWhenItsRingRunsEmpty)
{
    auto pictures = std::make_shared<CMosaicPictures>();
    CMosaicWorker worker(std::make_unique<CMosaicSurvey>(Options()), true);
    // Set before any ping is handed over, so no batch passes without it. The lambda holds its own
    // share of the pictures.
    worker.SetAfterBatch([pictures](CMosaicSurvey& s) { pictures->Publish(s); }, 1000);
    Ping p(1000, 100);
    for (int k = 0; k < 40; ++k)
    {
        p.SetTime(100.0 + 0.1 * k);
        worker.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
    }
    worker.Drain();
    // How many batches the pings fall into depends on timing, so the version has only a lower
    // bound, while the number laid is exact.
    EXPECT_GE(pictures->Version(), 1u);
    EXPECT_EQ(pictures->GetStatus().laid[0], 40u)
        << "the last batch was published, however soon after the one before";
}
