/*
 * Tests how mosaic tiles leave memory for disk and return unchanged. CTileStore keeps named blocks
 * of bytes in a folder of its own, and is tried with damaged files, a full disk and folders left
 * behind. CSpillingGrid sends tiles to such a store when it holds more than its limit, and
 * CSideScanMosaic is run on top of it, once with a store that fills up and once over a large
 * survey. A store has to be opened before it is given to a grid or mosaic.
 */
#include "mosaic/TileStore.h"
#include "mosaic/SideScanMosaic.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>

namespace
{
// The same seed gives the same bytes on every run. Random bytes hardly compress, so a block takes
// about its full size on disk, which the tests of the limit count on.
std::vector<unsigned char> Noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (unsigned char& c : v)
        c = static_cast<unsigned char>(rng() >> 24);
    return v;
}

QString OnlyFile(const QString& folder)
{
    const QStringList files = QDir(folder).entryList({"*.tile"}, QDir::Files);
    // With no tile file or more than one the result is empty, and the caller's assertion stops the
    // test before it damages the wrong file.
    return files.size() == 1 ? folder + "/" + files.front() : QString();
}
} // namespace

TEST(TileStoreTest, ATileReadBackIsByteEqualAndADamagedOneIsRefused)
{
    QTemporaryDir dir;
    CTileStore store;
    ASSERT_TRUE(store.Open(dir.path().toStdString())) << store.Error();
    ASSERT_TRUE(QDir(QString::fromStdString(store.Folder())).exists());

    const std::vector<unsigned char> noise = Noise(256 * 256 * 4, 7);
    std::vector<unsigned char> mixed(256 * 256 * 4, 0); // mostly empty, as a swath's edge tile
    std::copy(noise.begin(), noise.begin() + 1000, mixed.begin() + 5000);
    ASSERT_TRUE(store.Save("hf_3_-2", noise.data(), noise.size())) << store.Error();
    ASSERT_TRUE(store.Save("hf_4_-2", mixed.data(), mixed.size())) << store.Error();
    // The bound is 262 144 + 65 536 bytes: the noise may take its full size, but the tile with
    // only 1000 filled bytes must shrink to less than a quarter.
    EXPECT_LT(store.Bytes(), noise.size() + mixed.size() / 4) << "empty cells take next to nothing";
    std::vector<unsigned char> back(noise.size(), 0xAA);
    ASSERT_TRUE(store.Load("hf_3_-2", back.data(), back.size()));
    EXPECT_EQ(back, noise);
    // back still holds the noise tile, so equality with mixed shows that the empty stretches are
    // written out as well.
    ASSERT_TRUE(store.Load("hf_4_-2", back.data(), back.size()));
    EXPECT_EQ(back, mixed);
    // Written again under its name, a tile replaces the old, and the total follows.
    const uint64_t before = store.Bytes();
    ASSERT_TRUE(store.Save("hf_4_-2", mixed.data(), mixed.size()));
    // The old file's size has to be taken off when the new one is added, or the total would grow
    // with each rewrite and reach the limit too early.
    EXPECT_EQ(store.Bytes(), before);

    EXPECT_FALSE(store.Load("hf_9_9", back.data(), back.size())) << "never stored";
    EXPECT_FALSE(store.Load("hf_3_-2", back.data(), back.size() - 1)) << "another size";
    // A tile's name becomes a file name: an empty one, one with a path in it, or the name of the
    // store's own lock file must not be accepted.
    for (const char* bad : {"", "../x", "a/b", "lock"})
        EXPECT_FALSE(store.Save(bad, noise.data(), 16)) << bad;

    // One byte changed in the file: the check finds it.
    QTemporaryDir one;
    CTileStore single;
    ASSERT_TRUE(single.Open(one.path().toStdString()));
    ASSERT_TRUE(single.Save("t", noise.data(), noise.size()));
    const QString file = OnlyFile(QString::fromStdString(single.Folder()));
    ASSERT_FALSE(file.isEmpty());
    // The damaged bytes lie near the start, a little further in and at the very end, so a check
    // that covers only part of the file would fail.
    for (qint64 at : {qint64(2), qint64(40), QFileInfo(file).size() - 1})
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        char c = 0;
        f.getChar(&c);
        f.seek(at);
        f.putChar(char(c ^ 0x10));
        // Closing writes the changed byte out before Load opens the file by itself.
        f.close();
        EXPECT_FALSE(single.Load("t", back.data(), back.size())) << "byte " << at;
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.putChar(c);
        f.close();
        // Loading works again once the byte is put back, so it was this one bit that caused the
        // refusal.
        EXPECT_TRUE(single.Load("t", back.data(), back.size())) << "byte " << at << " mended";
    }
    ASSERT_TRUE(QFile::resize(file, 100));
    EXPECT_FALSE(single.Load("t", back.data(), back.size())) << "cut short";

    // The path is kept before Close so that the folder can be looked for afterwards.
    const std::string folder = store.Folder();
    store.Close();
    EXPECT_FALSE(QDir(QString::fromStdString(folder)).exists()) << "the store goes with its tiles";
}

