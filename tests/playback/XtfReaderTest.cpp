/*
 * Feeds small XTF files, built byte by byte with the fixture helpers, to a CXtfReader and checks
 * what each call of ReadPing gives back. A test writes its packets with Make, opens the result
 * together with a recording window, then reads one packet per call. Grey lines, raw samples and
 * navigation come from the reader after a read, while the end of the file is seen as a message
 * posted to the window. The last test reads a real survey recording instead and judges the spread
 * of its grey levels.
 */
#include "playback/XtfReader.h"
#include "platform/AppMessage.h"
#include "support/TestEnvironment.h"
#include "tests/controls/AppMessageRecorder.h"
#include "tests/playback/XtfFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <tuple>

using namespace xtffixture;

namespace
{
class XtfReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder named after the running test keeps the run.xtf of one test apart from that of
        // another.
        folder = testenv::Folder() + info->name() + "/";
        QDir().mkpath(folder);
    }

    // The file name is the same on every call, so a second Make in one test replaces the file of
    // the first. Write the parts, open them and finish reading before calling it again.
    std::string Make(const std::vector<std::vector<unsigned char>>& parts)
    {
        const QString path = folder + "run.xtf";
        EXPECT_TRUE(Write(path, parts));
        return QFile::encodeName(path).toStdString();
    }

    // The messages posted to the window so far.
    std::vector<unsigned> Messages()
    {
        // No event loop runs in these tests, so messages posted to the window are delivered here.
        // The list keeps growing over a test: clear window.received before checking a new file.
        QCoreApplication::sendPostedEvents(&window);
        std::vector<unsigned> m;
        for (const auto& r : window.received)
            m.push_back(r.msg);
        return m;
    }

    // The argument is read before the body runs, so in Line(reader.ReadPing()) the length already
    // belongs to the new ping. A null line becomes an empty vector, which fails a comparison
    // instead of crashing it.
    std::vector<unsigned char> Line(const unsigned char* line) const
    {
        return line ? std::vector<unsigned char>(line, line + reader.SamplesPerLine())
                    : std::vector<unsigned char>{};
    }

    QString folder;
    CAppMessageRecorder window;
    CXtfReader reader;
};

// Comparing the whole list with this one checks that the end was posted exactly once and nothing
// else with it.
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
    // Three skipped packets and two pings: skipped packets count as read, but not as pings.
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
    // The file begins with a packet that is not a ping, so the first line is again due on the
    // second read.
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
}

TEST_F(XtfReaderTest, ChannelCountZeroKeepsThePreviousCountAndTheFileHeaderCountStarts)
{
    ASSERT_TRUE(reader.Open(Make({FileHeader(1, 2), Ping(1, {1, 2}, {3, 4}, true),
                                  Ping(1, {5, 6, 7}, {8, 9, 10}), Ping(1, {11, 12, 13}, {14, 15, 16}, true)}),
                            &window));
    // No ping came before this one, so its channel count can only be the one from the file header.
    // Port samples come first, then starboard: 2 + 2 here, 3 + 3 in the two pings that follow.
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Line(reader.ReadPing()), (std::vector<unsigned char>{11, 12, 13, 14, 15, 16}));
}

TEST_F(XtfReaderTest, PingsWhoseCountsDoNotFitAreSkipped)
{
    // Counts larger than the packet, and counts larger than the ping buffer.
    std::vector<unsigned char> overPacket = Ping(2, {1, 2, 3, 4}, {5, 6, 7, 8});
    // The ping header takes 256 bytes and the sample count stands 42 bytes into the channel header
    // behind it. A count of 4000 two-byte samples asks for 8000 bytes, where the channel was given
    // four samples.
    Put32(overPacket, 256 + 42, 4000);
    std::vector<unsigned char> overBuffer = Ping(1, {1}, {2});
    Put32(overBuffer, 256 + 42, CXtfReader::PingDataSize + 1);
    std::vector<unsigned char> secondOverBuffer = Ping(1, {1}, {2});
    // Each count alone stays below the limit and only the two together pass it: with a buffer of
    // 1000 they would be 501 + 501 = 1002.
    Put32(secondOverBuffer, 256 + 42, CXtfReader::PingDataSize / 2 + 1);
    // The second channel header follows the first one's 64 bytes and its single one-byte sample,
    // so it starts at 256 + 64 + 1 = 321.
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
    // A ping with bad counts is passed over like a foreign packet; it must not be reported as the
    // end of the file.
    EXPECT_TRUE(Messages().empty());
    // Finding the good ping shows that the reader stepped over the bad ones to the right place,
    // whatever their counts claimed.
    ASSERT_NE(reader.ReadPing(), nullptr);
    // The length is in samples, not bytes: 2 + 2 samples of two bytes each give 4.
    EXPECT_EQ(reader.SamplesPerLine(), 4);
}

