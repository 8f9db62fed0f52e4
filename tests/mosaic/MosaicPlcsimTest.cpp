// The mosaic and the depth grid of a recorded plcsim survey of all six lines, against the simulator's
// own scene: the wreck and its shadow where the scene lays it, the pipeline along its line, the depths
// those of the seabed.
#include "mosaic/MosaicFeed.h"
#include "mosaic/MosaicPainter.h"
#include "mosaic/MosaicSurvey.h"
#include "mosaic/RecordingReader.h"
#include "plcsim/Scene.h"
#include "plcsim/Survey.h"
#include "plcsim/Vehicle.h"
#include "support/PlcsimRecording.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace
{
using namespace plcsim::survey;
constexpr double Deg = Pi / 180.0;

class MosaicPlcsimTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir(QDir::tempPath() + "/marltav-mosaic-XXXXXX");
        const QString file = s_dir->filePath("survey.sqv");
        // The whole run: six lines and the turns between them.
        plcsim::CScene scene(1);
        plcsim::CVehicle vehicle(scene);
        const int seconds = int(std::ceil(vehicle.PathLength() / Speed)) + 5;
        s_recorded = testenv::RecordPlcsim(file, seconds);
        if (!s_recorded)
            return;
        MosaicSurveyOptions o;
        o.sideScan[1] = false;
        o.mosaic.cellSize = 0.1;
        o.mosaic.maxResidentTiles = 64;
        o.depthGrid.cellSize = 0.5;
        s_survey = new CMosaicSurvey(o);
        std::string error;
        s_survey->OpenStore(s_dir->path().toStdString(), error);
        CMosaicFeed feed(*s_survey);
        CRecordSinks sinks;
        feed.SubscribeTo(sinks);
        s_read = recording::Stream(file.toStdString(), sinks);
        feed.UnsubscribeFrom(sinks);
        // The recording has done its work: over a gigabyte, mostly water-column pictures.
        QFile::remove(file);
    }
    static void TearDownTestSuite()
    {
        delete s_survey;
        s_survey = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_recorded);
        ASSERT_EQ(s_read.outcome, recording::Outcome::Done) << s_read.message;
    }

    // The scene's local frame (x north, y east) to the survey's, and back.
    static void ToFrame(double x, double y, double& e, double& n)
    {
        double lat = 0, lon = 0;
        ToGeographic(x, y, lat, lon);
        s_survey->Frame().Forward(lat / Deg, lon / Deg, e, n);
    }
    static void ToScene(double e, double n, double& x, double& y)
    {
        double lat = 0, lon = 0;
        s_survey->Frame().Inverse(e, n, lat, lon);
        x = (lat * Deg - OriginLatDeg * Deg) * EarthRadius;
        y = (lon * Deg - OriginLonDeg * Deg) * EarthRadius * std::cos(OriginLatDeg * Deg);
    }
    // The mosaic's cell at a place of the frame, null where nothing lies; its tile read once, from
    // memory or the store.
    static const MosaicCell* CellAt(double e, double n)
    {
        CSideScanMosaic::Grid& grid = s_survey->Mosaic(0)->Cells();
        int64_t i = 0, j = 0;
        if (!grid.Cells().CellOf(e, n, i, j))
            return nullptr;
        const auto key = CTileGrid<MosaicCell>::KeyOf(i, j);
        auto [it, made] = s_tiles.try_emplace(uint64_t(uint32_t(key.x)) << 32 | uint32_t(key.y));
        if (made)
        {
            CSideScanMosaic::Tile scratch;
            if (const CSideScanMosaic::Tile* t = grid.Read(key, scratch))
                it->second = t->cells;
        }
        if (it->second.empty())
            return nullptr;
        const MosaicCell& c =
            it->second[size_t(j - int64_t(key.y) * 256) * 256 + size_t(i - int64_t(key.x) * 256)];
        return c.rank ? &c : nullptr;
    }
    // The mosaic's value at a place of the scene, -1 where nothing lies.
    static int MosaicAt(double x, double y)
    {
        double e = 0, n = 0;
        ToFrame(x, y, e, n);
        const MosaicCell* c = CellAt(e, n);
        return c ? c->value : -1;
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline CMosaicSurvey* s_survey = nullptr;
    static inline ::testing::AssertionResult s_recorded = ::testing::AssertionFailure();
    static inline recording::Read s_read;
    static inline std::map<uint64_t, std::vector<MosaicCell>> s_tiles;
};

// Where the scene's wreck lies: its keel frame (u along the keel, v across).
struct WreckFrame
{
    double x, y, heading, halfLength = 18.0, halfBeam = 3.75;
    WreckFrame()
    {
        ToWorld(WreckAlong, WreckAcross, x, y);
        heading = LineHeading + 0.35;
    }
    void Keel(double px, double py, double& u, double& v) const
    {
        const double dx = px - x, dy = py - y;
        u = dx * std::cos(heading) + dy * std::sin(heading);
        v = -dx * std::sin(heading) + dy * std::cos(heading);
    }
    // How far a point lies outside the hull's outline (0 inside).
    double Outside(double px, double py) const
    {
        double u = 0, v = 0;
        Keel(px, py, u, v);
        return std::hypot(std::max(0.0, std::abs(u) - halfLength), std::max(0.0, std::abs(v) - halfBeam));
    }
};
} // namespace

