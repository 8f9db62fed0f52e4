// Where the PLC writes its log files, and how it cuts them.
#include "netutils/QvCommand.h"
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStatus.h"
#include "plcsim/Logger.h"
#include "plcsim/RecordPaths.h"
#include "plcsim/Reports.h"
#include "plcsim/Simulator.h"
#include "tests/plcsim/SmallDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace plcsim;

namespace
{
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
        // Resolves links above the root, which a temporary folder may have, so that paths the
        // tests build from root compare equal to resolved ones.
        root = fs::canonical(root);
    }
    void TearDown() override
    {
        // remove_all deletes a symbolic link itself and does not go into its target, so clearing
        // the root leaves alone what the planted links point at, "/" among them.
        fs::remove_all(root);
        fs::remove_all(Outside());
    }
    // A folder beside the root that nothing may ever write into.
    fs::path Outside() const { return root.parent_path() / (root.filename().string() + "-outside"); }
    fs::path root;
};

std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that does not exist sets ec and gives an empty list, which the tests read as
    // nothing written. A directory walk has no set order, so the names are sorted before they are
    // compared.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<unsigned char> Record(uint32_t n)
{
    // n becomes the number in the header at offset 16, by which the tests recognise a record when
    // they read it back. The size has to be the same for any n, as the tests calculate with
    // Record(0).size().
    QvNavigation nav;
    std::vector<unsigned char> r = QvBuildNavigation(11004, {}, nav, n);
    return r;
}

std::vector<std::vector<unsigned char>> ReadAll(const fs::path& file)
{
    CQvFile f;
    std::vector<std::vector<unsigned char>> out;
    if (!f.Open(file.c_str(), QV_FILE_READ))
        return out;
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    const unsigned long max = QV_MAX_RECORD;
    while (f.Read(buffer.data(), size, max, false, nullptr))
        out.emplace_back(buffer.begin(), buffer.begin() + size);
    // Reaching the end of the file is part of what callers rely on: any other stop, as at a
    // damaged record, fails the calling test.
    EXPECT_EQ(f.StopReason(), CQvFile::Stop::End) << file;
    return out;
}

// A record of about the size of a multibeam image, so a small disk fills in a few of them.
std::vector<unsigned char> BigRecord(uint32_t n, size_t bytes = 100 * 1024)
{
    return QvBuildImagery(11003, {}, 1, static_cast<uint32_t>(bytes), std::vector<uint8_t>(bytes, 7), n);
}

// The only file below dir (the tests below log into one).
fs::path OnlyFile(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ec;
    // The walk goes down into folders because the logger puts its files below the root, in
    // DatastoreMarl unless told otherwise.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and so cannot stand in
    // a function that returns one. With several files the first one found is returned, with none
    // an empty path.
    EXPECT_EQ(files.size(), 1u) << dir;
    return files.empty() ? fs::path() : files.front();
}

// Unmounts, however the test ends.
struct Unmount
{
    fs::path dir;
    ~Unmount()
    {
        // An empty dir means there is nothing to undo, so an object can be declared early and
        // filled in once the mount exists. MNT_DETACH takes the mount out of view even while files
        // on it are open.
        if (!dir.empty())
            ::umount2(dir.c_str(), MNT_DETACH);
    }
};

// What a console was sent, decoded: status messages as (type, mode, code, text).
struct Heard
{
    uint32_t type, mode;
    int code;
    std::string text;
};

struct RecordingSink : CPlcSimulator::ISink
{
    std::map<CPlcSimulator::ClientId, std::vector<std::vector<unsigned char>>> sent;
    void Send(CPlcSimulator::ClientId client, const std::vector<unsigned char>& r, bool) override
    {
        sent[client].push_back(r);
    }
    void Close(CPlcSimulator::ClientId) override {}
    std::vector<Heard> Messages(CPlcSimulator::ClientId client)
    {
        std::vector<Heard> out;
        for (auto& r : sent[client])
        {
            CQvStatus status;
            tagEMESSAGETYPE type;
            tagEMODE mode;
            int code;
            const unsigned long n = static_cast<unsigned long>(r.size());
            // The word at 32 is the record type, so 11002 means a status record here; as a device
            // the same number would stand at 36. Other records, such as acknowledgements, are
            // passed over.
            if (QvGetU32(&r[32]) == 11002 && status.Decode(r.data(), n, false, type, mode, code))
                out.push_back({uint32_t(type), uint32_t(mode), code, status.Message()});
        }
        return out;
    }
};

