// The settings by section: listeners, one save after a burst, the record's bytes kept exactly, and the
// settings file beside the record, read as outside input.
#include "settings/Settings.h"

#include "platform/ProgramFolder.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace
{
// Gives each test a folder of its own, named after its suite and test, and makes it the program
// folder, so the record and the settings file start out missing. A test builds its CSettings only
// after SetUp, because the files are looked for in that folder.
class SettingsTest : public ::testing::Test
{
protected:
    // Also called by hand inside loops over cases: it empties the folder, with whatever the
    // previous case left there, so each case starts as a first start would.
    void SetUp() override
    {
        // A test of a derived fixture reports the derived suite's name, so tests in SettingsTest
        // and SettingsFileTest never share a folder, even with equal test names.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = testenv::Folder() + info->test_suite_name() + "-" + info->name() + "/";
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        platform::SetProgramFolder(m_folder.toStdString());
    }
    // The program folder is one setting for the whole process; putting it back keeps the next test
    // from running in this test's folder.
    void TearDown() override { platform::SetProgramFolder(testenv::Folder().toStdString()); }

    QString RecordPath() const { return m_folder + "DryEndConfig.cfg"; }
    QString FilePath() const { return m_folder + "MarlSettings.json"; }
    // A file that cannot be opened reads as empty, just like an empty one. Where the difference
    // matters, the tests ask QFile::exists as well.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns nothing because the ASSERT macros need a void function. The file is closed when f
    // goes, so the bytes are there for the next reader once this returns.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A record file whose every byte differs from its neighbours, with the store's leading word.
    static QByteArray Pattern()
    {
        // Steps of 7 modulo 256 make a field read or written one byte off show up: bytes 0, 1, 2
        // are 3, 10, 17, byte 36 is 255 and byte 37 wraps to 6. As 7 is odd, the values repeat
        // only after 256 bytes.
        QByteArray b(CDryEndConfig::FileSize, '\0');
        for (int i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        // Copied by count, since the word ends in a zero byte that belongs to it.
        std::memcpy(b.data(), "\x80\xB3\x43\x00", 4);
        return b;
    }

    // Ends in a slash; the paths are made by appending the file name alone.
    QString m_folder;
};

TEST_F(SettingsTest, AChangeReachesTheListenersOfItsOwnSectionOnly)
{
    // Follows two waiting lists, RecordSaves for the record and FileSaves for the settings file. A
    // change must reach its own section's listeners and mark only the file that holds the section.
    CSettings settings;
    ASSERT_TRUE(settings.Load());
    // The spies are connected after the load, so they count only what the changes below send out.
    QSignalSpy connection(&settings.Connection(), &CSettingsSection::Changed);
    QSignalSpy logging(&settings.Logging(), &CSettingsSection::Changed);
    QSignalSpy monitoring(&settings.Monitoring(), &CSettingsSection::Changed);
    QSignalSpy scaling(&settings.Scaling(), &CSettingsSection::Changed);

    settings.Connection().Change([](ConnectionSettings& c) { c.plcPort = 6614; });
    EXPECT_EQ(connection.count(), 1);
    EXPECT_EQ(settings.Connection().Get().plcPort, 6614u);
    // Counts cannot be negative, so a sum of zero means that each of the three is zero.
    EXPECT_EQ(logging.count() + monitoring.count() + scaling.count(), 0);
    EXPECT_TRUE(settings.RecordSaves().Pending());
    EXPECT_FALSE(settings.FileSaves().Pending());

    // The same values again are no change: nobody is told, nothing more waits.
    settings.Flush();
    // The flush just before emptied the waiting list. Pending staying false after this therefore
    // shows that equal values mark nothing, not that an earlier mark was still there.
    settings.Connection().Change([](ConnectionSettings& c) { c.plcPort = 6614; });
    settings.Logging().Set(settings.Logging().Get());
    EXPECT_EQ(connection.count(), 1);
    EXPECT_EQ(logging.count(), 0);
    EXPECT_FALSE(settings.RecordSaves().Pending());

    // A section of the other file: its own listeners, its own file.
    settings.Scaling().Change([](ScalingSettings& s) { s.on[1] = true; });
    EXPECT_EQ(scaling.count(), 1);
    EXPECT_EQ(connection.count(), 1);
    EXPECT_TRUE(settings.FileSaves().Pending());
    EXPECT_FALSE(settings.RecordSaves().Pending());

    // The receiver gain lives in memory only: its listeners hear of it, the file has nothing to save.
    QSignalSpy transceiver(&settings.Transceiver(), &CSettingsSection::Changed);
    // Only the gain is kept out of the record. Other fields of the same section, such as the ping
    // switch and the pulse width, are saved, so telling the listeners and marking the file are two
    // separate decisions.
    settings.Transceiver().Change([](TransceiverSettings& t) { t.gain = 12.5f; });
    EXPECT_EQ(transceiver.count(), 1);
    EXPECT_FALSE(settings.RecordSaves().Pending());
}

// The file is written once after the burst, by the timer on the event loop, not at each change.
TEST_F(SettingsTest, ABurstOfAHundredChangesWritesEachFileOnce)
{
    // The burst runs without returning to the event loop, so the save timers cannot fire until the
    // wait below. That makes the check for no writes exact, however slow the machine is.
    CSettings settings;
    ASSERT_TRUE(settings.Load());
    // Holds for either state after the load: a record not yet written reads as empty before and
    // after.
    const QByteArray before = Read(RecordPath());
    QSignalSpy recordWrites(&settings.RecordSaves(), &CDeferredSave::Saved);
    QSignalSpy fileWrites(&settings.FileSaves(), &CDeferredSave::Saved);

    for (int i = 1; i <= 100; ++i)
    {
        settings.Console().Change([i](ConsoleSettings& c) { c.left = 100 + i; });
        // Flips at every step, so each of the hundred calls is a real change. It ends false at i =
        // 100, the value it began with.
        settings.Scaling().Change([i](ScalingSettings& s) { s.on[0] = i % 2 == 1; });
    }
    // The burst leaves on[0] back at its default, so this gives the file a value that the
    // restarted settings can only have from disk.
    settings.Scaling().Change([](ScalingSettings& s) { s.on[2] = true; });
    EXPECT_EQ(Read(RecordPath()), before) << "nothing is written during the burst";
    EXPECT_FALSE(QFile::exists(FilePath()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return recordWrites.count() > 0 && fileWrites.count() > 0; }, 5000));
    // Waits two more full delays after the first write, so that a second write from a timer still
    // running would be counted.
    QTest::qWait(2 * CDeferredSave::DefaultDelayMs);
    EXPECT_EQ(recordWrites.count(), 1);
    EXPECT_EQ(fileWrites.count(), 1);
    // The signal's first argument tells whether the write succeeded; counting signals alone would
    // let a failed save pass.
    EXPECT_TRUE(recordWrites.first().value(0).toBool());

    // A second object reads the files while the first still lives, so the values come from disk
    // and not from the first one's memory.
    CSettings restarted;
    ASSERT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.Console().Get().left, 200);
    const ScalingSettings scaling = restarted.Scaling().Get();
    EXPECT_FALSE(scaling.on[0]);
    EXPECT_FALSE(scaling.on[1]);
    EXPECT_TRUE(scaling.on[2]);
}