TEST_F(XtfReaderTest, TruncatedOrBrokenFilesEndCleanly)
{
    // Each channel holds 300 samples of two bytes, so 600 bytes follow each 64-byte channel
    // header. The cut at 333 sample bytes therefore falls in the first channel and splits a sample
    // in half.
    const std::vector<unsigned char> ping =
        Ping(2, std::vector<uint32_t>(300, 1000), std::vector<uint32_t>(300, 2000));
    struct Case
    {
        const char* what;
        // The cut at 9 comes before the packet's length field, which starts at byte 10. The last
        // case keeps the full size, so only its mark is wrong.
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
        // Without this the end message of the previous case would still be in the list and the
        // check for a single one would fail.
        window.received.clear();
        ASSERT_TRUE(reader.Open(Make({FileHeader(2), ping, second}), &window)) << c.what;
        EXPECT_NE(reader.ReadPing(), nullptr) << c.what;
        EXPECT_EQ(reader.ReadPing(), nullptr) << c.what;
        EXPECT_EQ(Messages(), EndMessage) << c.what;
        // The same reader is opened again for each case, so a count of 1 also shows that Open
        // starts the count afresh.
        EXPECT_EQ(reader.PingsRead(), 1) << c.what;
    }

    // A length field below the packet start would never move on.
    std::vector<unsigned char> stuck = OtherPacket(42, 10);
    Put32(stuck, 10, 0);
    window.received.clear();
    ASSERT_TRUE(reader.Open(Make({FileHeader(1), stuck, Ping(1, {1}, {2})}), &window));
    // One read is enough to end the file, although a good ping follows: a length of zero gives no
    // way to step to it.
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(Messages(), EndMessage);
}