// A PLC in the test itself, without alarms of chance: its consoles are numbers, what they are sent is kept.
struct TestPlc
{
    explicit TestPlc(const fs::path& root) : sim(Config(root), &sink) {}
    static SimConfig Config(const fs::path& root)
    {
        SimConfig c;
        c.dataRoot = root;
        c.alarms = false;
        return c;
    }
    void Send(CPlcSimulator::ClientId client, std::vector<unsigned char> command)
    {
        sim.OnRecord(client, command.data(), command.size());
        // Advancing to the present time lets the simulator act on the command without moving its
        // clock, so the answers are in the sink when Send returns.
        sim.Advance(sim.Now());
    }
    // Declared before sim, whose constructor gets its address: members are built in this order and
    // destroyed in reverse, so the sink outlives the simulator.
    RecordingSink sink;
    CPlcSimulator sim;
};

bool Has(const std::vector<Heard>& heard, uint32_t type, uint32_t mode, int code,
         const std::string& textStart)
{
    // textStart must match from the first character. An empty one matches any text, which a test
    // below uses to show that no alarm of a kind was sent.
    for (const Heard& h : heard)
        if (h.type == type && h.mode == mode && h.code == code && h.text.rfind(textStart, 0) == 0)
            return true;
    return false;
}
} // namespace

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
        // root / "" would end in a separator and compare unequal to root, so an empty `below`
        // stands for the root itself.
        EXPECT_EQ(*mapped, *c.below ? root / c.below : root) << c.text;
    }
}

TEST_F(Storage, HostileFoldersAreRefused)
{
    fs::create_directories(root / "inside");
    // A link that leads out of the root from within. The text "inside/escape/etc" has nothing
    // unusual in it, so refusing it takes a look at the disk as well as at the words.
    fs::create_symlink("/", root / "inside" / "escape");
    // Besides plain "..", the list has names that come close to it, such as three dots or two dots
    // and a blank, and names with a colon or a control character inside.
    const char* hostile[] = {
        "..",  "../..", "C:\\DatastoreMarl\\..\\..\\etc", "a/../../b",   "\\..\\",        "runs/..",
        "...", ".. ",   "C:\\DatastoreMarl\\x:stream",    "bad\x01name", "inside/escape", "inside/escape/etc",
        "",
    };
    for (const char* text : hostile)
        EXPECT_FALSE(MapRecordFolder(root, text)) << "accepted: " << text;
    CSqvLogger logger(root);
    const fs::path before = logger.Folder();
    EXPECT_FALSE(logger.SetFolder("../outside"));
    EXPECT_EQ(logger.Folder(), before);
    EXPECT_FALSE(fs::exists(root.parent_path() / "outside"));
}

TEST_F(Storage, PathsAreReportedTheWayTheConsoleSplitsThem)
{
    EXPECT_EQ(PlcPathText(root, root / "DatastoreMarl" / "marl_1.sqv"), "C:\\DatastoreMarl\\marl_1.sqv");
    EXPECT_EQ(PlcPathText(root, root), "C:\\");
    EXPECT_FALSE(SafeFileName("../x"));
    EXPECT_FALSE(SafeFileName("a\\b"));
    EXPECT_EQ(SafeFileName("survey7").value_or(""), "survey7.sqv");
    EXPECT_EQ(SafeFileName("survey7.sqv").value_or(""), "survey7.sqv");
}

TEST_F(Storage, LoggerCutsFilesAtTheSizeLimitAndCarriesTheOverlap)
{
    CSqvLogger logger(root);
    ASSERT_TRUE(logger.SetFolder("C:\\Runs\\Day1"));
    logger.Setup(1, 3); // 1 MB, 3 records of overlap
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    const size_t recordSize = Record(0).size();
    // 2.5 MB of records at 1 MB a file makes two full files and a third about half full; the
    // overlaps add only a few records.
    const uint32_t total = static_cast<uint32_t>(2.5 * 1024 * 1024 / recordSize);
    for (uint32_t i = 0; i < total; ++i)
        logger.Write(Record(i), 1'800'000'000.0 + i * 0.1);
    EXPECT_EQ(logger.FileText().rfind("C:\\Runs\\Day1\\marl_", 0), 0u) << logger.FileText();
    logger.Stop();
    EXPECT_FALSE(logger.Logging());

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root / "Runs" / "Day1"))
        files.push_back(e.path());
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
            EXPECT_EQ(first, sequence.back() - 2) << f;
            // The overlap is taken off before the file is added, so each record counts once. If
            // the last file ended with 7, 8, 9, the new one must start with 9 - 2 = 7; the three
            // are dropped here and added again from the new file.
            sequence.resize(sequence.size() - 3);
        }
        for (const auto& r : records)
            sequence.push_back(QvGetU32(&r[16]));
    }
    // With the same count, and number i at place i, no record was lost, doubled or moved at a cut.
    ASSERT_EQ(sequence.size(), total);
    for (uint32_t i = 0; i < total; ++i)
        ASSERT_EQ(sequence[i], i);
}

