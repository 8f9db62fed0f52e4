/*
 * Pins down how CDryEndConfig keeps its ConfigRecord in a 741-byte file and which folder that file
 * goes into. The fixture points the program folder at an emptied test folder. Tests then write raw
 * bytes and call Load, or change Record() and call Save, and compare file and memory by byte
 * offset. A missing file gives defaults, a short one a zeroed record, and a folder, pipe or device
 * a failed load that leaves memory alone. The program folder and the writability check outlive a
 * test, so TearDown puts them back.
 */
#include "settings/DryEndConfig.h"

#include "platform/ProgramFolder.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each test gets a fresh program folder of its own and the real writability check back afterwards.
class DryEndConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = testenv::Folder() + info->test_suite_name() + "-" + info->name() + "/";
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        platform::SetProgramFolder(m_folder.toStdString());
    }
    void TearDown() override
    {
        CDryEndConfig::SetFolderWritableCheck({});
        platform::SetProgramFolder(testenv::Folder().toStdString());
    }

    QString FilePath() const { return m_folder + "DryEndConfig.cfg"; }
    QByteArray FileBytes() const
    {
        // A missing file and an empty one both come back as an empty array, so a test that must
        // tell them apart asks QFile::exists or the file size.
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray& bytes) const
    {
        QFile f(FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A valid file image whose every byte is distinct from the defaults.
    static QByteArray Pattern(int size)
    {
        QByteArray b(size, '\0');
        // Factor 7 is odd, so the sequence goes through all 256 byte values before it repeats, and
        // a shifted field shows. It starts 03 0A 11 18, which is not the leading word that Save
        // writes.
        for (int i = 0; i < size; ++i)
            b[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        return b;
    }
    static uint32_t U32At(const QByteArray& b, int off)
    {
        // memcpy reads from any offset, such as the odd 381, where a pointer cast would need
        // alignment. The value is in the machine's byte order, and the caller keeps off + 4 within
        // b.
        uint32_t v = 0;
        std::memcpy(&v, b.constData() + off, 4);
        return v;
    }

    QString m_folder;
};

TEST_F(DryEndConfigTest, FreshFileHoldsLeadingWordAndDefaults)
{
    CDryEndConfig config;
    ASSERT_FALSE(QFile::exists(FilePath()));
    // Load creates the file when there is none, fills it with the defaults and closes it again
    // before it returns.
    EXPECT_TRUE(config.Load());
    EXPECT_FALSE(config.IsOpen());

    const QByteArray b = FileBytes();
    ASSERT_EQ(b.size(), 741);
    EXPECT_EQ(b.left(4), QByteArray::fromHex("80B34300"));
    EXPECT_EQ(b.mid(377, 4), QByteArray::fromHex("0100007F"));
    EXPECT_EQ(b.mid(409, 16), QByteArray("C:\\DatastoreMarl"));
    // The folder field spans 260 bytes, from 409 to 668. The path takes 16 of them, so 425 up to
    // 669 must be zero.
    EXPECT_EQ(b.mid(425, 669 - 425), QByteArray(669 - 425, '\0'));
    EXPECT_EQ(U32At(b, 48), 100u); // console at (100, 100)
    EXPECT_EQ(U32At(b, 52), 100u);
    EXPECT_EQ(U32At(b, 381), 6510u);

    // Fields with a default, by file offset; every other byte of a fresh file is zero.
    struct Expected
    {
        int offset;
        uint32_t value;
    };
    const auto f32 = [](float f) { return std::bit_cast<uint32_t>(f); };
    const Expected defaults[] = {
        {48, 100},       {52, 100},         {156, 0xFF0000}, {220, 0x0000FF}, {224, 0x00FF00},
        {228, 0xFF0000}, {232, 0},          {236, 0x0000FF}, {240, 0x00FF00}, {244, 0xFF0000},
        {248, 0x373737}, {252, 0x00E2E7},   {256, 0xFFFFFF}, {260, 0xFFFFFF}, {264, 0x373737},
        {268, 0x00E2E7}, {272, 0xFFFFFF},   {276, 0xFFFFFF}, {280, 15},       {284, 15},
        {296, 400},      {300, 300},        {308, 200},      {312, 200},      {316, 0xC81919},
        {320, 0x0000FF}, {324, 0xFFFFFF},   {328, 0xFFFFFF}, {332, 0xBEBEBE}, {336, 0x82C814},
        {373, 10},       {377, 0x7F000001}, {381, 6510},     {397, 10},       {401, 200},
        {405, 100},      {725, f32(100.f)}, {733, f32(1.f)},
    };
    // Starting from zeros makes a default missing from the table, or a stray byte between fields,
    // fail the comparison.
    QByteArray expected(741, '\0');
    std::memcpy(expected.data(), "\x80\xB3\x43\x00", 4);
    for (const auto& e : defaults)
        std::memcpy(expected.data() + e.offset, &e.value, 4);
    std::memcpy(expected.data() + 409, "C:\\DatastoreMarl", 16);
    for (int i = 0; i < 741; ++i)
        ASSERT_EQ(static_cast<unsigned char>(b[i]), static_cast<unsigned char>(expected[i]))
            << "offset " << i;

    // And the record in memory holds what the file holds.
    EXPECT_EQ(testenv::Copy(config.Record().consoleLeft), 100);
    // plcAddress sits at the odd offset 377 and EXPECT_EQ binds its arguments by reference, so the
    // macro gets Copy's result instead of the field.
    EXPECT_EQ(testenv::Copy(config.Record().plcAddress), 0x7F000001u);
    EXPECT_EQ(RecordFolderText(config.Record()), "C:\\DatastoreMarl");
    EXPECT_FLOAT_EQ(testenv::Copy(config.Record().qvRange), 100.f);
}

// SetDefaults works on the record in place and does not clear it first. Non-zero marks show which
// fields it writes: displayShown[8] goes from 1 to 0, while its neighbour [9] and the other fields
// checked here keep their values.
TEST_F(DryEndConfigTest, DefaultsLeaveDashFieldsAlone)
{
    CDryEndConfig config;
    ConfigRecord& r = config.Record();
    r.displayShown[8] = 1;
    r.displayShown[9] = 1;
    r.hfRect = {1, 2, 3, 4};
    r.bathyRect = {5, 6, 7, 8};
    r.navFormat = 3;
    r.qvPingEnable = 1;
    r.reserved697 = 9;
    r.reserved705 = 11;
    config.SetDefaults();
    EXPECT_EQ(testenv::Copy(r.displayShown[8]), 0u);
    EXPECT_EQ(testenv::Copy(r.displayShown[9]), 1u);
    EXPECT_EQ(testenv::Copy(r.hfRect.right), 3);
    EXPECT_EQ(testenv::Copy(r.bathyRect.bottom), 8);
    EXPECT_EQ(testenv::Copy(r.navFormat), 3u);
    EXPECT_EQ(testenv::Copy(r.qvPingEnable), 1u);
    EXPECT_EQ(testenv::Copy(r.reserved697), 9u);
    EXPECT_EQ(testenv::Copy(r.reserved705), 11u);
}

TEST_F(DryEndConfigTest, SaveWritesWholeRecordAndLoadReadsItBack)
{
    CDryEndConfig config;
    ASSERT_TRUE(config.Load());
    config.Record().hfPalette = 6;
    config.Record().autoHealthCheck = 1;
    config.Record().navFormat = 0xA1B2C3D4; // at an odd offset
    config.Record().filterMaxDepth = 42.5f;
    config.Save();
    EXPECT_FALSE(config.IsOpen());

    // Fixed offsets check the layout itself, which a save and load through the same struct could
    // not: a field moved in ConfigRecord would still read back correctly but no longer match files
    // already on disk.
    const QByteArray b = FileBytes();
    ASSERT_EQ(b.size(), 741);
    EXPECT_EQ(U32At(b, 76), 6u);
    EXPECT_EQ(static_cast<unsigned char>(b[368]), 1);
    EXPECT_EQ(U32At(b, 369), 0xA1B2C3D4u);
    EXPECT_EQ(U32At(b, 721), std::bit_cast<uint32_t>(42.5f));

    // A second object starts without these values, so equal bytes must have come through the file.
    CDryEndConfig other;
    ASSERT_TRUE(other.Load());
    EXPECT_EQ(std::memcmp(&other.Record(), &config.Record(), 741), 0);
}

TEST_F(DryEndConfigTest, LoadReplacesUnsavedChangesAndSaveStoresEveryOwnersChanges)
{
    CDryEndConfig config;
    ASSERT_TRUE(config.Load());
    config.Record().headingLeft = 333; // set in memory only, as the heading display does
    ASSERT_TRUE(config.Load());
    EXPECT_EQ(testenv::Copy(config.Record().headingLeft), 0);

    config.Record().headingLeft = 333;
    config.Record().lfContrast = 70; // another owner saves
    // Save does not track who changed what. It writes the full record, so the heading value set
    // earlier in memory goes to disk together with the contrast.
    config.Save();
    CDryEndConfig restarted;
    ASSERT_TRUE(restarted.Load());
    EXPECT_EQ(testenv::Copy(restarted.Record().headingLeft), 333);
    EXPECT_EQ(testenv::Copy(restarted.Record().lfContrast), 70u);
}

TEST_F(DryEndConfigTest, WriteAlwaysStoresTheLeadingWord)
{
    QByteArray other = Pattern(741);
    WriteFile(other);
    CDryEndConfig config;
    ASSERT_TRUE(config.Load());
    config.Save();
    const QByteArray b = FileBytes();
    EXPECT_EQ(b.left(4), QByteArray::fromHex("80B34300"));
    EXPECT_EQ(b.mid(4), other.mid(4));
}

TEST_F(DryEndConfigTest, QvGainSurvivesLoadsButNotARestart)
{
    CDryEndConfig config;
    ASSERT_TRUE(config.Load());
    // qvGain is not part of the 741 bytes in the file, so Save does not store it and Load has
    // nothing to replace it with.
    config.Record().qvGain = 12.5f;
    config.Save();
    ASSERT_TRUE(config.Load());
    EXPECT_FLOAT_EQ(testenv::Copy(config.Record().qvGain), 12.5f);
    WriteFile(Pattern(800)); // a long file carries bytes where qvGain would be
    ASSERT_TRUE(config.Load());
    EXPECT_FLOAT_EQ(testenv::Copy(config.Record().qvGain), 12.5f);
    EXPECT_EQ(FileBytes().size(), 800); // a load never writes

    CDryEndConfig restarted;
    ASSERT_TRUE(restarted.Load());
    EXPECT_EQ(testenv::Copy(restarted.Record().qvGain), 0.f);
}

// Files as found on disk: what a load yields and what the file holds afterwards.
TEST_F(DryEndConfigTest, BadFilesLoadAsTheRulesSayAndNeverCrash)
{
    // Bytes 409 to 668 become 'A', so the field holds 260 characters and no NUL, and a plain C
    // string read would run on into the next field.
    QByteArray noTerminator = Pattern(741);
    std::memset(noTerminator.data() + 409, 'A', 260);
    QByteArray otherWord = Pattern(741);
    std::memcpy(otherWord.data(), "\xDE\xAD\xBE\xEF", 4);
    QByteArray random(741 + 37, '\0');
    QRandomGenerator rng(1234);
    for (auto& c : random)
        c = static_cast<char>(rng.bounded(256));

    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool loadsContent; // record takes the file's first 741 bytes; otherwise it is cleared to zeros
    };
    // The line is drawn at 741 bytes: 740 are not used in part but give a zeroed record, while
    // from 741 up the content is taken and the excess ignored. The leading word decides nothing:
    // the right one alone is cleared, a wrong one with full length loads.
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"short by one", Pattern(740), false},
        {"four bytes", QByteArray::fromHex("80B34300"), false},
        {"other leading word", otherWord, true},
        {"long", Pattern(2000), true},
        {"random bytes", random, true},
        {"record folder without terminator", noTerminator, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        CDryEndConfig config;
        SetRecordFolder(config.Record(), "stale");
        config.Record().qvGain = 3.f;
        // Even an empty file counts as a successful load. Defaults are for a missing file, not for
        // a short one.
        EXPECT_TRUE(config.Load());
        EXPECT_FALSE(config.IsOpen());
        EXPECT_EQ(FileBytes(), c.bytes); // a load leaves the file as it is
        if (c.loadsContent)
        {
            EXPECT_EQ(std::memcmp(&config.Record().consoleMode, c.bytes.constData() + 4, 737), 0);
            EXPECT_EQ(testenv::Copy(config.Record().qvGain), 3.f);
        }
        else
        {
            // sizeof takes in qvGain as well, so the 3 set above must be gone too, unlike after a
            // full-length load.
            const ConfigRecord zero{};
            EXPECT_EQ(std::memcmp(&config.Record(), &zero, sizeof zero), 0);
        }
        const std::string folder = RecordFolderText(config.Record());
        EXPECT_LE(folder.size(), 260u);
        if (c.bytes.size() >= 741)
        {
            EXPECT_EQ(folder,
                      std::string(c.bytes.constData() + 409, ::strnlen(c.bytes.constData() + 409, 260)));
        }

        config.Save(); // the next save writes exactly 741 bytes
        const QByteArray saved = FileBytes();
        ASSERT_EQ(saved.size(), 741);
        EXPECT_EQ(saved.left(4), QByteArray::fromHex("80B34300"));
        if (c.loadsContent)
        {
            EXPECT_EQ(saved.mid(4), c.bytes.mid(4, 737));
        }
    }
}

