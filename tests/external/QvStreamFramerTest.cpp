// The stream framer on split, garbled and lying byte streams.
#include "netutils/QvStreamFramer.h"
#include "netutils/QvRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
std::vector<std::vector<unsigned char>> Records(int count)
{
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < count; ++i)
    {
        if (i % 3 == 0)
        {
            QvSideScanPing ping;
            ping.port.assign(100 + i, uint16_t(i));
            ping.starboard.assign(100 + i, uint16_t(i + 1));
            out.push_back(QvBuildSideScan(11001, {}, ping, uint32_t(i)));
        }
        else if (i % 3 == 1)
            out.push_back(QvBuildStatus(0, {}, 0, 0, 2, "Run List: " + std::to_string(i), uint32_t(i)));
        else
            out.push_back(QvBuildAcknowledge(0, {}, 1, uint32_t(i), 207, uint32_t(i)));
    }
    return out;
}

// Collects what is already whole, then feeds the bytes in the given chunk sizes (cycled) and collects
// every record.
std::vector<std::vector<unsigned char>> Feed(CQvStreamFramer& framer, const std::vector<unsigned char>& bytes,
                                             const std::vector<size_t>& chunks)
{
    std::vector<std::vector<unsigned char>> out;
    const unsigned char* record = nullptr;
    size_t length = 0;
    while (framer.Next(record, length))
        out.emplace_back(record, record + length);
    size_t at = 0;
    size_t c = 0;
    while (at < bytes.size())
    {
        const size_t n = std::min(chunks[c++ % chunks.size()], bytes.size() - at);
        // Exact-size copies, so a read past what was given is caught by the sanitizers.
        std::vector<unsigned char> piece(bytes.begin() + long(at), bytes.begin() + long(at + n));
        framer.Append(piece.data(), piece.size());
        at += n;
        while (framer.Next(record, length))
            out.emplace_back(record, record + length);
    }
    return out;
}

std::vector<unsigned char> Join(const std::vector<std::vector<unsigned char>>& records)
{
    std::vector<unsigned char> all;
    for (const auto& r : records)
        all.insert(all.end(), r.begin(), r.end());
    return all;
}
} // namespace

TEST(QvStreamFramer, FindsEveryRecordWhateverTheSplit)
{
    const auto records = Records(12);
    const auto bytes = Join(records);
    const std::vector<std::vector<size_t>> splits = {{1}, {3, 7}, {47, 48, 49}, {4096}, {bytes.size()}};
    for (const auto& split : splits)
    {
        CQvStreamFramer framer;
        EXPECT_EQ(Feed(framer, bytes, split), records) << "first chunk " << split[0];
        EXPECT_EQ(framer.DroppedBytes(), 0u);
        EXPECT_EQ(framer.Buffered(), 0u);
    }
}

TEST(QvStreamFramer, ResynchronisesAfterGarbageAndDropsDamagedRecords)
{
    const auto records = Records(6);
    std::vector<unsigned char> bytes;
    const unsigned char junk[] = {'Q', 'V', 'R', 0, 'Q', 'Q', 'V', 1, 2, 3};
    bytes.insert(bytes.end(), junk, junk + sizeof junk); // garbage, with false magic starts
    bytes.insert(bytes.end(), records[0].begin(), records[0].end());
    auto badCrc = records[1];
    badCrc[60] ^= 1;
    bytes.insert(bytes.end(), badCrc.begin(), badCrc.end());
    bytes.insert(bytes.end(), records[2].begin(), records[2].end());
    auto badHeader = records[3];
    badHeader[4] = 9; // header version
    bytes.insert(bytes.end(), badHeader.begin(), badHeader.end());
    bytes.insert(bytes.end(), records[4].begin(), records[4].end());
    bytes.insert(bytes.end(), records[5].begin(), records[5].begin() + 30); // cut short: never delivered

    CQvStreamFramer framer;
    const auto got = Feed(framer, bytes, {5, 11});
    const std::vector<std::vector<unsigned char>> want = {records[0], records[2], records[4]};
    EXPECT_EQ(got, want);
    EXPECT_EQ(framer.DroppedBytes(), sizeof junk + badCrc.size() + badHeader.size());
}