static void TheWreckAndItsShadowLieWhereTheSceneHasThem()
{
    using T = MosaicPlcsimTest;
    const CSideScanMosaic& m = *T::s_survey->Mosaic(0);
    EXPECT_GT(m.Laid(), 20000u);
    EXPECT_EQ(m.Refused(PingRefusal::Full), 0u);
    EXPECT_GT(m.Cells().TileCount(), m.Cells().Resident()) << "tiles went to the store";
    // The wreck's tiles are read back from the store where they went.
    const WreckFrame w;
    plcsim::CScene scene(1);
    // Whether a scene target (hull, debris, boulder) stands within 2 m of a place.
    const auto nearTarget = [&](double x, double y)
    {
        for (double dx = -2.0; dx <= 2.0; dx += 0.5)
            for (double dy = -2.0; dy <= 2.0; dy += 0.5)
                if (dx * dx + dy * dy <= 4.0 && scene.TargetHeight(x + dx, y + dy) > 0.05)
                    return true;
        return false;
    };
    double e = 0, n = 0;
    T::ToFrame(w.x, w.y, e, n);
    int bright = 0, brightAway = 0, dark = 0, darkNear = 0, hullSeen = 0, hullCells = 0;
    std::vector<double> shadowOff;
    for (double de = -40.0; de <= 40.0; de += 0.1)
        for (double dn = -40.0; dn <= 40.0; dn += 0.1)
        {
            const MosaicCell* c = T::CellAt(e + de, n + dn);
            if (!c)
                continue;
            double x = 0, y = 0;
            T::ToScene(e + de, n + dn, x, y);
            const double out = w.Outside(x, y);
            if (out == 0.0)
            {
                ++hullCells;
                hullSeen += c->value >= 200;
            }
            // The nadir's first return is as strong, 7 m from the hull's end: only the hull's surroundings
            // count.
            if (c->value >= 250 && out < 4.0)
            {
                ++bright;
                brightAway += !nearTarget(x, y);
            }
            if (c->value <= 8 && out < 30.0)
            {
                ++dark;
                darkNear += out <= 2.0;
                shadowOff.push_back(out);
            }
        }
    ASSERT_GT(hullCells, 20000) << "the hull's outline is in the mosaic";
    // The hull reads bright where the sonars saw it, and its echo lies on it, within 2 m.
    EXPECT_GT(hullSeen, hullCells / 4) << hullSeen << " of " << hullCells;
    // The strong echoes about the hull lie within 2 m of something the scene put there (hull or debris),
    // all but a few: those came off the hull's top, 4.5 m over the seabed, which a flat seabed lays up to
    // 3 m towards the line that saw it.
    ASSERT_GT(bright, 2000);
    std::printf(
        "wreck: %d of %d strong echoes about the hull more than 2 m off any target; %d of %d cells of the "
        "hull bright\n",
        brightAway, bright, hullSeen, hullCells);
    EXPECT_LT(brightAway, bright / 20);
    // Its shadow starts where the hull meets the seabed, which a flat seabed lays true: the dark cells
    // around the wreck reach its outline within 2 m.
    ASSERT_GT(dark, 5000);
    std::sort(shadowOff.begin(), shadowOff.end());
    EXPECT_LE(shadowOff[shadowOff.size() / 20], 2.0) << "the shadow's nearest 5 % to the hull";
    EXPECT_GT(darkNear, dark / 20) << darkNear << " of " << dark;
}

static void ThePipelineRunsWhereTheSceneLaysIt()
{
    using T = MosaicPlcsimTest;
    double ax, ay, bx, by;
    ToWorld(118.0, -60.0, ax, ay);
    ToWorld(178.0, 270.0, bx, by);
    const double len = std::hypot(bx - ax, by - ay), ux = (bx - ax) / len, uy = (by - ay) / len;
    // Across the pipe at many places along it: the brightest echo, smoothed over half a metre along,
    // lies on the pipe's line.
    std::vector<double> offsets;
    for (double t = 10.0; t < len - 10.0; t += 2.5)
    {
        double best = -1, at = 0;
        for (double d = -4.0; d <= 4.0; d += 0.1)
        {
            double sum = 0;
            int n = 0;
            for (double s = -0.25; s <= 0.25; s += 0.1)
            {
                const int v = T::MosaicAt(ax + ux * (t + s) - uy * d, ay + uy * (t + s) + ux * d);
                if (v >= 0)
                {
                    sum += v;
                    ++n;
                }
            }
            if (n > 0 && sum / n > best)
            {
                best = sum / n;
                at = d;
            }
        }
        if (best >= 0)
            offsets.push_back(std::abs(at));
    }
    ASSERT_GT(offsets.size(), 60u) << "the mosaic covers the pipeline";
    std::sort(offsets.begin(), offsets.end());
    // Where the pipe lies buried, or crosses a line's bright nadir, the brightest echo is elsewhere.
    const double median = offsets[offsets.size() / 2], p75 = offsets[offsets.size() * 3 / 4];
    std::printf(
        "pipeline: brightest echo off its line, median %.2f m, 75th percentile %.2f m, %zu sections\n",
        median, p75, offsets.size());
    EXPECT_LT(median, 0.6);
    EXPECT_LT(p75, 1.0);
}

