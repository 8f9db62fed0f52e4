// ".sqv" files through CQvFile: whole records out, a clean stop at the first damage.
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
// The name is appended as it is, with no separator put in between, so the folder string has to end
// with one.
std::string TempPath(const char* name)
{
    return (testenv::Folder() + name).toStdString();
}

// Four records of different types and sizes, numbered 1 to 4. Each call builds the same bytes, so
// tests can compare against a fresh set. With 500 samples a side the side-scan record is 52 + 320
// + 2000 = 2372 bytes, by far the longest.
std::vector<std::vector<unsigned char>> SomeRecords()
{
    QvSideScanPing ping;
    ping.port.assign(500, 0x1234);
    ping.starboard.assign(500, 0x0FFF);
    return {QvBuildStatus(0, {}, 0, 0, 0, "3.0201", 1), QvBuildSideScan(11002, {}, ping, 2),
            QvBuildNavigation(5000, {}, QvNavigation{}, 3), QvBuildAcknowledge(0, {}, 1, 4, 1, 4)};
}

// Writes bytes past CQvFile, so a file can hold content its writer did not produce. Truncation
// matters because the damage cases reuse one path.
void WriteRaw(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Records lie back to back with no index or separator, so this is the same content CQvFile writes.
std::vector<unsigned char> Concat(const std::vector<std::vector<unsigned char>>& records)
{
    std::vector<unsigned char> all;
    for (const auto& r : records)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}

// Reads until false; returns the records read.
std::vector<std::vector<unsigned char>> ReadAll(CQvFile& file, unsigned long maxSize = QV_MAX_RECORD)
{
    // The buffer is exactly maxSize long, and Read gets the same limit. Read reports each record's
    // real size, and only that many bytes are copied out.
    std::vector<unsigned char> buffer(maxSize);
    std::vector<std::vector<unsigned char>> out;
    unsigned long size = 0;
    LARGE_INTEGER pos;
    while (file.Read(buffer.data(), size, maxSize, false, &pos))
        out.emplace_back(buffer.begin(), buffer.begin() + size);
    return out;
}
} // namespace

// Closing the writer first makes sure the file is complete before the reader opens it.
TEST(QvFile, WritesAndReadsWholeRecordsWithTheirPositions)
{
    const auto records = SomeRecords();
    const std::string path = TempPath("whole.sqv");
    CQvFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), QV_FILE_WRITE));
    for (const auto& r : records)
        ASSERT_TRUE(writer.Write(r.data(), r.size()));
    EXPECT_TRUE(writer.Close());

    CQvFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), QV_FILE_READ));
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    int64_t expectedPos = 0;
    for (const auto& r : records)
    {
        LARGE_INTEGER pos;
        ASSERT_TRUE(reader.Read(buffer.data(), size, QV_MAX_RECORD, false, &pos));
        ASSERT_EQ(size, r.size());
        EXPECT_TRUE(std::equal(r.begin(), r.end(), buffer.begin()));
        // The position is where the record starts, not where reading ended: 0 for the first, then
        // the sum of the sizes before it.
        EXPECT_EQ(pos.QuadPart, expectedPos);
        expectedPos += int64_t(r.size());
    }
    // A null position pointer is allowed. At the end of the file Read returns false and sets the
    // size to 0, so a stale size is not mistaken for data.
    EXPECT_FALSE(reader.Read(buffer.data(), size, QV_MAX_RECORD, false, nullptr));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(reader.StopReason(), CQvFile::Stop::End);
    EXPECT_TRUE(reader.Close());
    // Closing a file that is already closed reports false.
    EXPECT_FALSE(reader.Close());
}

