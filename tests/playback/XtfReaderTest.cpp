#include "playback/XtfReader.h"
#include "platform/AppMessage.h"
#include "support/TestEnvironment.h"
#include "tests/controls/AppMessageRecorder.h"
#include "tests/playback/XtfFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

using namespace xtffixture;

namespace
{
class XtfReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testenv::Folder() + info->name() + "/";
        QDir().mkpath(folder);
    }

    std::string Make(const std::vector<std::vector<unsigned char>>& parts)
    {
        const QString path = folder + "run.xtf";
        EXPECT_TRUE(Write(path, parts));
        return QFile::encodeName(path).toStdString();
    }

    // The messages posted to the window so far.
    std::vector<unsigned> Messages()
    {
        QCoreApplication::sendPostedEvents(&window);
        std::vector<unsigned> m;
        for (const auto& r : window.received)
            m.push_back(r.msg);
        return m;
    }

    std::vector<unsigned char> Line(const unsigned char* line) const
    {
        return line ? std::vector<unsigned char>(line, line + reader.SamplesPerLine())
                    : std::vector<unsigned char>{};
    }

    QString folder;
    CAppMessageRecorder window;
    CXtfReader reader;
};

const std::vector<unsigned> EndMessage{AppMsg::PlaybackFileDone};
} // namespace

TEST_F(XtfReaderTest, OneByteSamplesComeBackAsStoredAndOtherPacketsAreSkipped)
{
    ASSERT_TRUE(reader.Open(Make({FileHeader(1), OtherPacket(42, 50), Ping(1, {1, 2, 3}, {4, 5, 6}),
                                  OtherPacket(3, 7), OtherPacket(42, 0), Ping(1, {9, 8}, {7, 6}, false)}),
                            &window));

    // Each tick reads one packet: a skipped packet gives nothing, and the next tick goes on.
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reader.SamplesPerLine(), 6);
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{9, 8, 7, 6}));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(reader.PacketsRead(), 5);
    EXPECT_EQ(reader.PingsRead(), 2);

    // The end is told once, however often the timer ticks before it has been handled.
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Messages(), EndMessage);
    EXPECT_TRUE(reader.AtEnd());

    // A rewind starts from the first packet again.
    ASSERT_TRUE(reader.Rewind());
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

TEST_F(XtfReaderTest, ChannelCountZeroKeepsThePreviousCountAndTheFileHeaderCountStarts)
{
    ASSERT_TRUE(reader.Open(Make({FileHeader(1, 2), Ping(1, {1, 2}, {3, 4}, true),
                                  Ping(1, {5, 6, 7}, {8, 9, 10}), Ping(1, {11, 12, 13}, {14, 15, 16}, true)}),
                            &window));
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{11, 12, 13, 14, 15, 16}));
}

TEST_F(XtfReaderTest, PingsWhoseCountsDoNotFitAreSkipped)
{
    // Counts larger than the packet, and counts larger than the ping buffer.
    std::vector<unsigned char> overPacket = Ping(2, {1, 2, 3, 4}, {5, 6, 7, 8});
    Put32(overPacket, 256 + 42, 4000);
    std::vector<unsigned char> overBuffer = Ping(1, {1}, {2});
    Put32(overBuffer, 256 + 42, CXtfReader::PingDataSize + 1);
    std::vector<unsigned char> secondOverBuffer = Ping(1, {1}, {2});
    Put32(secondOverBuffer, 256 + 42, CXtfReader::PingDataSize / 2 + 1);
    Put32(secondOverBuffer, 256 + 64 + 1 + 42, CXtfReader::PingDataSize / 2 + 1);
    // A packet too short for its own ping header.
    std::vector<unsigned char> shortPacket = PacketStart(0);
    shortPacket.resize(100, 0);
    Seal(shortPacket);

    ASSERT_TRUE(reader.Open(Make({FileHeader(2), overPacket, overBuffer, secondOverBuffer, shortPacket,
                                  Ping(2, {100, 200}, {300, 400})}),
                            &window));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reader.ReadPing(), nullptr) << "packet " << i;
    EXPECT_TRUE(Messages().empty());
    ASSERT_NE(reader.ReadPing(), nullptr);
    EXPECT_EQ(reader.SamplesPerLine(), 4);
}