TEST_F(XtfReaderTest, OpenRefusesWhatItCannotRead)
{
    std::vector<unsigned char> notXtf = FileHeader(1);
    notXtf[0] = 'Q';
    std::vector<unsigned char> shortHeader = FileHeader(1);
    shortHeader.resize(500);
    // A wrong first byte, two sample sizes other than the 1, 2 and 4 bytes used elsewhere here,
    // and a file that stops inside its header.
    const std::vector<std::vector<unsigned char>> files[] = {
        {notXtf}, {FileHeader(3)}, {FileHeader(0)}, {shortHeader}};
    for (const auto& parts : files)
        EXPECT_FALSE(reader.Open(Make(parts), &window));
    EXPECT_FALSE(reader.Open(QFile::encodeName(folder + "missing.xtf").toStdString(), &window));
    EXPECT_FALSE(reader.IsOpen());
    // A reader that is not open gives no line and posts no end either, so a refused file cannot
    // look like one that was played through.
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(XtfReaderTest, WideSamplesAreStretchedInOrderOverTheWholeLine)
{
    // A ramp over four decades, port and starboard on one scale.
    std::vector<uint32_t> port, starboard;
    for (int i = 0; i < 400; ++i)
    {
        // The exponent runs from 0 to 4, so port climbs from 1 to about 10000 and starboard from 2
        // to about 20000, which still fits two bytes. Times 1000 the top is about 20 million,
        // which needs four.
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
        // Each side is checked by itself, because the line drops where starboard starts: port ends
        // near 10000 and starboard begins at 2.
        EXPECT_TRUE(std::is_sorted(line, line + 400)) << width;
        EXPECT_TRUE(std::is_sorted(line + 400, line + 800)) << width;
        EXPECT_LE(line[0], 2) << width;
        EXPECT_EQ(line[799], 255) << width;
        // The stronger side reads brighter at the same range.
        EXPECT_GT(line[600], line[200]) << width;
        // The median of the line lands at 45 % grey.
        std::vector<unsigned char> sorted(line, line + 800);
        // Only the element at index 400 has to be in its sorted place, so no full sort is needed.
        // 45 % of 255 is 114.75, hence the 115 below.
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
    // All 20 samples are 500, so the darkest and the brightest are equal and the stretch has no
    // range. Which grey comes out is left open; it only has to be the same throughout.
    EXPECT_TRUE(std::all_of(line, line + 20, [&](unsigned char v) { return v == line[0]; }));
}

namespace
{
using Lines = std::vector<std::pair<int, std::vector<unsigned char>>>;

// Every line of the next packet, by window.
Lines NextLines(CXtfReader& reader)
{
    Lines lines;
    // The bytes are copied out, so the lines of one ping can still be compared after later reads.
    // A skipped packet or the end gives an empty list.
    if (reader.ReadPing())
        for (const XtfLine& line : reader.Lines())
            lines.push_back({line.display, std::vector<unsigned char>(reader.LineData(line),
                                                                      reader.LineData(line) + line.count)});
    return lines;
}

} // namespace

TEST_F(XtfReaderTest, PingsGoToTheWindowOfTheirChannels)
{
    // HF pair, LF pair and a sub-bottom channel, as the file header declares them.
    ASSERT_TRUE(reader.Open(
        Make({FileHeaderWithChannels(1, {1, 2, 1, 2, 0}), PingOf(1, {{0, {1, 2}}, {1, {3, 4}}}),
              PingOf(1, {{2, {5}}, {3, {6}}}), PingOf(1, {{4, {7, 8, 9}}}),
              PingOf(1, {{0, {1}}, {1, {2}}, {2, {3}}, {3, {4}}}), PingOf(1, {{5, {10}}, {5, {11}}})}),
        &window));
    // The first number of each entry is the window: channels 0 and 1 go to 0, channels 2 and 3 to
    // 1, and channel 4 to 2. Samples of channels that share a window are joined in channel order.
    const Lines expected[] = {
        {{0, {1, 2, 3, 4}}}, {{1, {5, 6}}},
        {{2, {7, 8, 9}}},    {{0, {1, 2}}, {1, {3, 4}}}, // one packet of both pairs: a line for each window
        {{0, {10, 11}}}, // a channel the header does not describe goes where all always went
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(NextLines(reader), expected[i]) << "ping " << i;
    // The packet that gave two lines counts as one ping.
    EXPECT_EQ(reader.PingsRead(), 5);

    // A third pair of side-scan channels has no window; a ping of more than six channels is skipped.
    std::vector<unsigned char> seven = PingOf(1, {{0, {1}}, {1, {2}}});
    // The channel count stands at byte 4 of the packet. Seven is one more than the reader takes.
    Put16(seven, 4, 7);
    ASSERT_TRUE(reader.Open(Make({FileHeaderWithChannels(1, {1, 2, 1, 2, 1, 2}),
                                  PingOf(1, {{4, {1}}, {5, {2}}}), seven, PingOf(1, {{0, {3}}, {1, {4}}})}),
                            &window));
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(reader.ReadPing(), nullptr);
    EXPECT_EQ(NextLines(reader), (Lines{{0, {3, 4}}}));
    // Neither the pair without a window nor the ping of seven channels counts as read; only the
    // last one does.
    EXPECT_EQ(reader.PingsRead(), 1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(XtfReaderTest, TheRawSamplesAndTheNavigationOfAPingCanBeHad)
{
    std::vector<unsigned char> ping = PingOf(2, {{2, {100, 40000}}, {3, {7, 65535, 0}}});
    // Values go in at their byte offsets and differ from each other, so a field read from the
    // wrong place shows up. The date is a leap day, and 31 + 29 makes it day 60 of the year.
    Put16(ping, 14, 2024);
    ping[16] = 2;
    ping[17] = 29;
    ping[18] = 23;
    ping[19] = 59;
    ping[20] = 58;
    ping[21] = 99;
    Put16(ping, 22, 60);
    Put32(ping, 28, 4711);
    PutF32(ping, 32, 750.0f);
    PutF32(ping, 152, 3.5f);
    PutF64(ping, 160, 56.123456789);
    PutF64(ping, 168, -5.987654321);
    PutF32(ping, 192, 41.5f);
    PutF32(ping, 196, 12.25f);
    PutF32(ping, 204, -2.5f);
    PutF32(ping, 208, 1.75f);
    PutF32(ping, 212, 359.5f);
    // Offsets from 256 on lie in the first channel header, so these three values belong to channel
    // 2 only.
    PutF32(ping, 256 + 4, 50.0f);
    PutF32(ping, 256 + 16, 0.0667f);
    Put16(ping, 256 + 58, 9);
    std::vector<unsigned char> header = FileHeaderWithChannels(2, {1, 2, 1, 2});
    Put16(header, 164, 3);
    ASSERT_TRUE(reader.Open(Make({header, ping}), &window));
    ASSERT_NE(reader.ReadPing(), nullptr);

    EXPECT_EQ(reader.Display(), 1);
    // Raw samples come back unstretched and widened to 32 bits. 40000 and 65535 lie above 32767,
    // so reading them as signed 16-bit numbers would fail here.
    EXPECT_EQ(std::vector<uint32_t>(reader.RawSamples(), reader.RawSamples() + reader.RawCount()),
              (std::vector<uint32_t>{100, 40000, 7, 65535, 0}));
    ASSERT_EQ(reader.Channels().size(), 2u);
    const XtfChannelSpan& port = reader.Channels()[0];
    const XtfChannelSpan& starboard = reader.Channels()[1];
    // The second value is where the channel starts in the raw samples: channel 2 fills places 0
    // and 1, so channel 3 starts at 2 and runs for three.
    EXPECT_EQ(std::make_tuple(port.number, port.first, port.count), std::make_tuple(uint16_t(2), 0u, 2u));
    EXPECT_EQ(std::make_tuple(starboard.number, starboard.first, starboard.count),
              std::make_tuple(uint16_t(3), 2u, 3u));
    EXPECT_FLOAT_EQ(port.slantRange, 50.0f);
    EXPECT_FLOAT_EQ(port.timeDuration, 0.0667f);
    EXPECT_EQ(port.weight, 9);

    EXPECT_EQ(reader.NavUnits(), 3);
    const XtfPingInfo info = reader.PingInfo();
    EXPECT_EQ(std::make_tuple(info.year, info.month, info.day, info.hour, info.minute, info.second,
                              info.hundredths, info.dayOfYear, info.pingNumber),
              std::make_tuple(uint16_t(2024), uint8_t(2), uint8_t(29), uint8_t(23), uint8_t(59), uint8_t(58),
                              uint8_t(99), uint16_t(60), 4711u));
    // Compared exactly, since the reader should hand on the stored double; passing it through a
    // float would lose the last decimals.
    EXPECT_EQ(info.latitude, 56.123456789);
    EXPECT_EQ(info.longitude, -5.987654321);
    EXPECT_EQ(std::make_tuple(info.soundVelocity, info.speed, info.depth, info.altitude, info.pitch,
                              info.roll, info.heading),
              std::make_tuple(750.0f, 3.5f, 41.5f, 12.25f, -2.5f, 1.75f, 359.5f));
}

TEST_F(XtfReaderTest, EachWindowKeepsAScaleOfItsOwn)
{
    std::vector<uint32_t> ramp;
    for (int i = 0; i < 200; ++i)
        ramp.push_back(uint32_t(10 + 50 * i));
    std::vector<uint32_t> bright = ramp;
    // The ramp runs from 10 to 9960, so this one runs from 1000 to 996000, which is why these
    // pings use four-byte samples.
    for (uint32_t& v : bright)
        v *= 100;
    const auto hf = PingOf(4, {{0, ramp}, {1, ramp}});
    const auto lf = PingOf(4, {{2, bright}, {3, bright}});

    // The same HF ping twice, once with a much brighter LF ping between them: the HF picture is the same.
    ASSERT_TRUE(reader.Open(Make({FileHeaderWithChannels(4, {1, 2, 1, 2}), hf, hf}), &window));
    // The two reads run in the order written. They are kept apart because the scale may move from
    // one ping to the next.
    const Lines alone[] = {NextLines(reader), NextLines(reader)};
    ASSERT_TRUE(reader.Open(Make({FileHeaderWithChannels(4, {1, 2, 1, 2}), hf, lf, hf}), &window));
    const Lines first = NextLines(reader);
    const Lines low = NextLines(reader);
    const Lines second = NextLines(reader);
    EXPECT_EQ(first, alone[0]);
    // This is the second HF ping, so it is held against the second one of the file without LF. A
    // scale shared by both windows would have been moved by the LF ping between them.
    EXPECT_EQ(second, alone[1]);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].first, 1);
    // The LF picture is stretched on its own samples, not washed out by the HF ones: a hundred times
    // brighter, it reads as the HF ramp does (within the histogram's steps).
    ASSERT_EQ(low[0].second.size(), first[0].second.size());
    for (size_t i = 0; i < low[0].second.size(); ++i)
        ASSERT_NEAR(low[0].second[i], first[0].second[i], 6) << "sample " << i;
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
        // Null can mean a skipped packet as well as the end, so the loop is left to AtEnd to
        // finish.
        if (!line)
            continue;
        ++lines;
        ASSERT_EQ(reader.SamplesPerLine(), 2048);
        for (int i = 0; i < 2048; ++i)
            ++histogram[line[i]];
    }
    EXPECT_EQ(lines, 461);
    // As many packets as lines: each packet of this recording gave a line.
    EXPECT_EQ(reader.PacketsRead(), 461);

    // Legible: the grey levels are spread, neither crushed into black (beyond the empty water column
    // below the first return, about a tenth of each ping) nor burnt out into white.
    const double total = 461.0 * 2048.0;
    EXPECT_LT(double(histogram[0]) / total, 0.15);
    EXPECT_LT(double(histogram[255]) / total, 0.02);
    uint64_t sum = 0;
    int median = 0;
    // The condition does the adding: levels are summed from black upwards until half of the 944128
    // samples are reached, and median stops at that level. The bound is tested first, so the index
    // stays within the 256 entries.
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