TEST(TileStoreTest, RefusesATileWhenFullOrTheDiskIsNearlyFullAndKeepsWhatItHas)
{
    QTemporaryDir dir;
    CTileStore store;
    ASSERT_TRUE(store.Open(dir.path().toStdString()));
    const std::vector<unsigned char> a = Noise(100000, 1), b = Noise(100000, 2);
    // One block of 100 000 bytes fits under 150 000, two do not.
    store.SetLimit(150000);
    ASSERT_TRUE(store.Save("a", a.data(), a.size()));
    EXPECT_FALSE(store.Save("b", b.data(), b.size()));
    EXPECT_NE(store.Error().find("full"), std::string::npos) << store.Error();
    const std::vector<unsigned char> larger = Noise(160000, 3);
    // 160 000 bytes exceed the limit even if the 100 000 of the old copy are given back. The old
    // file must not be removed before the new one is accepted.
    EXPECT_FALSE(store.Save("a", larger.data(), larger.size())) << "a larger copy of a does not fit either";
    std::vector<unsigned char> back(a.size());
    ASSERT_TRUE(store.Load("a", back.data(), back.size()));
    EXPECT_EQ(back, a) << "the tile stored before is still there";

    store.SetLimit(CTileStore::DefaultLimit);
    // The probe stands in for the real disk and reports exactly the reserve as free, so there is
    // no room for b although the store's own limit is far off.
    store.SetFreeSpaceProbe([](const std::string&) { return uint64_t(CTileStore::Reserve); });
    EXPECT_FALSE(store.Save("b", b.data(), b.size()));
    EXPECT_NE(store.Error().find("nearly full"), std::string::npos) << store.Error();
    // A refused save leaves no half-written file behind.
    EXPECT_TRUE(QDir(QString::fromStdString(store.Folder())).entryList({"*.part"}, QDir::Files).isEmpty());
}

TEST(TileStoreTest, ClearsTheFoldersOfStoresWhoseProgramIsGoneButNotOfLiveOnes)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/mosaic-store";
    // A store left behind: its lock file held by nobody.
    ASSERT_TRUE(QDir().mkpath(root + "/123-dead"));
    // The file is there but no one holds a lock on it, which is how a store whose program has
    // ended looks.
    QFile lock(root + "/123-dead/lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    QFile tile(root + "/123-dead/x.tile");
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write("left over");
    tile.close();
    // Something else in the folder that is no store's.
    ASSERT_TRUE(QDir().mkpath(root + "/notes"));

    CTileStore live;
    // Opening a store also clears the dead ones beside it. The notes folder has no lock file and
    // must be left as it is.
    ASSERT_TRUE(live.Open(dir.path().toStdString()));
    EXPECT_FALSE(QDir(root + "/123-dead").exists());
    EXPECT_TRUE(QDir(root + "/notes").exists());
    CTileStore second;
    // The second Open makes the same sweep while live still holds its lock, even though both
    // belong to one process.
    ASSERT_TRUE(second.Open(dir.path().toStdString()));
    EXPECT_TRUE(QDir(QString::fromStdString(live.Folder())).exists()) << "a live store is left alone";
    EXPECT_NE(live.Folder(), second.Folder());

    // A parent that cannot be made: a file stands where the folder would be.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CTileStore none;
    EXPECT_FALSE(none.Open((dir.path() + "/file").toStdString()));
    EXPECT_FALSE(none.Error().empty());
}