TEST_F(DryEndConfigTest, RecordFolderHelpersStayInsideTheField)
{
    ConfigRecord r{};
    std::memset(r.recordFolder, 'x', sizeof r.recordFolder);
    r.hfRangeIndex = 0x41414141; // text-like bytes right after the field must not leak in
    EXPECT_EQ(RecordFolderText(r), std::string(260, 'x'));

    // Reading and writing treat the 260 bytes differently: a full field without NUL reads as 260
    // characters, but SetRecordFolder cuts 400 characters to 259 and ends them with a NUL.
    SetRecordFolder(r, std::string(400, 'y'));
    EXPECT_EQ(RecordFolderText(r), std::string(259, 'y'));
    EXPECT_EQ(testenv::Copy(r.recordFolder[259]), '\0');
    EXPECT_EQ(testenv::Copy(r.hfRangeIndex), 0x41414141u);

    SetRecordFolder(r, "D:\\Logs");
    EXPECT_EQ(RecordFolderText(r), "D:\\Logs");
    // The shorter path follows a longer one, so a 'y' left from index 7 on would show that the
    // rest was not cleared.
    for (size_t i = 7; i < sizeof r.recordFolder; ++i)
        ASSERT_EQ(testenv::Copy(r.recordFolder[i]), '\0') << i;
}