static void TheDepthGridAgreesWithTheScenesSeabed()
{
    using T = MosaicPlcsimTest;
    CDepthGrid& d = *T::s_survey->Depth();
    EXPECT_GT(d.Soundings(), 1000000u);
    plcsim::CScene scene(1);
    std::vector<CDepthGrid::Key> keys = d.Cells().Keys();
    std::sort(keys.begin(), keys.end(), [](auto a, auto b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    std::mt19937 rng(11);
    CDepthGrid::Tile scratch;
    std::vector<double> errors;
    int tries = 0;
    while (errors.size() < 1000 && ++tries < 1000000)
    {
        const auto& k = keys[rng() % keys.size()];
        const CDepthGrid::Tile* t = d.Cells().Read(k, scratch);
        ASSERT_NE(t, nullptr);
        const int col = int(rng() % 256), row = int(rng() % 256);
        const DepthCell& c = t->At(col, row);
        if (c.count == 0)
            continue;
        double x = 0, y = 0;
        T::ToScene((double(k.x) * 256 + col + 0.5) * 0.5, (double(k.y) * 256 + row + 0.5) * 0.5, x, y);
        errors.push_back(std::abs(double(c.mean) - scene.Depth(x, y)));
    }
    ASSERT_EQ(errors.size(), 1000u);
    double mean = 0;
    for (double e : errors)
        mean += e / double(errors.size());
    std::sort(errors.begin(), errors.end());
    const double p95 = errors[949];
    std::printf("depth grid against the scene at 1000 covered cells: mean %.3f m, 95th percentile %.3f m, "
                "worst %.3f m\n",
                mean, p95, errors.back());
    EXPECT_LT(mean, 0.5);
    EXPECT_LT(p95, 0.5);
}

// The pictures for the docs: the wreck as the mosaic has it from its two lines, and the whole survey's
// mosaic with the depth grid over it, as the map draws them.
static void Pictures(const QString& folder)
{
    using T = MosaicPlcsimTest;
    auto pictures = std::make_shared<CMosaicPictures>(1024);
    pictures->Publish(*T::s_survey);
    CMosaicPainter mosaic(pictures, CMosaicPictures::Hf), depth(pictures, CMosaicPictures::Depth);
    const WreckFrame w;
    double e = 0, n = 0;
    T::ToFrame(w.x, w.y, e, n);
    QImage wreck(800, 800, QImage::Format_RGB32);
    wreck.fill(Qt::black);
    {
        QPainter p(&wreck);
        mosaic.Paint(p, {e, n, 0.1, 800, 800});
    }
    EXPECT_TRUE(wreck.save(folder + "/mosaic-plcsim-wreck.png"));

    // The survey's middle, half a metre a pixel.
    double ce = 0, cn = 0;
    double x = 0, y = 0;
    ToWorld(250.0, 100.0, x, y);
    T::ToFrame(x, y, ce, cn);
    QImage survey(1400, 1000, QImage::Format_RGB32);
    survey.fill(QColor(40, 60, 80));
    {
        QPainter p(&survey);
        mosaic.Paint(p, {ce, cn, 0.5, 1400, 1000});
        depth.SetOpacity(0.45);
        depth.Paint(p, {ce, cn, 0.5, 1400, 1000});
        const QSize legend = depth.LegendSize();
        depth.PaintLegend(p, QRect(QPoint(1400 - legend.width() - 10, 10), legend));
    }
    EXPECT_TRUE(survey.save(folder + "/mosaic-plcsim-survey.png"));
}

// One recording for all three: it is over a gigabyte and takes the better part of a minute to make.
TEST_F(MosaicPlcsimTest, TheSurveysMosaicAndDepthGridAgreeWithTheScene)
{
    {
        SCOPED_TRACE("the wreck");
        TheWreckAndItsShadowLieWhereTheSceneHasThem();
    }
    {
        SCOPED_TRACE("the pipeline");
        ThePipelineRunsWhereTheSceneLaysIt();
    }
    {
        SCOPED_TRACE("the depth grid");
        TheDepthGridAgreesWithTheScenesSeabed();
    }
    const QString shots = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        Pictures(shots);
}