TEST_F(Storage, SwitchFileNameStartsTheNamedFile)
{
    CSqvLogger logger(root);
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    logger.Write(Record(1), 1'800'000'000.0);
    EXPECT_FALSE(logger.SwitchFile("../../evil", 1'800'000'001.0));
    ASSERT_TRUE(logger.SwitchFile("line_07", 1'800'000'001.0));
    logger.Write(Record(2), 1'800'000'001.0);
    logger.Stop();
    const auto records = ReadAll(root / "DatastoreMarl" / "line_07.sqv");
    // Record 1 stays in the file from before the switch: with no call of Setup, nothing is carried
    // over into the named file.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(QvGetU32(&records[0][16]), 2u);
}

TEST_F(Storage, ALoggerStartedAgainInTheSameSecondKeepsTheEarlierLog)
{
    {
        // There is no Stop: leaving the block destroys the logger, and record 1 must be in its
        // file all the same.
        CSqvLogger first(root);
        ASSERT_TRUE(first.Start(1'800'000'000.0));
        first.Write(Record(1), 1'800'000'000.0);
    }
    CSqvLogger again(root);
    // 0.2 s later the clock still reads the same second, so the time in the automatic name cannot
    // tell the two files apart; the number after it has to.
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

TEST_F(Storage, ANameUsedBeforeGetsANewUnusedNameAndTheEarlierFileStays)
{
    fs::create_directories(root / "DatastoreMarl");
    std::ofstream(root / "DatastoreMarl" / "survey.sqv") << "an earlier recording";
    CSqvLogger logger(root);
    // The logger is not logging yet, so this names the file that the next Start opens.
    ASSERT_TRUE(logger.SwitchFile("survey", 1'800'000'000.0));
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    EXPECT_EQ(logger.FileText(), "C:\\DatastoreMarl\\survey_2.sqv");
    logger.Write(Record(1), 1'800'000'000.0);
    ASSERT_TRUE(logger.SwitchFile("line_07", 1'800'000'001.0));
    logger.Write(Record(2), 1'800'000'001.0);
    // With or without its extension it is the same name: line_07.sqv exists, so _2 is taken here,
    // and the next call with plain "line_07" finds both in use and takes _3.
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
    for (const auto& [file, sequence] :
         {std::pair{"survey_2.sqv", 1u}, {"line_07.sqv", 2u}, {"line_07_2.sqv", 3u}})
    {
        const auto records = ReadAll(dir / file);
        ASSERT_EQ(records.size(), 1u) << file;
        EXPECT_EQ(QvGetU32(&records[0][16]), sequence) << file;
    }
}

TEST_F(Storage, NoLinkBelowTheRootIsFollowedWhenAFileIsOpened)
{
    fs::create_directories(Outside());
    std::ofstream(Outside() / "victim.sqv") << "not the PLC's";
    {
        // A folder swapped for a link after SetPath checked it.
        CSqvLogger logger(root);
        ASSERT_TRUE(logger.SetFolder("C:\\Run"));
        fs::remove_all(root / "Run");
        // The folder was accepted while it was a plain one. Start has to check again as it opens
        // the file, or the log would land in Outside().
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
        ASSERT_TRUE(logger.SetFolder("C:\\Planted"));
        fs::create_symlink(Outside() / "victim.sqv", root / "Planted" / "line7.sqv");
        // fresh.sqv does not exist, so a check that follows links would find this name unused, and
        // creating the file would make it outside. The name is the one Start would choose: the
        // stamp for the time 1'800'000'000 in UTC, then the number 1.
        fs::create_symlink(Outside() / "fresh.sqv", root / "Planted" / "marl_20270115_080000_1.sqv");
        ASSERT_TRUE(logger.SwitchFile("line7", 1'800'000'000.0));
        ASSERT_TRUE(logger.Start(1'800'000'000.0));
        EXPECT_EQ(logger.FileText(), "C:\\Planted\\line7_2.sqv");
        logger.Write(Record(1), 1'800'000'000.0);
        logger.Stop();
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
        // The open log file moves along with the renamed folder, so writing still works until the
        // size limit calls for a new file in C:\Live.
        fs::rename(root / "Live", root / "Live-was");
        fs::create_directory_symlink(Outside(), root / "Live");
        bool stopped = false;
        // 20000 records reach the limit of 1,048,576 bytes if one takes 53 bytes or more; the
        // count ends the loop should the logger go on.
        for (uint32_t i = 0; i < 20000 && !stopped; ++i)
        {
            logger.Write(Record(i), 1'800'000'000.0);
            stopped = !logger.Logging();
        }
        EXPECT_TRUE(stopped) << "the logger cut its file into the link";
        // The report names the file really written, where it now is, not the link's way to outside.
        const std::string file = logger.FileText();
        EXPECT_EQ(file.rfind("C:\\Live-was\\marl_", 0), 0u) << file;
        EXPECT_FALSE(ReadAll(root / "Live-was" / file.substr(file.rfind('\\') + 1)).empty());
        ASSERT_TRUE(logger.LastStop());
        EXPECT_EQ(logger.LastStop()->file, file);
        EXPECT_EQ(logger.LastStop()->cause, "the record folder is not a plain folder below the data root");
    }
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
    CPlcSimulator sim(config, &sink);
    sim.AddClient(1);
    auto send = [&](std::vector<unsigned char> command)
    {
        // Cleared before each command, so sent[0] is the first thing the PLC says in answer to it.
        sink.sent.clear();
        sim.OnRecord(1, command.data(), command.size());
        sim.Advance(sim.Now());
    };
    // Reads the first word after the header of the first record sent: 1 for the command that was
    // carried out and 2 for the one that failed, as checked below. The value with all bits set
    // marks silence.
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
            if (QvGetU32(&r[32]) == 11002 && status.Decode(r.data(), n, false, type, mode, code) && code == 3)
                return status.Message();
        }
        return std::string("none");
    };
    send(QvCommandWriter(uint32_t(QvCommand::SetPath), 1, 0).Text("C:\\Run").Finish());
    ASSERT_EQ(ackStatus(), 1u);
    fs::remove_all(root / "Run");
    fs::create_directories(Outside());
    // SetPath has been accepted by now. The folder changes before Logging opens a file in it, so
    // the failure can show only at that command.
    fs::create_directory_symlink(Outside(), root / "Run");
    send(QvCommandWriter(uint32_t(QvCommand::Logging), 2, 0).U32(1).Finish());
    EXPECT_EQ(ackStatus(), 2u);
    EXPECT_EQ(report().rfind("Logging =0,", 0), 0u) << report();
    EXPECT_TRUE(Names(Outside()).empty());
}

TEST_F(Storage, AWriteThatFailsOrFallsShortStopsLoggingAndLeavesOnlyWholeRecords)
{
    const struct
    {
        const char* what;
        int error; // what the disk says once the budget is spent; 0: it takes nothing more
        bool shortFirst;
        const char* cause;
    } cases[] = {
        {"disk full in the middle of a record", ENOSPC, true, "no space left on the data disk"},
        {"quota reached", EDQUOT, false, "no space left on the data disk"},
        {"the disk takes nothing more", 0, true, "no space left on the data disk"},
        {"an I/O error", EIO, false, "an I/O error on the data disk"},
        {"the disk turned read-only", EROFS, true, "the data disk is read-only"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "DatastoreMarl");
        CSqvLogger logger(root);
        const size_t recordSize = Record(0).size();
        // Five whole records, then half of a sixth for shortFirst. With records of 200 bytes that
        // is 1100: the sixth write is taken for 100 bytes, and the call for the other 100 gets the
        // error. Without shortFirst the sixth write fails at once.
        size_t budget = 5 * recordSize + (c.shortFirst ? recordSize / 2 : 0);
        logger.SetWriter(
            [&](int fd, const void* bytes, size_t n) -> ssize_t
            {
                if (budget == 0)
                {
                    errno = c.error;
                    // A write that returns 0 brings no error of its own, yet logging has to stop
                    // rather than try for ever; the logger then reports ENOSPC.
                    return c.error ? -1 : 0;
                }
                const ssize_t w = ::write(fd, bytes, std::min(n, budget));
                if (w > 0)
                    budget -= static_cast<size_t>(w);
                return w;
            });
        ASSERT_TRUE(logger.Start(1'800'000'000.0));
        const std::string file = logger.FileText();
        uint32_t written = 0;
        // Write returns false for the record that fails, so `written` stops at 5, the records
        // numbered 0 to 4.
        while (written < 20 && logger.Write(Record(written), 1'800'000'000.0))
            ++written;
        EXPECT_EQ(written, 5u);
        EXPECT_FALSE(logger.Logging());
        ASSERT_TRUE(logger.LastStop());
        EXPECT_EQ(logger.LastStop()->cause, c.cause);
        EXPECT_EQ(logger.LastStop()->error, c.error ? c.error : ENOSPC);
        EXPECT_EQ(logger.LastStop()->file, file);
        EXPECT_EQ(logger.FileText(), file) << "the report names the file that was written";
        // Stopped means stopped: nothing more reaches the disk.
        EXPECT_TRUE(logger.Write(Record(99), 1'800'000'001.0));
        // The Write just above returns true although the logger has stopped: not logging is no
        // failure. The size checked next shows that it added nothing.
        const fs::path path = OnlyFile(root / "DatastoreMarl");
        EXPECT_EQ(fs::file_size(path), 5 * recordSize) << "cut back to its last whole record";
        const auto records = ReadAll(path);
        ASSERT_EQ(records.size(), 5u);
        EXPECT_EQ(QvGetU32(&records.back()[16]), 4u);
    }
}

TEST_F(Storage, ASmallDiskThatFillsStopsLoggingWithTheLastRecordWhole)
{
    const fs::path disk = root / "disk";
    const std::string why = plctest::MountSmallDisk(disk, 1024 * 1024);
    if (!why.empty())
        GTEST_SKIP() << "no small file system of the test's own: " << why;
    // Declared before the logger and so destroyed after it, when the log file is closed; both are
    // gone before TearDown clears the root.
    Unmount unmount{disk};
    CSqvLogger logger(disk);
    ASSERT_TRUE(logger.Start(1'800'000'000.0));
    uint64_t bytes = 0;
    uint32_t n = 0;
    // By their image data alone, thirteen records take 986,219 bytes and fourteen 1,068,921, more
    // than the 1,048,576 of the disk, so the loop ends long before 100.
    for (; n < 100; ++n)
    {
        // Sizes that do not divide the disk, so the last one is cut by the disk, not by chance.
        const auto r = BigRecord(n, 70'001 + 977 * n);
        if (!logger.Write(r, 1'800'000'000.0))
            break;
        bytes += r.size();
    }
    ASSERT_LT(n, 100u) << "a 1 MB disk took 100 large records";
    ASSERT_TRUE(logger.LastStop());
    EXPECT_EQ(logger.LastStop()->cause, "no space left on the data disk");
    EXPECT_EQ(logger.LastStop()->error, ENOSPC);
    const fs::path path = OnlyFile(disk);
    EXPECT_EQ(fs::file_size(path), bytes);
    const auto records = ReadAll(path);
    ASSERT_EQ(records.size(), n);
    EXPECT_EQ(QvGetU32(&records.back()[16]), n - 1);
}

TEST_F(Storage, ADataRootThatGoesAwayOrTurnsReadOnlyStopsLoggingWithItsOwnCause)
{
    // Each case logs a few records into a data root on a small disk of its own, then does this to it.
    enum Act
    {
        Unmounted,
        RootRemoved,
        FolderRemoved,
        FolderReadOnly, // seen when the next file is cut
    };
    const struct
    {
        const char* what;
        Act act;
        const char* cause;
    } cases[] = {
        {"the data disk unmounted", Unmounted, "the data root is gone"},
        {"the data root removed", RootRemoved, "the data root is gone"},
        {"the record folder removed", FolderRemoved, "the log file was removed"},
        {"the record folder read-only", FolderReadOnly, "the data disk is read-only"},
    };
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path disk = root / ("disk" + std::to_string(++run));
        const std::string why = plctest::MountSmallDisk(disk, 4 * 1024 * 1024);
        if (!why.empty())
            GTEST_SKIP() << "no small file system of the test's own: " << why;
        Unmount unmount{disk};
        const fs::path dataRoot = disk / "plc";
        fs::create_directories(dataRoot);
        // Kept open so that what was written can be read back after the disk has gone from view.
        const int keep = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(keep, 0);
        // After a lazy unmount the file system lives on while a descriptor on it is open, and this
        // path in /proc leads into it when the old one no longer does.
        const fs::path kept = fs::path("/proc/self/fd") / std::to_string(keep);

        CSqvLogger logger(dataRoot);
        // The 1 MB limit is there for the read-only case: it makes the logger open a new file
        // within the 40 records. The first three records, of 100 KiB each, stay in one file, as
        // OnlyFile needs.
        logger.Setup(1, 0);
        ASSERT_TRUE(logger.Start(1'800'000'000.0));
        uint32_t n = 0;
        for (; n < 3; ++n)
            ASSERT_TRUE(logger.Write(BigRecord(n), 1'800'000'000.0));
        const fs::path first = fs::relative(OnlyFile(dataRoot), disk);
        // Empty until the read-only case fills it. Declared after `unmount`, it is destroyed
        // before it, so the inner mount goes before the disk that carries it.
        Unmount readOnly;
        switch (c.act)
        {
        case Unmounted:
            ASSERT_EQ(::umount2(disk.c_str(), MNT_DETACH), 0);
            break;
        case RootRemoved:
            fs::remove_all(dataRoot);
            break;
        case FolderRemoved:
            fs::remove_all(dataRoot / "DatastoreMarl");
            break;
        case FolderReadOnly:
            ASSERT_EQ(plctest::MakeReadOnly(dataRoot / "DatastoreMarl"), "");
            readOnly.dir = dataRoot / "DatastoreMarl";
            break;
        }
        // 40 records of 100 KiB take 4000 KiB of image data, less than the 4096 KiB of the disk,
        // so a full disk is not what ends the loop. In the read-only case the cut comes due first:
        // ten records hold 1,024,000 bytes of it and eleven 1,126,400, past the limit of
        // 1,048,576.
        while (n < 40 && logger.Write(BigRecord(n), 1'800'000'000.0))
            ++n;
        EXPECT_FALSE(logger.Logging());
        ASSERT_TRUE(logger.LastStop());
        EXPECT_EQ(logger.LastStop()->cause, c.cause);
        if (c.act == FolderReadOnly)
        {
            // The file that was cut reads whole to its end, and nothing else was made.
            EXPECT_EQ(logger.FileText(), "C:\\DatastoreMarl\\" + first.filename().string());
            const auto records = ReadAll(disk / first);
            EXPECT_EQ(records.size(), n);
        }
        else if (c.act == Unmounted)
        {
            // What was written before is whole on the disk that went away.
            EXPECT_EQ(n, 3u) << "records were written after the disk had gone";
            EXPECT_EQ(ReadAll(kept / first).size(), 3u);
        }
        else
            EXPECT_EQ(logger.FileText(), "") << "a removed file is named nowhere";
        ::close(keep);
    }
}

TEST_F(Storage, EveryFileTheLoggerOpensStartsWithTheMultibeamsDescriptionAndSettings)
{
    TestPlc plc(root);
    CPlcSimulator& sim = plc.sim;
    sim.AddClient(1);
    auto send = [&](std::vector<unsigned char> command) { plc.Send(1, std::move(command)); };
    // One megabyte a file and no overlap. With nothing carried over, the third record of a file is
    // its first from the running stream, by which the files are sorted below.
    send(QvCommandWriter(uint32_t(QvCommand::LoggingSetup), 1, 0).U32(1).U32(0).Finish());
    send(QvCommandWriter(uint32_t(QvCommand::Logging), 2, 0).U32(1).Finish());
    for (double t = 0.5; t <= 4.0; t += 0.5)
        sim.Advance(t);
    // A range changed while logging: the files opened after it carry the new one.
    send(QvCommandWriter(uint32_t(QvCommand::SetRange), 3, MultibeamDevice).F32(42.0f).Finish());
    for (double t = 4.5; t <= 8.0; t += 0.5)
        sim.Advance(t);
    send(QvCommandWriter(uint32_t(QvCommand::Logging), 4, 0).U32(0).Finish());

    // The files in logging order: by the first stream record's number.
    std::vector<std::vector<std::vector<unsigned char>>> files;
    for (const auto& e : fs::directory_iterator(root / "DatastoreMarl"))
        files.push_back(ReadAll(e.path()));
    ASSERT_GE(files.size(), 4u) << "the size limit cut no files";
    for (const auto& records : files)
        ASSERT_GE(records.size(), 3u);
    // Records 0 and 1 are the description and the settings put at the head of each file, so the
    // number of record 2 tells where the file stands in the stream. The assertion above makes sure
    // that index 2 exists.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return QvGetU32(&a[2][16]) < QvGetU32(&b[2][16]); });
    // Built with a time and number of its own, so only the payload can be compared with it; the
    // last four bytes of the record are left out as well.
    const std::vector<unsigned char> config7001 = sim.Multibeam().ConfigRecord({}, 0);
    std::set<float> ranges;
    float inForce = 30.0f; // the range the sonar starts with
    for (size_t f = 0; f < files.size(); ++f)
    {
        SCOPED_TRACE(f);
        const auto& records = files[f];
        ASSERT_EQ(QvGetU32(&records[0][32]), 7001u);
        ASSERT_EQ(QvGetU32(&records[1][32]), 7000u);
        EXPECT_EQ(QvGetU32(&records[0][36]), MultibeamDevice);
        // The description as the sonar gives it (the payload, whatever the time stamp).
        EXPECT_TRUE(std::equal(records[0].begin() + QV_HEADER_SIZE, records[0].end() - 4,
                               config7001.begin() + QV_HEADER_SIZE, config7001.end() - 4));
        // The settings in force when it opened: those of the last ping logged before.
        const float opening = QvGetF32(&records[1][QV_HEADER_SIZE + 54]);
        // The range is the float 54 bytes into the payload, and inForce carries over from file to
        // file: if a file opens at 30 and its later pings show 42, the next one must open at 42.
        EXPECT_EQ(opening, inForce);
        ranges.insert(opening);
        for (size_t i = 2; i < records.size(); ++i)
            if (QvGetU32(&records[i][32]) == 7000)
                inForce = QvGetF32(&records[i][QV_HEADER_SIZE + 54]);
    }
    EXPECT_EQ(ranges, (std::set<float>{30.0f, 42.0f}));
}

TEST_F(Storage, LoggingThatStopsOnItsOwnTellsEveryConsoleAndRunningAgainClearsTheAlarm)
{
    TestPlc plc(root);
    CPlcSimulator& sim = plc.sim;
    RecordingSink& sink = plc.sink;
    // A fixed 2^40 bytes free, 1 TiB, keeps the low-space alarm out of a test about failing
    // writes.
    sim.SetFreeSpaceProbe([] { return std::optional<uint64_t>(1ull << 40); });
    sim.AddClient(1);
    sim.AddClient(2);
    auto send = [&](CPlcSimulator::ClientId client, std::vector<unsigned char> command)
    { plc.Send(client, std::move(command)); };
    bool full = false;
    sim.Logger().SetWriter(
        [&](int fd, const void* bytes, size_t n) -> ssize_t
        {
            // `full` is held by reference, so the test can fill and empty the disk while the
            // simulator runs.
            if (full)
            {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, bytes, n);
        });
    send(1, QvCommandWriter(uint32_t(QvCommand::Logging), 1, 0).U32(1).Finish());
    sim.Advance(1.0);
    ASSERT_TRUE(sim.Logger().Logging());
    const std::string file = sim.Logger().FileText();
    sink.sent.clear();
    full = true;
    sim.Advance(1.5);
    EXPECT_FALSE(sim.Logger().Logging());

    const std::string alarm = "5,2,28,Logging stopped: no space left on the data disk";
    for (CPlcSimulator::ClientId client : {1u, 2u})
    {
        SCOPED_TRACE(client);
        const auto heard = sink.Messages(client);
        EXPECT_TRUE(Has(heard, QV_MSG_REPORT, QV_MODE_CLEAR, 3, "Logging =0," + file + ","));
        EXPECT_TRUE(Has(heard, QV_MSG_ALARM, QV_MODE_RAISE, 4, alarm));
    }
    // It stands: asked for every alarm, the PLC names it again; and it is raised once only.
    sink.sent.clear();
    send(2, QvCommandWriter(uint32_t(QvCommand::ReportAlarms), 2, 0).Finish());
    EXPECT_TRUE(Has(sink.Messages(2), QV_MSG_ALARM, QV_MODE_RAISE, 4, alarm));
    sink.sent.clear();
    sim.Advance(3.0);
    // The empty text matches any message, so this asks that no alarm with code 4 is raised at all,
    // whatever its words.
    EXPECT_FALSE(Has(sink.Messages(1), QV_MSG_ALARM, QV_MODE_RAISE, 4, ""));

    // Still full: "Record" is refused, with its own words.
    send(1, QvCommandWriter(uint32_t(QvCommand::Logging), 3, 0).U32(1).Finish());
    EXPECT_FALSE(sim.Logger().Logging());
    // Space again: logging runs and the alarms clear, with the texts they were raised with.
    full = false;
    sink.sent.clear();
    send(1, QvCommandWriter(uint32_t(QvCommand::Logging), 4, 0).U32(1).Finish());
    EXPECT_TRUE(sim.Logger().Logging());
    for (CPlcSimulator::ClientId client : {1u, 2u})
    {
        SCOPED_TRACE(client);
        const auto heard = sink.Messages(client);
        EXPECT_TRUE(Has(heard, QV_MSG_ALARM, QV_MODE_CLEAR, 4, alarm));
        // The refused start raised a second alarm with the same code and other words; the one
        // start that works clears both.
        EXPECT_TRUE(Has(heard, QV_MSG_ALARM, QV_MODE_CLEAR, 4, "5,2,28,Logging not started: no space left"));
        EXPECT_TRUE(Has(heard, QV_MSG_REPORT, QV_MODE_CLEAR, 3, "Logging =1,"));
    }
}

TEST_F(Storage, LowSpaceIsWarnedOnceBelowTenMinutesOfLoggingAndClearedOnceWhenItRecovers)
{
    TestPlc plc(root);
    CPlcSimulator& sim = plc.sim;
    RecordingSink& sink = plc.sink;
    double free = 0;
    sim.SetFreeSpaceProbe([&] { return std::optional<uint64_t>(static_cast<uint64_t>(free)); });
    sim.AddClient(1);

    // The mark is what the present rates really log: measured on the disk over a few seconds.
    const double rate = sim.LogBytesPerSecond();
    free = 1e15;
    auto send = [&](std::vector<unsigned char> command) { plc.Send(1, std::move(command)); };
    send(QvCommandWriter(uint32_t(QvCommand::Logging), 1, 0).U32(1).Finish());
    sim.Advance(10.0);
    // The file grew over 10 s of PLC time, so its size divided by 10 is the real rate. It is read
    // before logging is switched off.
    const double logged = sim.Logger().FileSizeMB() * 1024 * 1024 / 10.0;
    send(QvCommandWriter(uint32_t(QvCommand::Logging), 2, 0).U32(0).Finish());
    EXPECT_NEAR(rate, logged, 0.05 * logged);
    const double mark = rate * CPlcSimulator::LowSpaceSeconds;

    // Clearing takes more space than not warning does, so space that hovers round the mark does
    // not raise and clear in turn: after a warning 1.05 of the mark is not enough, 1.20 is.
    const struct
    {
        double share; // of the mark
        int raised, cleared;
    } steps[] = {
        {1.01, 0, 0}, {0.99, 1, 0}, {0.50, 0, 0}, {0.01, 0, 0}, // once
        {1.05, 0, 0},                                           // at the mark is not recovered yet
        {1.20, 0, 1}, {1.50, 0, 0},                             // once
        {0.90, 1, 0},                                           // and again when it falls again
    };
    std::string raisedText;
    double t = sim.Now();
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.share);
        free = step.share * mark;
        sink.sent.clear();
        // Each step moves the PLC's time on by a second, so that the simulator looks at the free
        // space again.
        t += 1.0;
        sim.Advance(t);
        int raised = 0, cleared = 0;
        for (const Heard& h : sink.Messages(1))
            if (h.type == QV_MSG_ALARM && h.code == 1)
            {
                EXPECT_EQ(h.text.rfind("Data disk low: ", 0), 0u) << h.text;
                if (h.mode == QV_MODE_RAISE)
                {
                    ++raised;
                    raisedText = h.text;
                }
                else
                {
                    ++cleared;
                    EXPECT_EQ(h.text, raisedText) << "a clear repeats its raise";
                }
            }
        EXPECT_EQ(raised, step.raised);
        EXPECT_EQ(cleared, step.cleared);
    }
}