// Each section's fields are where the record has them: a change to one field rewrites its bytes and no
// others.
TEST_F(SettingsTest, EachSectionChangesOnlyItsOwnFieldsBytes)
{
    // One edit and the range of bytes in the record it may touch, from offset up to but not
    // including offset + size.
    struct Case
    {
        const char* name;
        std::function<void(CSettings&)> edit;
        int offset;
        int size;
    };
    // Four equal bytes, so the value looks the same in either byte order.
    const int32_t v = 0x5A5A5A5A;
    // The offsets are those of the file, without padding: the one-byte health check flag at 368
    // puts all that follows off the four-byte grid, with the navigation format at 369, the PLC
    // port at 381 and the folder at 409 to 668. Neighbours are chosen on purpose in places:
    // display 9 ends at 47 and console left starts at 48. Each value must differ from what the
    // pattern holds there, or the edit is no change.
    const Case cases[] = {
        {"console left", [&](CSettings& s) { s.Console().Change([&](auto& c) { c.left = v; }); }, 48, 4},
        {"console size step", [](CSettings& s) { s.Console().Change([](auto& c) { c.sizeStep = 2; }); }, 56,
         4},
        {"console mode", [](CSettings& s) { s.Console().Change([](auto& c) { c.mode = 1; }); }, 4, 4},
        {"display 9 shown", [](CSettings& s) { s.Displays().Change([](auto& d) { d.shown[9] = 1; }); }, 44,
         4},
        {"HF contrast", [](CSettings& s) { s.Waterfall(0).Change([](auto& w) { w.contrast = 77; }); }, 84, 4},
        {"LF rectangle top", [&](CSettings& s) { s.Waterfall(1).Change([&](auto& w) { w.rect.top = v; }); },
         96, 4},
        {"SBP palette", [](CSettings& s) { s.Waterfall(2).Change([](auto& w) { w.palette = 6; }); }, 140, 4},
        {"bathy colour", [](CSettings& s) { s.Bathy().Change([](auto& b) { b.colour = 0x00336699; }); }, 156,
         4},
        {"imagery bottom", [&](CSettings& s) { s.Imagery().Change([&](auto& i) { i.rect.bottom = v; }); },
         188, 4},
        {"attitude pitch ticked", [](CSettings& s) { s.Attitude().Change([](auto& a) { a.show[1] = 1; }); },
         200, 4},
        {"attitude roll rate colour",
         [](CSettings& s) { s.Attitude().Change([](auto& a) { a.colour[2] = 0x123456; }); }, 228, 4},
        {"attitude chart 2 background",
         [](CSettings& s) { s.Attitude().Change([](auto& a) { a.background[1] = 0x654321; }); }, 264, 4},
        {"attitude chart 2 scale",
         [](CSettings& s) { s.Attitude().Change([](auto& a) { a.scale[1] = 90; }); }, 284, 4},
        {"attitude update rate", [](CSettings& s) { s.Attitude().Change([](auto& a) { a.updateRate = 3; }); },
         304, 4},
        {"depth cross lines",
         [](CSettings& s) { s.Depth().Change([](auto& d) { d.crossLines = 0x010203; }); }, 332, 4},
        {"heading left", [&](CSettings& s) { s.Heading().Change([&](auto& c) { c.left = v; }); }, 340, 4},
        {"navigation format", [](CSettings& s) { s.Navigation().Change([](auto& n) { n.format = 2; }); }, 369,
         4},
        {"text display top", [&](CSettings& s) { s.TextDisplay().Change([&](auto& c) { c.top = v; }); }, 360,
         4},
        {"auto health check",
         [](CSettings& s) { s.Monitoring().Change([](auto& m) { m.autoHealthCheck = 1; }); }, 368, 1},
        {"PLC port", [](CSettings& s) { s.Connection().Change([](auto& c) { c.plcPort = 6614; }); }, 381, 4},
        {"sync interval", [](CSettings& s) { s.Connection().Change([](auto& c) { c.syncInterval = 25; }); },
         397, 4},
        {"logging overlap",
         [](CSettings& s) { s.Logging().Change([](auto& l) { l.maxLoggingOverlap = 50; }); }, 405, 4},
        {"record folder",
         [](CSettings& s) { s.Logging().Change([](auto& l) { l.recordFolder = "D:\\Logs"; }); }, 409, 260},
        {"HF power", [](CSettings& s) { s.SidescanHf().Change([](auto& e) { e.powerIndex = 40; }); }, 673, 4},
        {"LF range", [](CSettings& s) { s.SidescanLf().Change([](auto& e) { e.stepIndex = 5; }); }, 677, 4},
        {"SBP ping period",
         [](CSettings& s) { s.SubBottom().Change([](auto& e) { e.pingPeriod = 250.0f; }); }, 685, 4},
        {"SBP gain", [](CSettings& s) { s.SubBottom().Change([](auto& e) { e.stepIndex = 11; }); }, 693, 4},
        {"QV ping", [](CSettings& s) { s.Transceiver().Change([](auto& t) { t.pingEnable = 0; }); }, 701, 4},
        {"QV pulse width",
         [](CSettings& s) { s.Transceiver().Change([](auto& t) { t.pulseWidth = 300e-6f; }); }, 737, 4},
        {"max depth", [](CSettings& s) { s.Filters().Change([](auto& f) { f.maxDepth = 42.5f; }); }, 721, 4},
    };
    const QByteArray original = Pattern();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts from the same bytes, so an edit of one case cannot hide or cause a
        // difference in the next.
        Write(RecordPath(), original);
        {
            // The settings are gone before the file is read back, so whatever they still write as
            // they go is compared too.
            CSettings settings;
            ASSERT_TRUE(settings.Load());
            c.edit(settings);
            EXPECT_TRUE(settings.RecordSaves().Pending());
            settings.Flush();
        }
        const QByteArray saved = Read(RecordPath());
        // Must stop the test when it fails: the loop below indexes both arrays by the saved size.
        ASSERT_EQ(saved.size(), original.size());
        int changed = 0;
        for (int i = 0; i < saved.size(); ++i)
            if (saved[i] != original[i])
            {
                ++changed;
                EXPECT_TRUE(i >= c.offset && i < c.offset + c.size) << "byte " << i;
            }
        // Asks for one changed byte and not for size of them, as a new byte may equal the old.
        // Console left at 48 to 51 replaces 83, 90, 97, 104 by four times 90, so only three bytes
        // change.
        EXPECT_GT(changed, 0);
    }
}

