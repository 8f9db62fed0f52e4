// Where the PLC writes its log files, and how it cuts them.
#include "netutils/QvCommand.h"
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStatus.h"
#include "plcsim/Logger.h"
#include "plcsim/RecordPaths.h"
#include "plcsim/Simulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace plcsim;

namespace
{
// Gives each test an empty root folder for the PLC's files, plus the path of a neighbour,
// Outside(), that serves as the target of planted links. Both are removed afterwards; Outside()
// needs its own removal since it does not lie below the root.
class Storage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(::testing::TempDir()) /
               ("plc-root-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // Resolves links in the temporary path itself, so that the paths the tests build from root
        // can be compared directly. It has to follow the creation, because canonical fails on a
        // path that does not exist.
        root = fs::canonical(root);
    }
    void TearDown() override
    {
        // remove_all deletes a symbolic link itself and not what it points to, so links planted
        // below the root do no harm here. A path that was never created is no error.
        fs::remove_all(root);
        fs::remove_all(Outside());
    }
    // A folder beside the root that nothing may ever write into.
    fs::path Outside() const { return root.parent_path() / (root.filename().string() + "-outside"); }
    fs::path root;
};

// Sorted, because a directory iterator gives no fixed order. A folder that cannot be opened yields
// an empty list through the error code instead of an exception.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// n becomes the record's sequence number, which the tests read back at byte 16 to tell which
// record ended up in which file.
std::vector<unsigned char> Record(uint32_t n)
{
    QvNavigation nav;
    std::vector<unsigned char> r = QvBuildNavigation(11004, {}, nav, n);
    return r;
}

// Also expects each opened file to end cleanly, so the callers check this without asking. A file
// that cannot be opened gives an empty list and no failure here, which is why callers check the
// number of records.
std::vector<std::vector<unsigned char>> ReadAll(const fs::path& file)
{
    CQvFile f;
    std::vector<std::vector<unsigned char>> out;
    if (!f.Open(file.c_str(), QV_FILE_READ))
        return out;
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    const unsigned long max = QV_MAX_RECORD;
    // The buffer is reused by each Read, so the valid size bytes are copied out before the next
    // pass.
    while (f.Read(buffer.data(), size, max, false, nullptr))
        out.emplace_back(buffer.begin(), buffer.begin() + size);
    EXPECT_EQ(f.StopReason(), CQvFile::Stop::End) << file;
    return out;
}
} // namespace

// The drive letter and leading separators are dropped, both kinds of slash separate parts, and
// empty or "." parts vanish: "runs/./a//b" becomes runs/a/b.
TEST_F(Storage, ConsoleFoldersMapBelowTheRoot)
{
    const struct
    {
        const char* text;
        const char* below; // relative to the root
    } cases[] = {
        {"C:\\DatastoreMarl", "DatastoreMarl"},
        {"\\Data\\Run7\\", "Data/Run7"},
        {"d:/survey/day2", "survey/day2"},
        {"/tmp/elsewhere", "tmp/elsewhere"},
        {"runs/./a//b", "runs/a/b"},
        {"C:\\", ""},
    };
    for (const auto& c : cases)
    {
        const auto mapped = MapRecordFolder(root, c.text);
        ASSERT_TRUE(mapped) << c.text;
        // An empty entry must mean the root itself; root / "" would add a trailing separator and
        // no longer compare equal.
        EXPECT_EQ(*mapped, *c.below ? root / c.below : root) << c.text;
    }
}

TEST_F(Storage, HostileFoldersAreRefused)
{
    fs::create_directories(root / "inside");
    // The link leads to the top of the file system, so "inside/escape/etc" looks like a path below
    // the root while it really names /etc.
    fs::create_symlink("/", root / "inside" / "escape");
    // A ".." part is refused wherever it would lead: "runs/.." would end at the root itself and is
    // still turned down. The other entries cover names made of dots and blanks, a colon after the
    // drive, a control character, a link out of the root and an empty text.
    const char* hostile[] = {
        "..",  "../..", "C:\\DatastoreMarl\\..\\..\\etc", "a/../../b",   "\\..\\",        "runs/..",
        "...", ".. ",   "C:\\DatastoreMarl\\x:stream",    "bad\x01name", "inside/escape", "inside/escape/etc",
        "",
    };
    for (const char* text : hostile)
        EXPECT_FALSE(MapRecordFolder(root, text)) << "accepted: " << text;
    // A refused folder must leave the logger's current one in force and create nothing on disk.
    CSqvLogger logger(root);
    const fs::path before = logger.Folder();
    EXPECT_FALSE(logger.SetFolder("../outside"));
    EXPECT_EQ(logger.Folder(), before);
    EXPECT_FALSE(fs::exists(root.parent_path() / "outside"));
}