TEST_F(DryEndConfigTest, OpenModesAndOperationsWithoutAFile)
{
    CDryEndConfig config;
    EXPECT_FALSE(config.Open(2));
    EXPECT_FALSE(config.Open(-1));
    EXPECT_FALSE(config.IsOpen());
    EXPECT_FALSE(QFile::exists(FilePath()));

    // A failed Read is not neutral: it zeroes the record, here turning 5 into 0. Load on a folder
    // or pipe, tested below, keeps the record instead.
    config.Record().consoleLeft = 5;
    EXPECT_FALSE(config.Write());
    EXPECT_FALSE(config.Read()); // no file: the record is cleared
    EXPECT_EQ(testenv::Copy(config.Record().consoleLeft), 0);
    EXPECT_TRUE(config.Close());

    // Mode 0 creates an empty file; reading it back finds nothing.
    ASSERT_TRUE(config.Open(0));
    EXPECT_TRUE(config.IsOpen());
    EXPECT_TRUE(config.Close());
    EXPECT_EQ(QFileInfo(FilePath()).size(), 0);
    // Writing on a handle opened for reading fails.
    ASSERT_TRUE(config.Open(1));
    EXPECT_FALSE(config.Write());
    EXPECT_FALSE(config.Read());
    config.Close();
    EXPECT_EQ(CDryEndConfig::RecordSize(), 741);
}