// Whatever the file holds (no terminator in the folder, NaN and infinite floats, flags of any value),
// every section read and stored back unchanged is no change, and the quit's save writes the same bytes.
TEST_F(SettingsTest, EverySectionStoredBackUnchangedLeavesTheFileByteExact)
{
    QByteArray original = Pattern();
    // Fills 409 to 668, the whole field, so a reader that looks for a terminator would run on into
    // the bytes after it.
    std::memset(original.data() + 409, 'A', 260); // the record folder without its terminator
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN is not equal even to itself, so a section that compared its floats with == would report
    // a change here although nothing was edited.
    std::memcpy(original.data() + 725, &nan, 4);
    std::memcpy(original.data() + 713, &inf, 4);
    Write(RecordPath(), original);

    CSettings settings;
    ASSERT_TRUE(settings.Load());
    // Stores a section's own values back and returns how often its listeners were told. Generic
    // because each section has its own type of values.
    const auto same = [](auto& section)
    {
        QSignalSpy spy(&section, &CSettingsSection::Changed);
        section.Set(section.Get());
        return spy.count();
    };
    // Every section goes through the same check, those of the settings file included. A new
    // section has to be added here to be covered.
    int told = same(settings.Console()) + same(settings.Displays()) + same(settings.Bathy()) +
               same(settings.Imagery()) + same(settings.Attitude()) + same(settings.Depth()) +
               same(settings.Heading()) + same(settings.Navigation()) + same(settings.TextDisplay()) +
               same(settings.Connection()) + same(settings.Logging()) + same(settings.Monitoring()) +
               same(settings.SidescanHf()) + same(settings.SidescanLf()) + same(settings.SubBottom()) +
               same(settings.Transceiver()) + same(settings.Filters()) + same(settings.Scaling()) +
               same(settings.Map());
    for (int i = 0; i < 3; ++i)
        told += same(settings.Waterfall(i));
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(settings.RecordSaves().Pending());
    // All 260 characters come through; none is given up for a terminator, which would change the
    // last byte on the way back.
    EXPECT_EQ(settings.Logging().Get().recordFolder, std::string(260, 'A'));

    settings.SaveAtQuit();
    EXPECT_EQ(Read(RecordPath()), original);
}