TEST_F(Storage, PathsAreReportedTheWayTheConsoleSplitsThem)
{
    // The reverse of the mapping: the root is shown as drive C: and separators become backslashes.
    EXPECT_EQ(PlcPathText(root, root / "DatastoreMarl" / "marl_1.sqv"), "C:\\DatastoreMarl\\marl_1.sqv");
    EXPECT_EQ(PlcPathText(root, root), "C:\\");
    // Either kind of separator makes a file name invalid. The extension is added only where it is
    // missing, so "survey7" and "survey7.sqv" name the same file.
    EXPECT_FALSE(SafeFileName("../x"));
    EXPECT_FALSE(SafeFileName("a\\b"));
    EXPECT_EQ(SafeFileName("survey7").value_or(""), "survey7.sqv");
    EXPECT_EQ(SafeFileName("survey7.sqv").value_or(""), "survey7.sqv");
}

// Writes numbered records across two cuts, then joins the files again without the repeated
// records; the result must be 0 to total - 1 with no gap and no duplicate.
TEST_F(Storage, LoggerCutsFilesAtTheSizeLimitAndCarriesTheOverlap)
{
    CSqvLogger logger(root);
    ASSERT_TRUE(logger.SetFolder("C:\\Runs\\Day1"));
    logger.Setup(1, 3); // 1 MB, 3 records of overlap
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    const size_t recordSize = Record(0).size();
    // Records worth 2.5 MB fill two files of 1 MB and part of a third; the three records repeated
    // at each cut add too little to need a fourth.
    const uint32_t total = static_cast<uint32_t>(2.5 * 1024 * 1024 / recordSize);
    for (uint32_t i = 0; i < total; ++i)
        logger.Write(Record(i), 1'800'000'000.0 + i * 0.1);
    // rfind with position 0 can match only at the start, so this tests the prefix. The rest of the
    // name depends on the time.
    EXPECT_EQ(logger.FileText().rfind("C:\\Runs\\Day1\\marl_", 0), 0u) << logger.FileText();
    logger.Stop();
    EXPECT_FALSE(logger.Logging());

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root / "Runs" / "Day1"))
        files.push_back(e.path());
    // The overlap check needs the files in the order they were written, and sorting by name gives
    // that order.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 3u);
    std::vector<uint32_t> sequence;
    for (const fs::path& f : files)
    {
        EXPECT_LE(fs::file_size(f), 1024u * 1024u) << f;
        const auto records = ReadAll(f);
        ASSERT_FALSE(records.empty());
        if (!sequence.empty())
        {
            // Each new file starts with the last three records of the one before.
            const uint32_t first = QvGetU32(&records.front()[16]);
            // With three records carried over, a file after one that ended at 99 starts at 97,
            // which is 99 - 2.
            EXPECT_EQ(first, sequence.back() - 2) << f;
            // Drops the repeated three from the tail, since the new file is about to add them
            // again.
            sequence.resize(sequence.size() - 3);
        }
        for (const auto& r : records)
            sequence.push_back(QvGetU32(&r[16]));
    }
    // Asserted before the loop, which indexes sequence up to total.
    ASSERT_EQ(sequence.size(), total);
    for (uint32_t i = 0; i < total; ++i)
        ASSERT_EQ(sequence[i], i);
}