TEST(QvStreamFramer, ARecordWhosePayloadHoldsAWholeRecordIsDeliveredWhole)
{
    // An 80 KB side-scan ping whose samples happen to hold a valid 1 KB ping, then a record after it.
    QvSideScanPing small;
    small.port.assign(230, 7);
    small.starboard.assign(230, 9);
    const std::vector<unsigned char> inner = QvBuildSideScan(11002, {}, small, 5);
    QvSideScanPing big;
    big.port.assign(20000, 1000);
    big.starboard.assign(20000, 2000);
    std::memcpy(big.port.data() + 300, inner.data(), inner.size());
    const std::vector<unsigned char> outer = QvBuildSideScan(11002, {}, big, 6);
    const auto after = Records(2)[1];
    const auto bytes = Join({outer, after});
    for (const std::vector<size_t>& split :
         {std::vector<size_t>{4096}, {65536}, {1500, 30000}, {bytes.size()}})
    {
        CQvStreamFramer framer;
        const auto got = Feed(framer, bytes, split);
        ASSERT_EQ(got.size(), 2u) << "first chunk " << split[0];
        EXPECT_EQ(got[0], outer) << "first chunk " << split[0];
        EXPECT_EQ(got[1], after);
        EXPECT_EQ(framer.DroppedBytes(), 0u);
    }
}

TEST(QvStreamFramer, ALyingLengthHoldsTheRecordsBehindItUntilItsBytesComeOrTheLinkIsQuiet)
{
    const auto records = Records(4);
    auto lie = [&](uint32_t total)
    {
        auto liar = records[1];
        std::memcpy(&liar[8], &total, 4);
        const uint32_t payload = total - 52;
        std::memcpy(&liar[12], &payload, 4);
        return std::vector<unsigned char>(liar.begin(), liar.begin() + 48);
    };
    const auto rest = Join({records[0], records[2], records[3]});
    const std::vector<std::vector<unsigned char>> want = {records[0], records[2], records[3]};

    // A megabyte claimed, then the link goes quiet: nothing until the reader says so, then everything.
    {
        auto bytes = lie(1 << 20);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        CQvStreamFramer framer;
        EXPECT_TRUE(Feed(framer, bytes, {64}).empty());
        EXPECT_TRUE(framer.Waiting());
        framer.LinkQuiet();
        EXPECT_FALSE(framer.Waiting());
        EXPECT_EQ(Feed(framer, {}, {1}), want);
    }
    // Fewer bytes claimed than follow: the claim is settled by the bytes alone, nothing is lost.
    {
        auto bytes = lie(uint32_t(rest.size() - 10));
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        CQvStreamFramer framer;
        EXPECT_EQ(Feed(framer, bytes, {64}), want);
        EXPECT_FALSE(framer.Waiting());
        EXPECT_EQ(framer.DroppedBytes(), 48u);
    }
    // A quiet link with a sound record coming in slowly: nothing is given up while nothing waits.
    {
        CQvStreamFramer framer;
        framer.LinkQuiet();
        EXPECT_EQ(Feed(framer, Join(records), {7}), records);
    }
}

TEST(QvStreamFramer, RandomNoiseYieldsNothingAndStaysBounded)
{
    std::mt19937 random(7);
    std::vector<unsigned char> noise(3 << 20);
    for (auto& b : noise)
        b = uint8_t(random());
    // Sprinkle plausible headers claiming long records into the noise.
    const auto record = Records(1)[0];
    for (size_t at = 1000; at + 48 < noise.size(); at += 250000)
        std::memcpy(&noise[at], record.data(), 48);

    CQvStreamFramer framer;
    const auto got = Feed(framer, noise, {65536});
    EXPECT_TRUE(got.empty());
    EXPECT_LE(framer.Buffered(), size_t(QV_MAX_RECORD));

    // The link recovers: a sound record after the noise comes through.
    const auto after = Feed(framer, Join(Records(3)), {65536});
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), Records(3).back());
}