TEST_F(SettingsTest, SectionsKnowWhetherTheRecordFileCouldBeRead)
{
    // A missing record counts as loaded, with the defaults in use. Only a record that is there and
    // cannot be read makes Load and Loaded answer false.
    CSettings fresh;
    EXPECT_TRUE(fresh.Load());
    EXPECT_TRUE(fresh.Heading().Loaded());
    EXPECT_EQ(fresh.Connection().Get().plcAddress, 0x7F000001u) << "a first start has the defaults";

    // The result is not checked, since a first start need not have written a record.
    QFile::remove(RecordPath());
    // A folder cannot be opened as a file by any user, whereas taking away permissions would not
    // stop a test run as root.
    ASSERT_TRUE(QDir().mkpath(RecordPath())); // a folder where the file should be
    CSettings blocked;
    EXPECT_FALSE(blocked.Load());
    EXPECT_FALSE(blocked.Heading().Loaded());
    EXPECT_FALSE(blocked.Depth().Loaded());
}

// A change still waiting when the settings go is written; a save that fails keeps the change waiting.
TEST(DeferredSave, WritesWhatWaitsAndKeepsWhatFailed)
{
    // Declared outside the block, with works, because the deferred save calls back once more while
    // it is being destroyed. The callback's answer decides whether the change counts as saved.
    int saves = 0;
    bool works = false;
    {
        CDeferredSave deferred(
            [&]
            {
                ++saves;
                return works;
            },
            10);
        deferred.Flush();
        EXPECT_EQ(saves, 0) << "nothing waits, nothing is written";
        deferred.MarkChanged();
        // Two marks within one delay must end in one call.
        deferred.MarkChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return saves > 0; }, 2000));
        // Five times the delay of 10 ms: a failed save is not tried again by itself, it waits for
        // the next mark or flush.
        QTest::qWait(50);
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(deferred.Pending()) << "the failed save leaves the change waiting";
        works = true;
        // Starts the timer again; setting works alone would leave the change waiting.
        deferred.MarkChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 2; }, 2000));
        EXPECT_FALSE(deferred.Pending());
        // Marked and left at once, with no turn of the event loop, so only the destructor can make
        // the third save. The first failed and the second was the timer's.
        deferred.MarkChanged();
    }
    EXPECT_EQ(saves, 3) << "written as it went";
}