// Runs a load or save of the store, bounded: an open that waits on a pipe is released from the other
// end, so a failing case reports instead of hanging the run.
bool Bounded(const QString& path, const std::function<void()>& step)
{
    // A write into a pipe whose reader came and went must fail, not end the test run.
    std::signal(SIGPIPE, SIG_IGN);
    // launch::async gives the step its own thread. The destructor of such a future waits for that
    // thread, so the function cannot simply return on a timeout and has to get the step to finish
    // first.
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
        return true;
    const QByteArray p = path.toLocal8Bit();
    // Opening a pipe blocks until the other end is opened. Each round therefore tries both ends
    // without blocking: the read end frees a waiting writer, the write end a waiting reader, and
    // the close gives that reader its end of file. Opening for writing fails while no reader is
    // there, hence the fd test. The rounds repeat because a step may open the path more than once.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        for (int flags : {O_RDONLY | O_NONBLOCK, O_WRONLY | O_NONBLOCK})
            if (const int fd = ::open(p.constData(), flags); fd >= 0)
                ::close(fd);
    return false;
}

// Only a regular file is ever read or written: a folder, a pipe or a device in the file's place fails the
// load and the save at once, stays as it was, and the record keeps what memory holds.
TEST_F(DryEndConfigTest, AnythingButARegularFileIsNeitherReadNorWritten)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QByteArray& path)> make;
        mode_t kind;
    };
    const Case cases[] = {
        {"folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }, S_IFDIR},
        {"named pipe", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }, S_IFIFO},
        {"link to /dev/zero", [](const QByteArray& p) { return ::symlink("/dev/zero", p.constData()) == 0; },
         S_IFCHR},
        {"link to /dev/null", [](const QByteArray& p) { return ::symlink("/dev/null", p.constData()) == 0; },
         S_IFCHR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Called again by hand so that each case starts in an empty folder, without the pipe or
        // link of the case before.
        SetUp();
        const QByteArray path = FilePath().toLocal8Bit();
        ASSERT_TRUE(c.make(path));
        CDryEndConfig config;
        config.Record().consoleLeft = 77;
        bool loaded = true;
        EXPECT_TRUE(Bounded(FilePath(), [&] { loaded = config.Load(); })) << "the load waited on it";
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(config.IsOpen());
        EXPECT_EQ(testenv::Copy(config.Record().consoleLeft),
                  77); // an owner then works with what memory holds
        EXPECT_TRUE(Bounded(FilePath(), [&] { config.Save(); })) << "the save waited on it";
        EXPECT_FALSE(config.IsOpen());
        struct stat st
        {
        };
        ASSERT_EQ(::stat(path.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind) << "the thing in the file's place was replaced";
    }
}

TEST_F(DryEndConfigTest, UnwritableProgramFolderFallsBackToUserConfigFolder)
{
    const QString configHome = m_folder + "xdg";
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    // The check below answers no and keeps the folder it was asked about. It refers to this local,
    // so it is taken out again before the test ends.
    std::string checked;
    CDryEndConfig::SetFolderWritableCheck(
        [&](const std::string& folder)
        {
            checked = folder;
            return false;
        });

    EXPECT_EQ(CDryEndConfig::FilePath(), (configHome + "/marl-tav/DryEndConfig.cfg").toStdString());
    EXPECT_EQ(checked, m_folder.toStdString());
    CDryEndConfig config;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(QFileInfo(configHome + "/marl-tav/DryEndConfig.cfg").size(), 741);
    EXPECT_FALSE(QFile::exists(FilePath()));

    // FilePath decides anew on each call, so the answer changes back as soon as the real check is
    // in place.
    CDryEndConfig::SetFolderWritableCheck({});
    EXPECT_EQ(CDryEndConfig::FilePath(), FilePath().toStdString());
    qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST_F(DryEndConfigTest, AReadOnlyOrInstalledProgramFolderKeepsTheSettingsInTheUserConfigFolder)
{
    const QString configHome = m_folder + "xdg";
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    const std::string user = (configHome + "/marl-tav/DryEndConfig.cfg").toStdString();

    // A folder that grants writing to nobody, which root too takes as read-only.
    const QString program = m_folder + "bin/";
    ASSERT_TRUE(QDir().mkpath(program));
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(program, readOnly));
    platform::SetProgramFolder(program.toStdString());
    EXPECT_EQ(CDryEndConfig::FilePath(), user);
    CDryEndConfig config;
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(QFileInfo(QString::fromStdString(user)).size(), 741);
    EXPECT_FALSE(QFile::exists(program + "DryEndConfig.cfg"));
    ASSERT_TRUE(QFile::setPermissions(program, readOnly | QFileDevice::WriteOwner));
    EXPECT_EQ(CDryEndConfig::FilePath(), program.toStdString() + "DryEndConfig.cfg");

    // Where the package puts the programs, even for one who may write there.
    CDryEndConfig::SetFolderWritableCheck([](const std::string&) { return true; });
    // InstalledFolder is passed over for its place alone: the check above answers yes and the user
    // folder is chosen all the same.
    platform::SetProgramFolder(CDryEndConfig::InstalledFolder());
    EXPECT_EQ(CDryEndConfig::FilePath(), user);
    qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST_F(DryEndConfigTest, RealWritabilityCheckRejectsAFolderThatRefusesFiles)
{
    // Root passes every permission check, but /proc/self/ refuses new files even to root.
    platform::SetProgramFolder("/proc/self/");
    const std::string path = CDryEndConfig::FilePath();
    // rfind with position 0 can match at the start alone, so a result of 0 would mean the path
    // still lies under /proc/.
    EXPECT_NE(path.rfind("/proc/", 0), 0u) << path;
    EXPECT_TRUE(path.ends_with("/marl-tav/DryEndConfig.cfg")) << path;
}
} // namespace