TEST(SpillingGridTest, TilesSentToTheStoreComeBackByteEqual)
{
    QTemporaryDir dir;
    CTileStore store;
    ASSERT_TRUE(store.Open(dir.path().toStdString()));
    using Grid = CSpillingGrid<MosaicCell>;
    // At most 4 tiles stay in memory, so writing 12 sends at least 8 to the store.
    Grid grid(0.1, 4);
    grid.SetStore(&store, "hf");
    std::mt19937 rng(3);
    std::map<std::pair<int, int>, std::vector<MosaicCell>> written;
    for (int k = 0; k < 12; ++k)
    {
        ASSERT_TRUE(grid.Begin());
        // The keys run from -2 to 2 in x and from -1 to 1 in y, none twice: k = 7 gives (0, 0) and
        // k = 11 gives (-1, 1). Negative keys are included because they become part of the tiles'
        // names.
        const Grid::Key key{k % 5 - 2, k / 5 - 1};
        Grid::Tile* t = grid.Write(key);
        ASSERT_NE(t, nullptr) << grid.Reason();
        for (MosaicCell& c : t->cells)
            c = {uint8_t(rng()), 0, uint16_t(rng() % 3)};
        // The copy is taken at once, for a later Write may send this tile to the store and t would
        // no longer be good.
        written[{key.x, key.y}] = t->cells;
        EXPECT_LE(grid.Resident(), 4u);
    }
    // Tiles in memory and tiles on disk are counted together.
    EXPECT_EQ(grid.TileCount(), 12u);
    EXPECT_GT(store.Bytes(), 0u);
    Grid::Tile scratch;
    for (const auto& [xy, cells] : written)
    {
        const Grid::Tile* t = grid.Read({xy.first, xy.second}, scratch);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(0, std::memcmp(t->cells.data(), cells.data(), Grid::CellBytes))
            << xy.first << "," << xy.second;
    }
    // Written again, a stored tile comes back with its cells.
    ASSERT_TRUE(grid.Begin());
    // Write must fetch the stored cells before handing the tile out; an empty tile under this key
    // would wipe what was laid there.
    Grid::Tile* again = grid.Write({-2, -1});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(0, std::memcmp(again->cells.data(), written[{-2, -1}].data(), Grid::CellBytes));
    EXPECT_EQ(grid.Unreadable(), 0u);
}

TEST(SideScanMosaicTest, StopsGrowingWhenItsStoreIsFullAndLosesNoTile)
{
    using namespace mosaictest;
    QTemporaryDir dir;
    CTileStore store;
    ASSERT_TRUE(store.Open(dir.path().toStdString()));
    CSideScanMosaic::Options o;
    o.cellSize = 0.1;
    o.maxResidentTiles = 8;
    CSideScanMosaic m(o);
    m.SetStore(&store, "hf");
    Ping p(1000, 120);
    int k = 0;
    // k runs on from one call to the next, so each call continues the same line in time and place.
    const auto run = [&](int pings)
    {
        for (int n = 0; n < pings; ++n, ++k)
        {
            p.SetTime(100.0 + 0.1 * k);
            m.Add(p.Line(), PoseAt(0.0, 0.2 * k));
        }
    };
    run(500); // 100 m of line: 4 tiles along, 4 across
    ASSERT_FALSE(m.Full());
    const uint64_t laid = m.Laid();
    EXPECT_EQ(laid, 500u);
    const size_t tiles = m.Cells().TileCount();
    // With the limit at what is already used, the next tile sent out is refused, and the mosaic
    // has to stop taking pings.
    store.SetLimit(store.Bytes()); // the disk holds no more
    run(500);
    EXPECT_TRUE(m.Full());
    EXPECT_NE(m.FullReason().find("full"), std::string::npos) << m.FullReason();
    EXPECT_GT(m.Refused(PingRefusal::Full), 0u);
    EXPECT_EQ(m.Laid() + m.Refused(PingRefusal::Full), 1000u) << "every ping laid or counted";
    // Tiles the store refuses must stay in memory or be lost, so the limit of 8 may be passed; the
    // test allows 8 more.
    EXPECT_LE(m.Cells().Resident(), 8u + 8u);
    // Every tile it had is still there, in memory or on disk, and holds its cells.
    CSideScanMosaic::Tile scratch;
    size_t readable = 0;
    // Counting the tiles that can be read and comparing with the number of tiles finds any that
    // was dropped from memory without reaching the disk.
    for (const auto& key : m.Cells().Keys())
        readable += m.Cells().Read(key, scratch) != nullptr;
    EXPECT_GE(m.Cells().TileCount(), tiles);
    EXPECT_EQ(readable, m.Cells().TileCount());

    // Room again: after a while it grows again.
    store.SetLimit(CTileStore::DefaultLimit);
    // The mosaic does not notice the new limit at once, so it is given 200 pings to find out that
    // there is room again.
    run(200);
    EXPECT_FALSE(m.Full());
    EXPECT_GT(m.Laid(), laid);
}