TEST_F(XtfReaderTest, TruncatedOrBrokenFilesEndCleanly)
{
    const std::vector<unsigned char> ping =
        Ping(2, std::vector<uint32_t>(300, 1000), std::vector<uint32_t>(300, 2000));
    struct Case
    {
        const char* what;
        size_t keep; // bytes of the second ping that remain
        bool breakMagic;
    } cases[] = {
        {"inside the packet start", 9, false},
        {"inside the ping header", 100, false},
        {"inside a channel header", 256 + 30, false},
        {"inside the samples", 256 + 64 + 333, false},
        {"a packet without its mark", ping.size(), true},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> second = ping;
        if (c.breakMagic)
            second[0] = 0;
        second.resize(c.keep);
        window.received.clear();
        ASSERT_TRUE(reader.Open(Make({FileHeader(2), ping, second}), &window)) << c.what;
        EXPECT_NE(reader.ReadPing(), nullptr) << c.what;
        EXPECT_EQ(reader.ReadPing(), nullptr) << c.what;
        EXPECT_EQ(Messages(), EndMessage) << c.what;
        EXPECT_EQ(reader.PingsRead(), 1) << c.what;
    }

    // A length field below the packet start would never move on.
    std::vector<unsigned char> stuck = OtherPacket(42, 10);
    Put32(stuck, 10, 0);
    window.received.clear();
    ASSERT_TRUE(reader.Open(Make({FileHeader(1), stuck, Ping(1, {1}, {2})}), &window));
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Messages(), EndMessage);
}

TEST_F(XtfReaderTest, OpenRefusesWhatItCannotRead)
{
    std::vector<unsigned char> notXtf = FileHeader(1);
    notXtf[0] = 'Q';
    std::vector<unsigned char> shortHeader = FileHeader(1);
    shortHeader.resize(500);
    const std::vector<std::vector<unsigned char>> files[] = {
        {notXtf}, {FileHeader(3)}, {FileHeader(0)}, {shortHeader}};
    for (const auto& parts : files)
        EXPECT_FALSE(reader.Open(Make(parts), &window));
    EXPECT_FALSE(reader.Open(QFile::encodeName(folder + "missing.xtf").toStdString(), &window));
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(XtfReaderTest, WideSamplesAreStretchedInOrderOverTheWholeLine)
{
    // A ramp over four decades, port and starboard on one scale.
    std::vector<uint32_t> port, starboard;
    for (int i = 0; i < 400; ++i)
    {
        port.push_back(uint32_t(std::pow(10.0, 4.0 * i / 399.0)));
        starboard.push_back(port.back() * 2);
    }
    for (int width : {2, 4})
    {
        std::vector<uint32_t> p = port, s = starboard;
        if (width == 4)
            for (auto* v : {&p, &s})
                for (uint32_t& x : *v)
                    x *= 1000; // beyond 16 bits
        ASSERT_TRUE(reader.Open(Make({FileHeader(uint16_t(width)), Ping(width, p, s)}), &window)) << width;
        const unsigned char* line = reader.ReadPing();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(reader.SamplesPerLine(), 800);
        EXPECT_TRUE(std::is_sorted(line, line + 400)) << width;
        EXPECT_TRUE(std::is_sorted(line + 400, line + 800)) << width;
        EXPECT_LE(line[0], 2) << width;
        EXPECT_EQ(line[799], 255) << width;
        // The stronger side reads brighter at the same range.
        EXPECT_GT(line[600], line[200]) << width;
        // The median of the line lands at 45 % grey.
        std::vector<unsigned char> sorted(line, line + 800);
        std::nth_element(sorted.begin(), sorted.begin() + 400, sorted.end());
        EXPECT_NEAR(sorted[400], 115, 8) << width;
    }
}

TEST_F(XtfReaderTest, AFlatPingDoesNotDivideByZero)
{
    ASSERT_TRUE(reader.Open(
        Make({FileHeader(2), Ping(2, std::vector<uint32_t>(10, 500), std::vector<uint32_t>(10, 500))}),
        &window));
    const unsigned char* line = reader.ReadPing();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(std::all_of(line, line + 20, [&](unsigned char v) { return v == line[0]; }));
}

TEST(XtfRecording, TheSharedWreckSurveyReadsPingByPing)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not read";
    CXtfReader reader;
    CAppMessageRecorder window;
    ASSERT_TRUE(reader.Open(QFile::encodeName(data + "/scotsman-iver2.xtf").toStdString(), &window));
    EXPECT_EQ(reader.BytesPerSample(), 2);

    std::vector<uint64_t> histogram(256, 0);
    int lines = 0;
    while (!reader.AtEnd())
    {
        const unsigned char* line = reader.ReadPing();
        if (!line)
            continue;
        ++lines;
        ASSERT_EQ(reader.SamplesPerLine(), 2048);
        for (int i = 0; i < 2048; ++i)
            ++histogram[line[i]];
    }
    EXPECT_EQ(lines, 461);
    EXPECT_EQ(reader.PacketsRead(), 461);

    // Legible: the grey levels are spread, neither crushed into black (beyond the empty water column
    // below the first return, about a tenth of each ping) nor burnt out into white.
    const double total = 461.0 * 2048.0;
    EXPECT_LT(double(histogram[0]) / total, 0.15);
    EXPECT_LT(double(histogram[255]) / total, 0.02);
    uint64_t sum = 0;
    int median = 0;
    for (; median < 256 && double(sum += histogram[size_t(median)]) < total / 2; ++median)
    {
    }
    EXPECT_GT(median, 90);
    EXPECT_LT(median, 160);
    int used = 0;
    for (uint64_t n : histogram)
        used += n > 0 ? 1 : 0;
    EXPECT_GT(used, 200);
}