// The settings file beside the record is outside input.
class SettingsFileTest : public SettingsTest
{
protected:
    // Text that is no JSON object gives an empty object, so the comparisons after it fail instead
    // of stopping the program.
    static QJsonObject Json(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }
};

TEST_F(SettingsFileTest, AFirstStartHasTheDefaultsAndTheFirstChangeWritesAReadableFile)
{
    {
        CSettings settings;
        settings.Load();
        // Loads the settings file a second time for its outcome, which tells missing, read and not
        // a file apart.
        EXPECT_EQ(settings.File().Load(), CSettingsFile::Missing);
        EXPECT_EQ(settings.Scaling().Get(), ScalingSettings{});
        settings.SaveAtQuit();
        EXPECT_FALSE(QFile::exists(FilePath())) << "nothing changed: no file";
        // Not flushed on purpose: the end of the block has to write it.
        settings.Scaling().Change([](ScalingSettings& s) { s.on = {true, false, true}; });
    }
    const QJsonObject root = Json(Read(FilePath()));
    // Compares the whole object, so a member too many fails as well as a wrong value.
    EXPECT_EQ(root.value("scaling").toObject(), QJsonObject({{"hf", true}, {"lf", false}, {"sbp", true}}));

    CSettings restarted;
    restarted.Load();
    EXPECT_TRUE(restarted.File().FromFile());
    EXPECT_EQ(restarted.Scaling().Get().on, (std::array<bool, 3>{true, false, true}));
}