TEST(QvFile, StopsCleanlyAtDamage)
{
    const auto records = SomeRecords();
    const auto all = Concat(records);
    const size_t firstTwo = records[0].size() + records[1].size();

    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        size_t recordsRead;
        CQvFile::Stop stop;
        // Start of the record that could not be read, not the position of the damaged byte.
        // Everything before this offset is whole records.
        int64_t stopOffset;
    };
    std::vector<Case> cases;
    {
        auto cut = all;
        // The last record is 64 bytes long, so 61 remain: a complete header whose length promises
        // three more bytes.
        cut.resize(all.size() - 3); // last record truncated
        cases.push_back({"truncated last record", cut, 3, CQvFile::Stop::Truncated,
                         int64_t(all.size() - records[3].size())});
    }
    {
        auto cut = all;
        // Just 20 of the 48 header bytes are left, so not even the record length can be relied on.
        cut.resize(firstTwo + 20); // a header cut short
        cases.push_back({"truncated header", cut, 2, CQvFile::Stop::Truncated, int64_t(firstTwo)});
    }
    {
        auto garbled = Concat({records[0], records[1]});
        const char junk[] = "garbage between records";
        // The array size includes the terminating NUL, so 24 bytes go in. The two valid records
        // behind them must not be found: reading stops and does not search for the next header.
        garbled.insert(garbled.end(), junk, junk + sizeof junk);
        auto rest = Concat({records[2], records[3]});
        garbled.insert(garbled.end(), rest.begin(), rest.end());
        cases.push_back({"garbage in the middle", garbled, 2, CQvFile::Stop::Damaged, int64_t(firstTwo)});
    }
    {
        auto bad = all;
        // Samples begin 48 + 96 = 144 bytes into the record, so byte 200 is sample data. No length
        // or header field changes, which leaves the CRC to notice.
        bad[records[0].size() + 200] ^= 0xff; // inside the side-scan samples
        cases.push_back({"bad crc", bad, 1, CQvFile::Stop::Damaged, int64_t(records[0].size())});
    }
    {
        auto lying = all;
        // The side-scan record claims the rest of the file and more.
        const uint32_t total = uint32_t(all.size());
        std::memcpy(&lying[records[0].size() + 8], &total, 4);
        const uint32_t payload = total - 52;
        std::memcpy(&lying[records[0].size() + 12], &payload, 4);
        cases.push_back(
            {"length beyond the file", lying, 1, CQvFile::Stop::Truncated, int64_t(records[0].size())});
    }
    // No bytes at all is a normal end, not a truncated header.
    cases.push_back({"empty file", {}, 0, CQvFile::Stop::End, 0});

    for (const Case& c : cases)
    {
        const std::string path = TempPath("damaged.sqv");
        WriteRaw(path, c.bytes);
        CQvFile file;
        ASSERT_TRUE(file.Open(path.c_str(), QV_FILE_READ)) << c.name;
        const auto read = ReadAll(file);
        // Must be an ASSERT: a surplus record would make the loop below index past the expected
        // ones.
        ASSERT_EQ(read.size(), c.recordsRead) << c.name;
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i], records[i]) << c.name << " record " << i;
        EXPECT_EQ(file.StopReason(), c.stop) << c.name;
        EXPECT_EQ(file.StopOffset(), c.stopOffset) << c.name;

        // Stopped for good: a further read does not pick up after the damage.
        std::vector<unsigned char> buffer(QV_MAX_RECORD);
        unsigned long size = 1;
        EXPECT_FALSE(file.Read(buffer.data(), size, QV_MAX_RECORD, false, nullptr)) << c.name;
    }
}

// The buffer is exactly as long as the first record, which therefore still fits. The larger
// side-scan record stops the reading with a reason of its own, so it is not confused with damage.
TEST(QvFile, RefusesARecordLargerThanTheBuffer)
{
    const auto records = SomeRecords();
    const std::string path = TempPath("big.sqv");
    WriteRaw(path, Concat(records));
    CQvFile file;
    ASSERT_TRUE(file.Open(path.c_str(), QV_FILE_READ));
    const auto read = ReadAll(file, static_cast<unsigned long>(records[0].size()));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(file.StopReason(), CQvFile::Stop::TooLarge);
}

// One object goes through failed opens, writing, appending and reading, which shows that a failure
// leaves it usable.
TEST(QvFile, OpenFailuresAndModes)
{
    CQvFile file;
    EXPECT_FALSE(file.Open(TempPath("missing/none.sqv").c_str(), QV_FILE_READ));
    EXPECT_FALSE(file.Open(nullptr, QV_FILE_READ));
    EXPECT_FALSE(file.IsOpen());

    const auto records = SomeRecords();
    const std::string path = TempPath("append.sqv");
    ASSERT_TRUE(file.Open(path.c_str(), QV_FILE_WRITE));
    ASSERT_TRUE(file.Write(records[0].data(), records[0].size()));
    file.Close();
    ASSERT_TRUE(file.Open(path.c_str(), QV_FILE_APPEND));
    // Append starts at the existing length, so positions count from the start of the file and not
    // from the start of this session.
    EXPECT_EQ(file.Offset(), int64_t(records[0].size()));
    ASSERT_TRUE(file.Write(records[1].data(), records[1].size()));
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    EXPECT_FALSE(file.Read(buffer.data(), size, QV_MAX_RECORD, false, nullptr)); // not open for reading
    file.Close();

    ASSERT_TRUE(file.Open(path.c_str(), QV_FILE_READ));
    // The refused write must leave both the file and the read position alone, since the next lines
    // expect exactly the two records.
    EXPECT_FALSE(file.Write(records[0].data(), records[0].size())); // not open for writing
    const auto read = ReadAll(file);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1], records[1]);
}