TEST_F(Storage, SwitchFileNameStartsTheNamedFile)
{
    CSqvLogger logger(root);
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    logger.Write(Record(1), 1'800'000'000.0);
    // The refusal must not disturb the running log, as the valid switch on the next line has to
    // succeed.
    EXPECT_FALSE(logger.SwitchFile("../../evil", 1'800'000'001.0));
    ASSERT_TRUE(logger.SwitchFile("line_07", 1'800'000'001.0));
    logger.Write(Record(2), 1'800'000'001.0);
    logger.Stop();
    const auto records = ReadAll(root / "DatastoreMarl" / "line_07.sqv");
    // Record 1 went to the file that was open before the switch, so the named file holds record 2
    // alone.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(QvGetU32(&records[0][16]), 2u);
}

TEST_F(Storage, ALoggerStartedAgainInTheSameSecondKeepsTheEarlierLog)
{
    {
        // This logger is destroyed without a call to Stop, and its file must still read cleanly to
        // the end, as ReadAll expects.
        CSqvLogger first(root);
        ASSERT_TRUE(first.Start(1'800'000'000.0));
        first.Write(Record(1), 1'800'000'000.0);
    }
    CSqvLogger again(root);
    // 0.2 s later is still the same second, so the time alone cannot give the second file a
    // different name.
    ASSERT_TRUE(again.Start(1'800'000'000.2));
    again.Write(Record(2), 1'800'000'000.2);
    again.Stop();

    std::vector<uint32_t> logged;
    for (const auto& e : fs::directory_iterator(root / "DatastoreMarl"))
        for (const auto& r : ReadAll(e.path()))
            logged.push_back(QvGetU32(&r[16]));
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<uint32_t>{1, 2}));
}

// A requested name that exists gets a number, starting at _2, and the existing file is left alone.
// This holds for a name set before Start as well as for one switched to while logging.
TEST_F(Storage, ANameUsedBeforeGetsANewUnusedNameAndTheEarlierFileStays)
{
    fs::create_directories(root / "DatastoreMarl");
    // The content is no valid recording; that the name exists is enough to make it taken.
    std::ofstream(root / "DatastoreMarl" / "survey.sqv") << "an earlier recording";
    CSqvLogger logger(root);
    ASSERT_TRUE(logger.SwitchFile("survey", 1'800'000'000.0));
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    EXPECT_EQ(logger.FileText(), "C:\\DatastoreMarl\\survey_2.sqv");
    logger.Write(Record(1), 1'800'000'000.0);
    ASSERT_TRUE(logger.SwitchFile("line_07", 1'800'000'001.0));
    logger.Write(Record(2), 1'800'000'001.0);
    // With or without the extension it is the same name, so this request gets _2 and the next one
    // _3.
    ASSERT_TRUE(logger.SwitchFile("line_07.sqv", 1'800'000'002.0));
    EXPECT_EQ(logger.FileText(), "C:\\DatastoreMarl\\line_07_2.sqv");
    logger.Write(Record(3), 1'800'000'002.0);
    ASSERT_TRUE(logger.SwitchFile("line_07", 1'800'000'003.0));
    EXPECT_EQ(logger.FileText(), "C:\\DatastoreMarl\\line_07_3.sqv");
    logger.Stop();

    const fs::path dir = root / "DatastoreMarl";
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"line_07.sqv", "line_07_2.sqv", "line_07_3.sqv",
                                                    "survey.sqv", "survey_2.sqv"}));
    std::ifstream earlier(dir / "survey.sqv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an earlier recording");
    // survey.sqv is left out because it is plain text. The first element spells out std::pair so
    // that the type of the list can be deduced. One record per file shows that nothing was carried
    // over on a switch.
    for (const auto& [file, sequence] :
         {std::pair{"survey_2.sqv", 1u}, {"line_07.sqv", 2u}, {"line_07_2.sqv", 3u}})
    {
        const auto records = ReadAll(dir / file);
        ASSERT_EQ(records.size(), 1u) << file;
        EXPECT_EQ(QvGetU32(&records[0][16]), sequence) << file;
    }
}

// Tries three moments at which a link could lead the logger out of its root: the folder replaced
// before Start, the file names already taken by links, and the folder replaced while logging. The
// untouched folder outside is checked once, after all three.
TEST_F(Storage, NoLinkBelowTheRootIsFollowedWhenAFileIsOpened)
{
    fs::create_directories(Outside());
    std::ofstream(Outside() / "victim.sqv") << "not the PLC's";
    {
        // A folder swapped for a link after SetPath checked it.
        CSqvLogger logger(root);
        ASSERT_TRUE(logger.SetFolder("C:\\Run"));
        fs::remove_all(root / "Run");
        fs::create_directory_symlink(Outside(), root / "Run");
        EXPECT_FALSE(logger.Start(1'800'000'000.0));
        EXPECT_FALSE(logger.Logging());
        // A link higher up the folder counts as well.
        ASSERT_TRUE(logger.SetFolder("C:\\Deep\\Er"));
        fs::remove_all(root / "Deep");
        fs::create_directory_symlink(Outside(), root / "Deep");
        EXPECT_FALSE(logger.Start(1'800'000'000.0));
    }
    {
        // Links planted at the names the logger would take: a named file and the first automatic one.
        CSqvLogger logger(root);
        // SetFolder has to create the folder, because the links are planted in it straight
        // afterwards.
        ASSERT_TRUE(logger.SetFolder("C:\\Planted"));
        // This link has an existing target and the next one does not. The second matters because
        // an existence test that follows links would call that name free, and creating it would
        // then make fresh.sqv outside the root.
        fs::create_symlink(Outside() / "victim.sqv", root / "Planted" / "line7.sqv");
        // 1'800'000'000 seconds after 1970 is 2027-01-15 08:00:00 UTC, which gives the date and
        // time in the automatic name.
        fs::create_symlink(Outside() / "fresh.sqv", root / "Planted" / "marl_20270115_080000_1.sqv");
        ASSERT_TRUE(logger.SwitchFile("line7", 1'800'000'000.0));
        ASSERT_TRUE(logger.Start(1'800'000'000.0));
        EXPECT_EQ(logger.FileText(), "C:\\Planted\\line7_2.sqv");
        logger.Write(Record(1), 1'800'000'000.0);
        logger.Stop();
        // The requested name served for one start only, so this one falls back to an automatic
        // name, and number 1 is taken by the link.
        ASSERT_TRUE(logger.Start(1'800'000'000.0));
        EXPECT_EQ(logger.FileText(), "C:\\Planted\\marl_20270115_080000_2.sqv");
        logger.Write(Record(2), 1'800'000'000.0);
        logger.Stop();
    }
    {
        // The folder swapped while logging: the next cut refuses, logging stops.
        CSqvLogger logger(root);
        ASSERT_TRUE(logger.SetFolder("C:\\Live"));
        logger.Setup(1, 0);
        ASSERT_TRUE(logger.Start(1'800'000'000.0));
        // A rename does not affect a file that is already open, so records keep going into it; the
        // path matters again only when the next file is opened.
        fs::rename(root / "Live", root / "Live-was");
        fs::create_directory_symlink(Outside(), root / "Live");
        bool stopped = false;
        // The limit only keeps the loop finite. A cut comes after about 1 MB, which 20000 records
        // reach if each has 53 bytes or more.
        for (uint32_t i = 0; i < 20000 && !stopped; ++i)
        {
            logger.Write(Record(i), 1'800'000'000.0);
            stopped = !logger.Logging();
        }
        EXPECT_TRUE(stopped) << "the logger cut its file into the link";
    }
    // No fresh.sqv and no log file here means that no link was written through.
    EXPECT_EQ(Names(Outside()), std::vector<std::string>{"victim.sqv"});
    std::ifstream victim(Outside() / "victim.sqv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "not the PLC's");
}

TEST_F(Storage, ARefusedFileFailsTheCommandAndTheReportSaysLoggingIsOff)
{
    struct Sink : CPlcSimulator::ISink
    {
        std::vector<std::vector<unsigned char>> sent;
        void Send(CPlcSimulator::ClientId, const std::vector<unsigned char>& r, bool) override
        {
            sent.push_back(r);
        }
        void Close(CPlcSimulator::ClientId) override {}
    } sink;
    SimConfig config;
    config.dataRoot = root;
    config.alarms = false;
    // The simulator keeps using sink through the pointer, so sink is declared first and destroyed
    // last.
    CPlcSimulator sim(config, &sink);
    sim.AddClient(1);
    // Empties the sink first, so that it holds only the replies to this command. Advancing to the
    // current time runs the simulator without moving its clock.
    auto send = [&](std::vector<unsigned char> command)
    {
        sink.sent.clear();
        sim.OnRecord(1, command.data(), command.size());
        sim.Advance(sim.Now());
    };
    // The acknowledgement is taken to be the first record sent, with its status right after the
    // header. 0xFFFFFFFF stands for no reply and differs from the 1 and 2 the test expects.
    auto ackStatus = [&]
    { return sink.sent.empty() ? 0xFFFFFFFFu : QvGetU32(&sink.sent[0][QV_HEADER_SIZE]); };
    auto report = [&]
    {
        for (auto& r : sink.sent)
        {
            CQvStatus status;
            tagEMESSAGETYPE type;
            tagEMODE mode;
            int code;
            const unsigned long n = static_cast<unsigned long>(r.size());
            // The record type is checked first, so only status records are decoded; of these, code
            // 3 is the logging report.
            if (QvGetU32(&r[32]) == 11002 && status.Decode(r.data(), n, false, type, mode, code) && code == 3)
                return status.Message();
        }
        return std::string("none");
    };
    send(QvCommandWriter(uint32_t(QvCommand::SetPath), 1, 0).Text("C:\\Run").Finish());
    ASSERT_EQ(ackStatus(), 1u);
    // The folder was accepted a moment ago and is replaced only now, so the check has to happen
    // again when the file is opened.
    fs::remove_all(root / "Run");
    fs::create_directories(Outside());
    fs::create_directory_symlink(Outside(), root / "Run");
    send(QvCommandWriter(uint32_t(QvCommand::Logging), 2, 0).U32(1).Finish());
    // Status 2 is the refusal, where the accepted folder command returned 1.
    EXPECT_EQ(ackStatus(), 2u);
    EXPECT_EQ(report().rfind("Logging =0,", 0), 0u) << report();
    EXPECT_TRUE(Names(Outside()).empty());
}