TEST_F(SettingsFileTest, ValuesOfTheWrongKindKeepTheirDefaultsAndUnknownMembersAreKept)
{
    // A number and a text are not taken for a flag, even 1 or "true"; only sbp has the right kind.
    // The member "later" belongs to no section and has to survive the save.
    Write(FilePath(), R"({"scaling": {"hf": 1, "lf": "true", "sbp": true}, "later": {"x": [1, 2]}})");
    CSettings settings;
    settings.Load();
    EXPECT_EQ(settings.File().Load(), CSettingsFile::Read);
    EXPECT_EQ(settings.Scaling().Get().on, (std::array<bool, 3>{false, false, true}));
    settings.Scaling().Change([](ScalingSettings& s) { s.on[1] = true; });
    settings.Flush();
    const QJsonObject root = Json(Read(FilePath()));
    EXPECT_EQ(root.value("later").toObject(), QJsonObject({{"x", QJsonArray{1, 2}}}));
    // The refused 1 is replaced by the value in use, false, when the section is written.
    EXPECT_EQ(root.value("scaling").toObject(), QJsonObject({{"hf", false}, {"lf", true}, {"sbp", true}}));

    // A section that is no object still counts as a file that was read. Loading again also takes
    // back the flags set before, as the comparison with the defaults shows.
    Write(FilePath(), R"({"scaling": 5})");
    EXPECT_EQ(settings.File().Load(), CSettingsFile::Read);
    EXPECT_EQ(settings.Scaling().Get(), ScalingSettings{});
}

// A damaged or oversized file never stops the start: it is set aside whole, under a name of its own,
// and the next save writes a fresh file.
TEST_F(SettingsFileTest, TheMapsSectionKeepsItsChartsAndTakesOnlySaneValues)
{
    {
        // Two halves: values set by the program come back unchanged after a restart, then a file
        // written by hand is taken value by value, each bad one replaced or left out by itself.
        CSettings settings;
        settings.Load();
        EXPECT_EQ(settings.Map().Get(), MapSettings{});
        settings.Map().Change(
            [](MapSettings& m)
            {
                m.shown = true;
                // A negative place is valid, as for a window left of the main screen; a negative
                // size, below, is not.
                m.left = -30, m.top = 40, m.width = 900, m.height = 700;
                m.charts = {"/charts/a.tif", "/charts/b.000"};
                m.showLf = false;
            });
    }
    CSettings restarted;
    restarted.Load();
    const MapSettings kept = restarted.Map().Get();
    EXPECT_TRUE(kept.shown);
    EXPECT_EQ(kept.left, -30);
    EXPECT_EQ(kept.width, 900);
    EXPECT_EQ(kept.charts, QStringList({"/charts/a.tif", "/charts/b.000"}));
    EXPECT_TRUE(kept.showHf);
    EXPECT_FALSE(kept.showLf);

    // Edited by hand: paths that are no text, empty, twice there or too long are left out, and no
    // more than MaxCharts are taken; places past any screen and negative sizes keep their defaults.
    QJsonArray charts{"/a.tif", 7, "", "/a.tif", QString(MapSettings::MaxPathChars + 1, 'x'), "/b.tif"};
    // With /a.tif and /b.tif this makes 102 usable paths, more than are taken, so the bound is
    // reached.
    for (int k = 0; k < 100; ++k)
        charts.append(QStringLiteral("/many/%1.tif").arg(k));
    const QJsonObject map{{"shown", "yes"}, {"left", 5000000}, {"width", -4}, {"charts", charts}};
    Write(FilePath(), QJsonDocument(QJsonObject{{"map", map}}).toJson());
    CSettings edited;
    edited.Load();
    const MapSettings m = edited.Map().Get();
    EXPECT_FALSE(m.shown);
    EXPECT_EQ(m.left, 0);
    EXPECT_EQ(m.width, 0);
    // Checked first, and fatal, because the comparison below needs three entries.
    ASSERT_EQ(m.charts.size(), MapSettings::MaxCharts);
    // The order of the file is kept and the refused entries leave no gaps: 7, the empty text, the
    // second /a.tif and the overlong path are gone, so the first of the many comes third.
    EXPECT_EQ(m.charts.mid(0, 3), QStringList({"/a.tif", "/b.tif", "/many/0.tif"}));
}