// A survey of 10 km² (25 lines of 4 km, 100 m of swath each, at 1 m cells) in a mosaic that may keep 16
// tiles: its memory stays at 16 tiles and the store holds the rest, each readable.
TEST(SideScanMosaicTest, MemoryStaysBoundedOverATenSquareKilometreSurvey)
{
    using namespace mosaictest;
    QTemporaryDir dir;
    CTileStore store;
    ASSERT_TRUE(store.Open(dir.path().toStdString()));
    CSideScanMosaic::Options o;
    o.cellSize = 1.0;
    o.maxResidentTiles = 16;
    CSideScanMosaic m(o);
    m.SetStore(&store, "lf");
    Ping p(1000, 90); // 50 m a side
    size_t most = 0;
    double t = 0.0;
    for (int line = 0; line < 25; ++line)
    {
        const double heading = line % 2 ? 180.0 : 0.0;
        for (int k = 0; k <= 4000; ++k, t += 0.25)
        {
            const double along = line % 2 ? 4000.0 - k : k; // 1 m a ping; the turn is left out
            p.SetTime(t);
            // The position is worked out with heading 0 on every line, so along means north and
            // the 100 m steps mean east. Only then is the real heading set; passing 180 to PoseAt
            // would turn the offsets round as well.
            contactgeo::Pose pose = PoseAt(0.0, along, 100.0 * line);
            pose.heading = heading * Deg;
            ASSERT_EQ(m.Add(p.Line(), pose), PingRefusal::None) << line << " " << k;
            // The peak is taken after each ping, since a look at the end alone would miss a moment
            // above the limit.
            most = std::max(most, m.Cells().Resident());
        }
        // Ends the line, so that the first ping of the next, 100 m to the side, starts anew and is
        // not joined to the last of this one.
        m.Break();
    }
    EXPECT_LE(most, 16u);
    // 4 km by 2.5 km in tiles of 256 m: some 17 by 11 of them.
    EXPECT_GE(m.Cells().TileCount(), 150u);
    EXPECT_GT(store.Bytes(), 0u);
    CSideScanMosaic::Tile scratch;
    uint64_t filled = 0;
    for (const auto& key : m.Cells().Keys())
    {
        const CSideScanMosaic::Tile* tile = m.Cells().Read(key, scratch);
        ASSERT_NE(tile, nullptr);
        for (const MosaicCell& c : tile->cells)
            filled += c.rank != 0;
    }
    // 50 m of slant range at 12 m altitude is 48.5 m of ground, 97 m for both sides. 25 lines of
    // 4000 m make 9.7 million cells of 1 m², and 3 percent either way is allowed for the edges.
    // Tiles lost in the exchange with the store would push the count below that.
    EXPECT_NEAR(double(filled), 25 * 4000 * 97.0, 25 * 4000 * 97.0 * 0.03) << "nothing lost on the way";
    EXPECT_EQ(m.Cells().Unreadable(), 0u);
}
