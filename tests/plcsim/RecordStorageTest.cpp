// Where the PLC writes its log files, and how it cuts them.
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "plcsim/Logger.h"
#include "plcsim/RecordPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
        root = fs::canonical(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

std::vector<unsigned char> Record(uint32_t n)
{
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
    EXPECT_EQ(f.StopReason(), CQvFile::Stop::End) << file;
    return out;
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
        EXPECT_EQ(*mapped, *c.below ? root / c.below : root) << c.text;
    }
}

TEST_F(Storage, HostileFoldersAreRefused)
{
    fs::create_directories(root / "inside");
    fs::create_symlink("/", root / "inside" / "escape");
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
            sequence.resize(sequence.size() - 3);
        }
        for (const auto& r : records)
            sequence.push_back(QvGetU32(&r[16]));
    }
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
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(QvGetU32(&records[0][16]), 2u);
}

TEST_F(Storage, ALoggerStartedAgainInTheSameSecondKeepsTheEarlierLog)
{
    {
        CSqvLogger first(root);
        ASSERT_TRUE(first.Start(1'800'000'000.0));
        first.Write(Record(1), 1'800'000'000.0);
    }
    CSqvLogger again(root);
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