TEST_F(SettingsFileTest, DamagedOrHugeFilesAreSetAsideAndTheDefaultsTakeOver)
{
    // Well-formed JSON with hf set, so only its size can refuse it. If it were read after all, hf
    // would be true and the check for defaults would fail.
    QByteArray huge = R"({"scaling": {"hf": true}, "pad": ")";
    huge += QByteArray(int(CSettingsFile::MaxFileBytes), 'x');
    huge += "\"}";
    // The binary case gives its length, 5, because its first byte is zero and would otherwise end
    // it at once.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "scaling: hf"},
        {"cut short", R"({"scaling": {"hf": tr)"},
        {"an array", "[true, false, true]"},
        {"empty", ""},
        {"binary", QByteArray("\x00\xFF\x13{\"", 5)},
        {"larger than the bound", huge},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Write(FilePath(), c.bytes);
        CSettings settings;
        settings.Load();
        EXPECT_EQ(settings.Scaling().Get(), ScalingSettings{});
        EXPECT_FALSE(settings.File().FromFile());
        const QString aside = settings.File().SetAsidePath();
        ASSERT_FALSE(aside.isEmpty());
        EXPECT_TRUE(aside.startsWith(FilePath() + ".unreadable-")) << aside.toStdString();
        // The user's bytes must survive whole, the huge file's too, and the original name must be
        // free for the next save.
        EXPECT_EQ(Read(aside), c.bytes);
        EXPECT_FALSE(QFile::exists(FilePath()));
        settings.Scaling().Change([](ScalingSettings& s) { s.on[0] = true; });
        settings.Flush();
        EXPECT_TRUE(Json(Read(FilePath())).value("scaling").toObject().value("hf").toBool());
    }
}

// A folder or a pipe in the file's place is neither read (the start must not wait on a pipe) nor
// replaced; the sections keep their defaults for the run.
TEST_F(SettingsFileTest, AnythingButARegularFileIsLeftAlone)
{
    // Each case makes its object under the file's name and gives the type bits it must still have
    // after the refused save.
    const struct
    {
        const char* name;
        std::function<bool(const QByteArray&)> make;
        mode_t kind;
    } cases[] = {
        {"folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }, S_IFDIR},
        {"named pipe", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }, S_IFIFO},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        // mkdir, mkfifo and stat take the name as the system's bytes, not as a QString.
        const QByteArray path = QFile::encodeName(FilePath());
        ASSERT_TRUE(c.make(path));
        CSettings settings;
        // Opening a pipe for reading waits until somebody opens it for writing, and here nobody
        // does. On a thread of its own, a load that waits shows up as a timeout. The settings are
        // not touched here until get() has returned.
        auto loaded = std::async(std::launch::async, [&] { return settings.File().Load(); });
        ASSERT_EQ(loaded.wait_for(std::chrono::seconds(3)), std::future_status::ready) << "the load waited";
        EXPECT_EQ(loaded.get(), CSettingsFile::NotAFile);
        settings.Scaling().Change([](ScalingSettings& s) { s.on[2] = true; });
        EXPECT_FALSE(settings.File().Save());
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        // S_IFMT leaves only the type of file; the permission bits depend on the umask.
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
    }
}

TEST(StoredValue, ReadsOnlyValuesOfTheirKindWithinBounds)
{
    const QJsonObject o = QJsonDocument::fromJson(R"({"i": 7, "neg": -3, "half": 2.5, "big": 1e300,
        "text": "abc", "long": "abcdef", "t": true, "n": null})")
                              .object();
    // The fallback 99 lies outside the bounds of -5 to 10, so it can never be mistaken for a value
    // that was accepted. 2.5 is refused and not rounded, and null counts as missing.
    const struct
    {
        const char* key;
        int expected;
    } ints[] = {{"i", 7}, {"neg", -3}, {"half", 99}, {"big", 99}, {"text", 99}, {"n", 99}, {"missing", 99}};
    for (const auto& c : ints)
        EXPECT_EQ(storedvalue::Int(o, c.key, -5, 10, 99), c.expected) << c.key;
    EXPECT_EQ(storedvalue::Int(o, "i", 8, 10, 99), 99) << "below the bounds";
    EXPECT_EQ(storedvalue::Text(o, "text", 5, "-"), "abc");
    // Six characters against a bound of five; it is not cut down to "abcde".
    EXPECT_EQ(storedvalue::Text(o, "long", 5, "-"), "-") << "too long is refused whole";
    EXPECT_EQ(storedvalue::Text(o, "i", 5, "-"), "-");
    EXPECT_TRUE(storedvalue::Bool(o, "t", false));
    EXPECT_FALSE(storedvalue::Bool(o, "i", false));
}
} // namespace
