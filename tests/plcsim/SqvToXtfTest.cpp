// sqv2xtf: a ".sqv" recording as an XTF file, read back by the console's own XTF reader.
#include "plcsim/SqvToXtf.h"
#include "intake/RecordIntake.h"
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "playback/XtfReader.h"
#include "plcsim/Recorder.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace sqv2xtf;

namespace
{
constexpr double Pi = 3.14159265358979323846;
// Multiplying by Rad turns degrees into radians and dividing turns radians into degrees. The fixes
// below hold latitude and longitude in radians while the XTF side is checked in degrees, so an
// expected 0.15 / Rad is about 8.594 degrees.
constexpr double Rad = Pi / 180.0;
constexpr uint32_t HF = QvDevice::SssHf, LF = QvDevice::SssLf, SBP = QvDevice::Sbp;
constexpr double T0 = 1700000000.0; // 2023-11-14 22:13:20 UTC

// What the record road hands to the three sonar windows.
class CLineCollector : public ISideScanSink, public ISubBottomSink
{
public:
    // Indexed by window: a side-scan line goes to the slot of its sonar value, a sub-bottom line
    // to slot 2. ReducedLines takes the same index from the XTF display number, which is why the
    // two results can be compared slot by slot.
    std::array<std::vector<std::vector<unsigned char>>, 3> lines;

    void OnSideScan(const SideScanLine& line) override
    {
        // The samples are copied, because SqvLines refills its one record buffer for the next
        // record while these lines are kept until the end.
        lines[size_t(line.sonar)].emplace_back(line.samples, line.samples + line.count);
    }
    void OnSubBottom(const SubBottomLine& line) override
    {
        lines[2].emplace_back(line.samples, line.samples + line.count);
    }
};

using WindowLines = std::array<std::vector<std::vector<unsigned char>>, 3>;

// Every record of the recording through the console's intake, as the QV player plays it (with the
// EdgeTech scaling of every sonar on or off).
WindowLines SqvLines(const fs::path& path, bool scaling = false)
{
    // The message box and the clock are declared before the intake that takes them, so they are
    // destroyed after it.
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake(boxes, clock);
    // The scalers are set before the first record goes in, so the whole recording is played in one
    // mode. The flag has to match Options::scale of the conversion that the result is compared
    // with.
    for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
        intake.Scaler(i).SetEnabled(scaling);
    CLineCollector out;
    CRecordSinks sinks;
    sinks.SubscribeAll(&out);
    CRecordIntake::Receivers to;
    to.sinks = &sinks;
    intake.SetReceivers(to);
    CQvFile file;
    EXPECT_TRUE(file.Open(path.c_str(), QV_FILE_READ));
    // The buffer is as large as the limit passed to Read, so a record of the greatest permitted
    // size fits. Size is set by each Read and is what goes on to the intake.
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    const unsigned long max = QV_MAX_RECORD;
    const bool flag = false;
    // The loop ends at the first Read that fails, be it the end of the file or damage. Callers
    // therefore get the lines up to that point and no sign of which it was.
    while (file.Read(buffer.data(), size, max, flag, nullptr))
    {
        CRecordIntake::DataCallback(&intake, buffer.data(), size);
        // Events posted to the intake are dispatched here by hand, since no event loop runs in the
        // test. Doing so after each record, before the next Read refills the buffer, also keeps
        // the lines in recording order.
        QCoreApplication::sendPostedEvents(&intake);
    }
    return out.lines;
}

// One ping copied out of the reader, so it stays valid while reading goes on. The samples of all
// its channels lie one after another in raw, and each span in channels says by its first and count
// which stretch belongs to that channel.
struct XtfPing
{
    // Window numbers of the ping's lines: 0 for HF, 1 for LF, 2 for sub-bottom, as the tests below
    // expect them.
    std::vector<int> displays;
    std::vector<uint32_t> raw;
    std::vector<XtfChannelSpan> channels;
    XtfPingInfo info;
};

// Every ping of an XTF file as the console's reader gives it.
std::vector<XtfPing> ReadXtf(const fs::path& path, bool* endedCleanly = nullptr)
{
    CXtfReader reader;
    QObject window;
    std::vector<XtfPing> pings;
    EXPECT_TRUE(reader.Open(path.string(), &window)) << path;
    // IsOpen is asked as well, so that after a failed Open, which EXPECT_TRUE only records, the
    // loop is skipped and the result is empty.
    while (reader.IsOpen() && !reader.AtEnd())
    {
        // A read that yields no ping does not end the loop; AtEnd and IsOpen decide that. Such a
        // read adds nothing to pings, which is what the count comparison after the loop looks at.
        if (!reader.ReadPing())
            continue;
        XtfPing ping;
        for (const XtfLine& line : reader.Lines())
            ping.displays.push_back(line.display);
        ping.raw.assign(reader.RawSamples(), reader.RawSamples() + reader.RawCount());
        ping.channels = reader.Channels();
        ping.info = reader.PingInfo();
        pings.push_back(ping);
    }
    // Clean means that the reader counted exactly as many packets as pings were kept. A packet
    // that was counted but gave no ping makes this false.
    if (endedCleanly)
        *endedCleanly = reader.PacketsRead() == int(pings.size());
    return pings;
}

// The XTF pings cut to the 8 bits the record road shows (bits 4 to 11), line by line per window.
WindowLines ReducedLines(const std::vector<XtfPing>& pings)
{
    WindowLines lines;
    for (const XtfPing& ping : pings)
    {
        std::vector<unsigned char> line;
        // The cut is a shift and a mask with no clamping: 0x123 becomes 0x12 and 0x7FF1 becomes
        // 0xFF, the bits above bit 11 being dropped.
        for (uint32_t v : ping.raw)
            line.push_back(static_cast<unsigned char>((v >> 4) & 0xFF));
        // The first display number places the whole ping, all channels joined into one line. A
        // ping that goes to no window is left out.
        if (!ping.displays.empty())
            lines[size_t(ping.displays.front())].push_back(line);
    }
    return lines;
}

// Builds a whole side-scan record, both sides given near range first. The default exponents
// differ, 8 for port and 9 for starboard, so a conversion that swapped the sides would show in the
// channel weights. One interval serves both sides: 50000 ns is 50 microseconds a sample.
std::vector<unsigned char> SideScan(uint32_t device, double at, std::vector<uint16_t> port,
                                    std::vector<uint16_t> starboard, uint32_t intervalNs = 50000,
                                    int16_t portExponent = 8, int16_t starboardExponent = 9)
{
    QvSideScanPing ping;
    ping.port = std::move(port);
    ping.starboard = std::move(starboard);
    ping.portIntervalNs = ping.starboardIntervalNs = intervalNs;
    ping.portExponent = portExponent;
    ping.starboardExponent = starboardExponent;
    return QvBuildSideScan(device, QvTimeFromUnix(at), ping);
}

// Builds a sub-bottom record from the real and imaginary parts of each sample, given as two lists
// of equal length. What the XTF is expected to hold is their magnitude: re 3 with im 4 gives 5.
std::vector<unsigned char> SbpPing(double at, std::vector<int16_t> re, std::vector<int16_t> im,
                                   int16_t exponent = 9)
{
    QvSubBottomPing ping;
    ping.re = std::move(re);
    ping.im = std::move(im);
    ping.intervalNs = 20000;
    ping.exponent = exponent;
    return QvBuildSubBottom(SBP, QvTimeFromUnix(at), ping);
}

// Builds a navigation record with latitude and longitude in radians but the heading in degrees,
// converted here. The same moment goes into the record's header and the navigation's own stamp.
// Altitude, speed, pitch and roll are the same in every fix, so between two of them only the
// arguments can change.
std::vector<unsigned char> Fix(double at, double latitude, double longitude, double yawDegrees,
                               double depth = 40.0)
{
    QvNavigation nav;
    nav.stamp = QvTimeFromUnix(at);
    nav.latitude = latitude;
    nav.longitude = longitude;
    nav.yaw = float(yawDegrees * Rad);
    nav.depth = depth;
    nav.altitude = 12.0;
    nav.speed = 2.0f;
    nav.pitch = float(-1.0 * Rad);
    nav.roll = float(2.0 * Rad);
    return QvBuildNavigation(11004, nav.stamp, nav);
}

// The same payload in a record whose frame is sound, with a field patched to lie.
std::vector<unsigned char> Lying(const std::vector<unsigned char>& record, size_t payloadOffset,
                                 uint32_t value)
{
    // Only the payload is kept; the header and the CRC are stripped because the writer below makes
    // new ones.
    std::vector<unsigned char> payload(record.begin() + QV_HEADER_SIZE, record.end() - QV_CRC_SIZE);
    // Writes the value as four bytes, lowest first. The offset counts from the start of the
    // payload and must leave room for all four.
    for (int i = 0; i < 4; ++i)
        payload[payloadOffset + size_t(i)] = uint8_t(value >> (8 * i));
    const auto* h = reinterpret_cast<const tagRECORDHEADERQVVERSION4*>(record.data());
    const QvTime time{h->time.year, h->time.day, h->time.seconds, h->time.hours, h->time.minutes};
    // The record is built anew so that its CRC fits the patched payload. Patching the bytes in
    // place would give a CRC error, which is a different case: reading stops there, while a record
    // with a sound frame can be skipped.
    CQvRecordWriter w(h->recordType, h->device, time);
    w.Bytes(payload.data(), payload.size());
    return w.Finish();
}

// Gives each test a folder of its own, named after the test, together with helpers to write
// recordings into it and look at what a conversion left. The folder is not removed afterwards, so
// its files can be inspected after a failure.
class SqvToXtfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::path(testenv::Folder().toStdString()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Whatever an earlier run left is cleared first. An old .xtf would otherwise make Convert
        // refuse with OutputExists, since most tests here do not ask for overwriting.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    // Writes the records back to back with nothing between them, so a record's offset in the file
    // is the sum of the sizes before it. Saving under a name already used replaces the file, which
    // tests with several cases rely on.
    fs::path Save(const std::string& name, const std::vector<std::vector<unsigned char>>& records)
    {
        const fs::path path = folder / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& r : records)
            out.write(reinterpret_cast<const char*>(r.data()), std::streamsize(r.size()));
        return path;
    }
    static std::string Contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Files the conversion left besides those the test made.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().string().find(".partial") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }

    fs::path folder;
};
} // namespace

TEST(NavigationTrack, TheFixOfAMomentLiesOnTheWayBetweenItsNeighboursTheShortWayRound)
{
    CNavigationTrack track;
    NavFix fix;
    EXPECT_FALSE(track.At(T0, fix)) << "no fix, no navigation";

    // The values are time, latitude, longitude, speed, depth, altitude, roll, pitch and heading,
    // with angles in radians. The heading goes from 359 to 3 degrees between the first two fixes,
    // so plain averaging would give 181 instead of 1.
    track.Add({T0 + 10, 0.1, -0.1, 2.0, 40.0, 10.0, 0.01, -0.02, 359 * Rad});
    track.Add({T0 + 11, 0.2, -0.3, 3.0, 42.0, 12.0, 0.03, 0.02, 3 * Rad});
    track.Add({T0 + 9, 0.0, 0.0, 1.0, 38.0, 8.0, 0.0, 0.0, 350 * Rad}); // late: it goes first
    ASSERT_EQ(track.Size(), 3u);

    // Expected latitudes and longitudes are in radians, headings in degrees. At T0 + 10.25 a
    // quarter of the 4 degree turn from 359 is done, giving 360, which must come out as 0. At T0 +
    // 9.5 the heading is midway between 350 and 359, so 354.5.
    struct Case
    {
        double t, latitude, longitude, depth, altitude, heading;
    } cases[] = {
        {T0 + 10.5, 0.15, -0.2, 41.0, 11.0, 1.0},    // across north, not back through south
        {T0 + 10.25, 0.125, -0.15, 40.5, 10.5, 0.0}, // exactly north
        {T0 + 9.5, 0.05, -0.05, 39.0, 9.0, 354.5},
        {T0 + 1, 0.0, 0.0, 38.0, 8.0, 350.0},  // before the first fix: the first holds
        {T0 + 50, 0.2, -0.3, 42.0, 12.0, 3.0}, // after the last: the last holds
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(track.At(c.t, fix));
        const XtfPingNavigation x = ToXtf(fix);
        EXPECT_NEAR(x.latitude, c.latitude / Rad, 1e-9) << c.t - T0;
        EXPECT_NEAR(x.longitude, c.longitude / Rad, 1e-9) << c.t - T0;
        EXPECT_NEAR(x.depth, c.depth, 1e-4) << c.t - T0;
        EXPECT_NEAR(x.altitude, c.altitude, 1e-4) << c.t - T0;
        // The difference is folded into -180 to 180 before it is compared, so 359.9999 against an
        // expected 0 counts as -0.0001 and not as almost a full turn. The two checks that follow
        // pin the range itself, with 360 excluded.
        const double heading = std::fmod(x.heading - c.heading + 540.0, 360.0) - 180.0;
        EXPECT_NEAR(heading, 0.0, 1e-3) << c.t - T0;
        EXPECT_GE(x.heading, 0.0f);
        EXPECT_LT(x.heading, 360.0f);
    }
    ASSERT_TRUE(track.At(T0 + 10.5, fix));
    const XtfPingNavigation x = ToXtf(fix);
    // The fix holds metres per second: halfway between 2 and 3 is 2.5, times 3600 / 1852 is about
    // 4.86 knots.
    EXPECT_NEAR(x.speed, 2.5 * 3600.0 / 1852.0, 1e-4) << "knots";
    EXPECT_NEAR(x.roll, 0.02 / Rad, 1e-4);
    EXPECT_NEAR(x.pitch, 0.0, 1e-4);
}

TEST(SqvTime, RecordTimesBecomeCalendarDaysAndDamagedTimesAreRefused)
{
    // Each time is year, day of the year, seconds, hours, minutes. Day 60 is 29 February in 2024
    // (31 + 29) but 1 March in 2023 (31 + 28 + 1), and day 366 exists only in the leap year.
    // Seconds of 59.9999 must give second 59 and hundredths 99: cut off, not rounded up to a
    // second 60. Refused are days, hours and minutes out of range, negative or NaN seconds, and a
    // year before 1970.
    struct Case
    {
        QvTime time;
        bool valid;
        uint8_t month, day, second, hundredths;
    } cases[] = {
        {{2024, 60, 12.5f, 1, 2}, true, 2, 29, 12, 50},
        {{2023, 60, 0.0f, 0, 0}, true, 3, 1, 0, 0},
        {{2024, 366, 59.9999f, 23, 59}, true, 12, 31, 59, 99},
        {{2023, 1, 7.0f, 0, 0}, true, 1, 1, 7, 0},
        {{2023, 366, 0.0f, 0, 0}, false, 0, 0, 0, 0},
        {{2023, 0, 0.0f, 0, 0}, false, 0, 0, 0, 0},
        {{2023, 10, 0.0f, 24, 0}, false, 0, 0, 0, 0},
        {{2023, 10, 0.0f, 0, 60}, false, 0, 0, 0, 0},
        {{2023, 10, -1.0f, 0, 0}, false, 0, 0, 0, 0},
        {{2023, 10, std::nanf(""), 0, 0}, false, 0, 0, 0, 0},
        {{1969, 10, 0.0f, 0, 0}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        double seconds = 0.0;
        ASSERT_EQ(UnixSeconds(c.time, seconds), c.valid) << c.time.year << "/" << c.time.day;
        if (!c.valid)
            continue;
        const XtfPingTime x = PingTime(c.time);
        EXPECT_EQ(std::make_tuple(x.month, x.day, x.second, x.hundredths, x.dayOfYear),
                  std::make_tuple(c.month, c.day, c.second, c.hundredths, c.time.day))
            << c.time.year << "/" << c.time.day;
    }
    // Round trips at the edges: the start of Unix time, 29 February 2000, a fraction of a second,
    // and the last half second of 2099.
    for (double t : {0.0, 951782400.0, T0 + 0.25, 4102444799.5})
    {
        double back = 0.0;
        ASSERT_TRUE(UnixSeconds(QvTimeFromUnix(t), back));
        EXPECT_NEAR(back, t, 1e-4);
    }
}

TEST_F(SqvToXtfTest, EveryPingBecomesASonarPacketOnItsChannelsWithTheNavigationOfItsMoment)
{
    QvSonarSettings settings;
    // The HF ping stands before the LF ping though its time is later, and the second fix comes
    // after all the pings. The output must keep the order of the recording, and each ping must
    // still be interpolated towards a fix that lies further on in the file.
    const fs::path in =
        Save("run.sqv", {QvBuildSonarSettings(11003, QvTimeFromUnix(T0), settings), Fix(T0, 0.1, 0.2, 359),
                         SideScan(HF, T0 + 0.5, {0x100, 0x200, 0x300}, {0x400, 0x500}),
                         SideScan(LF, T0 + 0.25, {1, 2}, {3, 4}, 80000, 9, 8),
                         SbpPing(T0 + 0.75, {3, -6, 0}, {4, 8, 0}), Fix(T0 + 1, 0.2, 0.3, 3, 42.0)});
    const fs::path out = folder / "run.xtf";
    const Result r = Convert(in.string(), out.string());
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;
    // The sonar settings record counts neither as a ping nor as a fix, and not as unreadable
    // either.
    EXPECT_EQ(std::make_tuple(r.hfPings, r.lfPings, r.subBottomPings, r.fixes, r.unreadable),
              std::make_tuple(1ull, 1ull, 1ull, 2ull, 0ull));

    bool clean = false;
    const std::vector<XtfPing> pings = ReadXtf(out, &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(pings.size(), 3u);

    // HF on channels 0 and 1, to the HF window; the port side far range first, as side-scan programs
    // draw it.
    const XtfPing& hf = pings[0];
    EXPECT_EQ(hf.displays, std::vector<int>{0});
    EXPECT_EQ(hf.raw, (std::vector<uint32_t>{0x300, 0x200, 0x100, 0x400, 0x500}));
    ASSERT_EQ(hf.channels.size(), 2u);
    EXPECT_EQ(std::make_tuple(hf.channels[0].number, hf.channels[1].number), std::make_tuple(0, 1));
    // Slant range is samples times interval times the sound velocity the ping carries: 3 x 50
    // microseconds x 750 is 0.1125, and the two starboard samples give 0.075.
    EXPECT_NEAR(hf.channels[0].slantRange, 3 * 50e-6 * 750.0, 1e-6);
    EXPECT_NEAR(hf.channels[1].slantRange, 2 * 50e-6 * 750.0, 1e-6);
    EXPECT_NEAR(hf.channels[0].timeDuration, 3 * 50e-6, 1e-9);
    // Without scaling, the weight of each channel is the exponent its side was recorded with.
    EXPECT_EQ(std::make_tuple(hf.channels[0].weight, hf.channels[1].weight), std::make_tuple(8, 9));
    // Half way between the fixes, the heading across north.
    EXPECT_NEAR(hf.info.latitude, 0.15 / Rad, 1e-9);
    EXPECT_NEAR(hf.info.longitude, 0.25 / Rad, 1e-9);
    EXPECT_NEAR(hf.info.heading, 1.0, 1e-3) << "across north";
    EXPECT_NEAR(hf.info.depth, 41.0, 1e-4);
    EXPECT_NEAR(hf.info.altitude, 12.0, 1e-4);
    EXPECT_NEAR(hf.info.speed, 2.0 * 3600.0 / 1852.0, 1e-4);
    EXPECT_NEAR(hf.info.pitch, -1.0, 1e-4);
    EXPECT_NEAR(hf.info.roll, 2.0, 1e-4);
    EXPECT_EQ(hf.info.soundVelocity, 750.0f);
    EXPECT_EQ(hf.info.pingNumber, 1u);
    // T0 falls on a whole second, 22:13:20, so half a second later gives hundredths 50. 14
    // November is day 304 + 14 = 318 of 2023.
    EXPECT_EQ(std::make_tuple(hf.info.year, hf.info.month, hf.info.day, hf.info.hour, hf.info.minute,
                              hf.info.second, hf.info.hundredths, hf.info.dayOfYear),
              std::make_tuple(uint16_t(2023), uint8_t(11), uint8_t(14), uint8_t(22), uint8_t(13), uint8_t(20),
                              uint8_t(50), uint16_t(318)));

    // LF on 2 and 3, to the LF window.
    const XtfPing& lf = pings[1];
    EXPECT_EQ(lf.displays, std::vector<int>{1});
    EXPECT_EQ(lf.raw, (std::vector<uint32_t>{2, 1, 3, 4}));
    EXPECT_EQ(std::make_tuple(lf.channels[0].number, lf.channels[1].number), std::make_tuple(2, 3));
    // A quarter of the way from 0.1 to 0.2 is 0.125. The heading, a quarter of the way from 359 to
    // 3, is due north, so the next check folds it to accept 359.9999 as well as 0.0001.
    EXPECT_NEAR(lf.info.latitude, 0.125 / Rad, 1e-9);
    EXPECT_NEAR(std::remainder(lf.info.heading, 360.0), 0.0, 1e-3) << "north";

    // The sub-bottom envelope on channel 4, to the sub-bottom window.
    const XtfPing& sbp = pings[2];
    EXPECT_EQ(sbp.displays, std::vector<int>{2});
    // The magnitudes: (3, 4) gives 5, (-6, 8) gives 10, (0, 0) gives 0. Unlike the port side, the
    // order is unchanged.
    EXPECT_EQ(sbp.raw, (std::vector<uint32_t>{5, 10, 0}));
    ASSERT_EQ(sbp.channels.size(), 1u);
    EXPECT_EQ(sbp.channels[0].number, 4);
    EXPECT_NEAR(sbp.channels[0].slantRange, 3 * 20e-6 * 750.0, 1e-6);
    EXPECT_EQ(sbp.channels[0].weight, 9);
    EXPECT_NEAR(sbp.info.latitude, 0.175 / Rad, 1e-9);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SqvToXtfTest, EveryChannelCarriesItsSonarsFrequency)
{
    const fs::path in =
        Save("freq.sqv", {SideScan(LF, T0 + 0.1, {1, 2}, {3}), SideScan(HF, T0 + 0.2, {4}, {5, 6}),
                          SbpPing(T0 + 0.3, {1, 2}, {3, 4})});
    const fs::path out = folder / "freq.xtf";
    ASSERT_EQ(Convert(in.string(), out.string()).outcome, Outcome::Done);
    // The file is examined byte by byte here instead of through the reader, so the fields are
    // checked at their places in the format.
    const std::string bytes = Contents(out);
    const auto u16 = [&](size_t at)
    { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    const auto f32 = [&](size_t at)
    {
        // The four bytes are copied into a float, as reading them through a cast pointer would
        // break the aliasing rules. This takes the machine to be little-endian, as the file is.
        float f;
        std::memcpy(&f, bytes.data() + at, 4);
        return f;
    };
    ASSERT_GT(bytes.size(), 1024u);
    // The file header's entry of each channel (128 bytes each from offset 256): the frequency at 32, in kHz.
    const float declared[] = {540.0f, 540.0f, 120.0f, 120.0f, 9.0f};
    // The header lists the channels by number, HF first, whatever order the pings come in. Here
    // the LF ping is recorded first, so the packets below start with 120 while the header starts
    // with 540.
    for (size_t c = 0; c < std::size(declared); ++c)
        EXPECT_EQ(f32(256 + 128 * c + 32), declared[c]) << "channel " << c;
    // Each packet's channel headers (64 bytes each after the 256-byte ping header): the frequency at 26,
    // in whole kHz.
    const std::vector<std::vector<unsigned>> expected = {{120, 120}, {540, 540}, {9}};
    std::vector<std::vector<unsigned>> found;
    // Packets start after the 1024 bytes of file header. A step is taken only where a whole
    // 256-byte ping header is left, so the fields read from it are inside the file.
    for (size_t at = 1024; at + 256 <= bytes.size();)
    {
        // The packet's length is 32 bits, put together from two 16-bit halves. The check that
        // follows ends the test if it is under 256; a length of 0 would otherwise keep the loop at
        // the same place for good.
        const size_t length = u16(at + 10) | size_t(u16(at + 12)) << 16;
        ASSERT_GE(length, 256u);
        std::vector<unsigned> packet;
        size_t channel = at + 256;
        for (unsigned c = 0; c < u16(at + 4); ++c)
        {
            packet.push_back(u16(channel + 26));
            // The next channel header lies behind this one's 64 bytes and its samples, two bytes
            // each: the LF port channel with 2 samples takes 64 + 4 = 68 bytes.
            channel += 64 + 2 * size_t(u16(channel + 42));
        }
        found.push_back(packet);
        // The step uses the length from the header and not the sum over the channels, so anything
        // after the last channel's samples is passed over too.
        at += length;
    }
    EXPECT_EQ(found, expected);
}

TEST_F(SqvToXtfTest, ScalingBringsEveryPingOfAChannelToItsLowestExponentAsTheConsoleShowsIt)
{
    const fs::path in =
        Save("bands.sqv",
             {SideScan(HF, T0 + 0.1, {0x123, 0x7FF1}, {0x455, 0x3}, 50000, 8, 9),
              SideScan(HF, T0 + 0.2, {0x123, 0x7FF1}, {0x455, 0x3}, 50000, 9, 10),
              SideScan(HF, T0 + 0.3, {0x123, 0x7FF1}, {0x455, 0x3}, 50000, 8, 9),
              SideScan(LF, T0 + 0.4, {0x801, 0x999}, {0x1001}, 50000, 11, 11),
              SbpPing(T0 + 0.5, {301, -977}, {-45, 4001}), SbpPing(T0 + 0.6, {301, -977}, {-45, 4001}, 10)});
    Options scale;
    // HF port is recorded at exponents 8, 9, 8 and starboard at 9, 10, 9, so their lowest are 8
    // and 9, and only the second ping has to be changed. The LF ping is alone on its channels, so
    // it stays at 11.
    scale.scale = true;
    ASSERT_EQ(Convert(in.string(), (folder / "scaled.xtf").string(), scale).outcome, Outcome::Done);
    ASSERT_EQ(Convert(in.string(), (folder / "raw.xtf").string()).outcome, Outcome::Done);
    const std::vector<XtfPing> scaled = ReadXtf(folder / "scaled.xtf");
    // Each file is compared with playback in the same mode: the scaled one with the intake's
    // scalers on, the other with them off.
    EXPECT_TRUE(ReducedLines(scaled) == SqvLines(in, true));
    EXPECT_TRUE(ReducedLines(ReadXtf(folder / "raw.xtf")) == SqvLines(in, false));

    // The weight says the exponent the samples are now at.
    ASSERT_EQ(scaled.size(), 6u);
    // One exponent above the lowest means one shift to the right: 0x7FF1 becomes 0x3FF8, 0x123
    // becomes 0x91, 0x455 becomes 0x22A and 3 becomes 1. The port pair also stands reversed.
    EXPECT_EQ(scaled[1].raw, (std::vector<uint32_t>{0x3FF8, 0x91, 0x22A, 0x1}));
    for (size_t i : {0, 1, 2})
        EXPECT_EQ(std::make_tuple(scaled[i].channels[0].weight, scaled[i].channels[1].weight),
                  std::make_tuple(8, 9))
            << i;
    // The last sub-bottom ping was recorded at 10 and is brought to the 9 of the one before it.
    EXPECT_EQ(scaled[5].channels[0].weight, 9);
}

TEST_F(SqvToXtfTest, DamagedRecordingsKeepThePingsBeforeTheDamage)
{
    const std::vector<std::vector<unsigned char>> good = {
        Fix(T0, 0.1, 0.2, 10), SideScan(HF, T0 + 0.1, {0x100, 0x200}, {0x300}),
        SideScan(LF, T0 + 0.2, {0x10}, {0x20, 0x30}), Fix(T0 + 1, 0.1, 0.2, 10)};
    // The records lie back to back, so the sum of the good ones is the offset where the damage
    // starts. The result and its message must both name this byte.
    size_t goodBytes = 0;
    for (const auto& r : good)
        goodBytes += r.size();
    std::vector<unsigned char> cut = SideScan(HF, T0 + 0.5, {1, 2, 3}, {4, 5, 6});
    cut.resize(cut.size() / 2);
    std::vector<unsigned char> badCrc = SideScan(HF, T0 + 0.5, {1, 2, 3}, {4, 5, 6});
    // Changing one payload byte leaves the header and the length intact, so only the CRC can give
    // the record away.
    badCrc[QV_HEADER_SIZE + 40] ^= 0x55;
    const std::vector<unsigned char> garbage(100, 0xAB);

    struct Case
    {
        const char* what;
        std::vector<unsigned char> tail;
    } cases[] = {{"truncated", cut}, {"bad CRC", badCrc}, {"garbage", garbage}};
    for (const Case& c : cases)
    {
        std::vector<std::vector<unsigned char>> records = good;
        records.push_back(c.tail);
        records.push_back(SideScan(HF, T0 + 0.7, {7}, {8})); // after the damage: never reached
        const fs::path in = Save("damaged.sqv", records);
        // Each case gets an output name of its own from its index in the array, since overwriting
        // is not asked for. The index comes from the address of c, so the loop has to go by
        // reference.
        const fs::path out = folder / (std::string("damaged-") + std::to_string(&c - cases) + ".xtf");
        const Result r = Convert(in.string(), out.string());
        EXPECT_EQ(r.outcome, Outcome::DamagedInput) << c.what;
        EXPECT_EQ(r.stopOffset, int64_t(goodBytes)) << c.what;
        EXPECT_NE(r.message.find("byte " + std::to_string(goodBytes)), std::string::npos) << r.message;
        // Records counts the fixes as well as the pings: 4 here, of which 2 become pings in the
        // output.
        EXPECT_EQ(r.records, good.size()) << c.what;
        bool clean = false;
        const std::vector<XtfPing> pings = ReadXtf(out, &clean);
        EXPECT_TRUE(clean) << c.what << ": the file is closed after the last whole ping";
        ASSERT_EQ(pings.size(), 2u) << c.what;
        EXPECT_EQ(pings[0].raw, (std::vector<uint32_t>{0x200, 0x100, 0x300})) << c.what;
        EXPECT_EQ(pings[1].displays, std::vector<int>{1}) << c.what;
    }

    // A record whose frame holds but whose contents lie is left out; what follows it is written.
    const std::vector<unsigned char> lying = Lying(SideScan(HF, T0 + 0.3, {9, 9}, {9}), 32 + 8, 4000000);
    const fs::path in = Save("lying.sqv", {good[0], good[1], lying, good[2], good[3]});
    const Result r = Convert(in.string(), (folder / "lying.xtf").string());
    // Skipping an unreadable record still makes the outcome DamagedInput, even though the file was
    // read to its end and both good pings were written.
    EXPECT_EQ(r.outcome, Outcome::DamagedInput);
    EXPECT_EQ(r.unreadable, 1u);
    EXPECT_EQ(ReadXtf(folder / "lying.xtf").size(), 2u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SqvToXtfTest, WithoutSideScanPingsNothingIsWritten)
{
    // An empty recording, one with a fix and a sub-bottom ping only, and one whose only side-scan
    // ping lies behind damage. The sub-bottom ping alone is not enough for an output.
    const std::vector<std::vector<unsigned char>> cases[] = {
        {},
        {Fix(T0, 0.1, 0.2, 10), SbpPing(T0 + 0.1, {1}, {1})},
        {std::vector<unsigned char>(200, 0x11), SideScan(HF, T0, {1}, {2})}, // damaged before the first
    };
    for (const auto& records : cases)
    {
        const fs::path in = Save("none.sqv", records);
        const fs::path out = folder / "none.xtf";
        const Result r = Convert(in.string(), out.string());
        EXPECT_EQ(r.outcome, Outcome::NoSideScan) << r.message;
        EXPECT_NE(r.message.find("no side-scan pings"), std::string::npos) << r.message;
        // No output at all may appear, not even an empty file. The cases can share one name
        // because of this: a file left by one would give the next OutputExists.
        EXPECT_FALSE(fs::exists(out));
    }
    const Result missing = Convert((folder / "missing.sqv").string(), (folder / "x.xtf").string());
    EXPECT_EQ(missing.outcome, Outcome::InputError);
    EXPECT_NE(missing.message.find("cannot read"), std::string::npos) << missing.message;
    const Result aFolder = Convert(folder.string(), (folder / "x.xtf").string());
    EXPECT_EQ(aFolder.outcome, Outcome::InputError);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SqvToXtfTest, AnExistingOutputIsKeptUnlessOverwritingIsAskedAndAnUnwritableOneIsAnError)
{
    const fs::path in = Save("run.sqv", {Fix(T0, 0.1, 0.2, 10), SideScan(HF, T0 + 0.1, {1}, {2})});
    const fs::path out = folder / "run.xtf";
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before Convert looks at it.
    std::ofstream(out) << "keep me";

    Result r = Convert(in.string(), out.string());
    EXPECT_EQ(r.outcome, Outcome::OutputExists);
    EXPECT_NE(r.message.find("--force"), std::string::npos) << r.message;
    EXPECT_EQ(Contents(out), "keep me");

    Options overwrite;
    overwrite.overwrite = true;
    r = Convert(in.string(), out.string(), overwrite);
    EXPECT_EQ(r.outcome, Outcome::Done) << r.message;
    EXPECT_EQ(ReadXtf(out).size(), 1u);

    const std::string recording = Contents(in);
    // A folder that does not exist, a path below an ordinary file, and the recording itself as its
    // own output. Overwriting is on for all three, so the refusal cannot be the one for an
    // existing file.
    const fs::path unwritable[] = {folder / "no-such-folder" / "run.xtf", in / "run.xtf", in};
    for (const fs::path& path : unwritable)
    {
        r = Convert(in.string(), path.string(), overwrite);
        EXPECT_EQ(r.outcome, Outcome::OutputError) << path;
        EXPECT_FALSE(r.message.empty());
    }
    EXPECT_EQ(Contents(in), recording) << "the recording itself is never written";
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SqvToXtfTest, ProgressRunsOnceThroughBothReadings)
{
    std::vector<std::vector<unsigned char>> records;
    for (int i = 0; i < 50; ++i)
        records.push_back(
            SideScan(HF, T0 + 0.1 * i, std::vector<uint16_t>(500, 7), std::vector<uint16_t>(500, 9)));
    const fs::path in = Save("long.sqv", records);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    Options options;
    options.progress = [&](uint64_t done, uint64_t total) { calls.push_back({done, total}); };
    ASSERT_EQ(Convert(in.string(), (folder / "long.xtf").string(), options).outcome, Outcome::Done);
    ASSERT_GT(calls.size(), 50u);
    // The total covers both readings of the file, each going through every byte, so it is twice
    // the file's size and must be the same in each call. The amount done may repeat between calls
    // but not go back, and must end at the total.
    const uint64_t total = 2 * fs::file_size(in);
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].second, total);
        if (i)
        {
            ASSERT_GE(calls[i].first, calls[i - 1].first) << i;
        }
    }
    EXPECT_EQ(calls.back().first, total);
}

TEST_F(SqvToXtfTest, ARecordingThatChangesBetweenTheReadingsIsDamageAndTheCountsAreWhatIsWritten)
{
    // The recording is read twice; as the second reading begins, a case changes the file, as a copy still
    // in progress or a cut would.
    std::vector<std::vector<unsigned char>> records = {Fix(T0, 0.1, 0.2, 10)};
    // Every fourth ping is LF, giving 10 LF and 30 HF. The port samples hold the ping's number.
    for (int i = 0; i < 40; ++i)
        records.push_back(SideScan(i % 4 ? HF : LF, T0 + 0.1 * i, std::vector<uint16_t>(300, uint16_t(i)),
                                   std::vector<uint16_t>(300, 9)));
    records.push_back(Fix(T0 + 5, 0.2, 0.3, 20));
    const std::vector<unsigned char> extra = SideScan(HF, T0 + 6, {1, 2}, {3});

    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> change;
        Outcome outcome;
        // 0 stands for a count that is not fixed in advance; the test then only asks for fewer
        // than the 40 pings recorded.
        uint64_t pings; // in the output
    } cases[] = {
        {"cut in half", [](const fs::path& in) { fs::resize_file(in, fs::file_size(in) / 2); },
         Outcome::DamagedInput, 0},
        {"replaced by another of the same length",
         [&](const fs::path& in)
         {
             std::vector<std::vector<unsigned char>> other = records;
             // Entry 0 is the fix, so entry 35 is ping 34, an HF ping (34 % 4 is 2). An LF ping
             // with as many samples takes its place: the file's length stays the same, but the
             // counts become 29 HF and 11 LF, so counts kept from the first reading would be
             // wrong.
             other[35] =
                 SideScan(LF, T0 + 3.4, std::vector<uint16_t>(300, 77), std::vector<uint16_t>(300, 9));
             Save(in.filename().string(), other);
         },
         Outcome::DamagedInput, 40},
        {"grown",
         [&](const fs::path& in)
         {
             // The added ping is a whole, sound record, yet the outcome stays Done with 40 pings:
             // what is appended after the first reading is not part of the conversion.
             std::ofstream(in, std::ios::binary | std::ios::app)
                 .write(reinterpret_cast<const char*>(extra.data()), std::streamsize(extra.size()));
         },
         Outcome::Done, 40},
    };
    for (const Case& c : cases)
    {
        // The recording is written afresh for each case, because the case before has changed it.
        const fs::path in = Save("changing.sqv", records);
        const fs::path out = folder / (std::string("changing-") + std::to_string(&c - cases) + ".xtf");
        Options options;
        bool changed = false;
        options.progress = [&](uint64_t done, uint64_t total)
        {
            // The total is twice the file's size, so more than half done means that the first
            // reading is over. The flag lets the change happen once, though progress goes on being
            // called.
            if (!changed && 2 * done > total)
            {
                changed = true;
                c.change(in);
            }
        };
        const Result r = Convert(in.string(), out.string(), options);
        ASSERT_TRUE(changed) << c.what;
        EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << r.message;
        EXPECT_EQ(r.message.find("changed while it was read") != std::string::npos,
                  c.outcome == Outcome::DamagedInput)
            << r.message;
        // What is reported is what the file holds, ping for ping.
        const std::vector<XtfPing> pings = ReadXtf(out);
        uint64_t hf = 0, lf = 0;
        // The condition picks which counter to raise. Anything not in window 0 counts as LF, which
        // holds here because the recording has no sub-bottom pings.
        for (const XtfPing& p : pings)
            ++(p.displays == std::vector<int>{0} ? hf : lf);
        EXPECT_EQ(std::make_pair(r.hfPings, r.lfPings), std::make_pair(hf, lf)) << c.what;
        if (c.pings)
        {
            EXPECT_EQ(pings.size(), c.pings) << c.what;
        }
        else
        {
            EXPECT_LT(pings.size(), 40u) << c.what;
        }
    }
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SqvToXtfTest, APlcsimRecordingReadsBackAsItsQvPlaybackShowsIt)
{
    // A fixed seed and start time and no alarms, so that the simulated survey does not depend on
    // when the test runs.
    plcsim::SimConfig config;
    config.dataRoot = folder / "plc";
    config.alarms = false;
    config.seed = 5;
    config.startUnix = T0;
    const fs::path in = folder / "survey.sqv";
    const plcsim::RecordResult recorded = plcsim::RecordFile(config, in.string(), 6.0);
    ASSERT_TRUE(recorded.ok) << recorded.error;
    const fs::path out = folder / "survey.xtf";
    const Result r = Convert(in.string(), out.string());
    ASSERT_EQ(r.outcome, Outcome::Done) << r.message;

    // Line by line, window by window: the XTF's samples cut to the road's 8 bits are what the .sqv
    // playback shows.
    const std::vector<XtfPing> pings = ReadXtf(out);
    const WindowLines played = SqvLines(in);
    const WindowLines converted = ReducedLines(pings);
    for (size_t w = 0; w < 3; ++w)
    {
        // Ensures there is something to compare, as two empty windows would be equal as well. The
        // sizes are checked apart from the contents, so a failure tells a missing line from a
        // changed one.
        EXPECT_GT(played[w].size(), 10u) << "window " << w;
        EXPECT_EQ(converted[w].size(), played[w].size()) << "window " << w;
        EXPECT_TRUE(converted[w] == played[w]) << "window " << w;
    }

    // The navigation of each ping's moment, between the two fixes around it.
    std::vector<std::pair<double, QvNavigation>> fixes;
    std::vector<double> times;
    CQvFile file;
    ASSERT_TRUE(file.Open(in.c_str(), QV_FILE_READ));
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    const unsigned long max = QV_MAX_RECORD;
    const bool flag = false;
    while (file.Read(buffer.data(), size, max, flag, nullptr))
    {
        const auto* h = reinterpret_cast<const tagRECORDHEADERQVVERSION4*>(buffer.data());
        const QvTime time{h->time.year, h->time.day, h->time.seconds, h->time.hours, h->time.minutes};
        double t = 0.0;
        ASSERT_TRUE(UnixSeconds(time, t));
        QvNavigation nav;
        // The payload starts behind the header, and its length is the record's size less
        // QV_MIN_RECORD. A navigation record that cannot be read is left out of the fixes, and it
        // cannot pass for a ping since the other branch asks for other types.
        if (h->recordType == QvType::Navigation &&
            QvReadNavigation(buffer.data() + QV_HEADER_SIZE, size - QV_MIN_RECORD, nav))
            fixes.push_back({t, nav});
        else if (h->recordType == QvType::SideScan || h->recordType == QvType::SubBottom)
            times.push_back(t);
    }
    // From here times[i] is taken as the moment of pings[i], both being in recording order. Equal
    // counts are needed for that and keep the index in range, so a mismatch ends the test.
    ASSERT_EQ(times.size(), pings.size());
    ASSERT_GT(fixes.size(), 30u);
    int between = 0;
    for (size_t i = 0; i < pings.size(); ++i)
    {
        const XtfPingInfo& x = pings[i].info;
        const double t = times[i];
        EXPECT_EQ(x.second, uint8_t(std::fmod(std::floor(t), 60.0))) << i;
        // Hundredths are cut off, not rounded. The small addition lifts a product such as
        // 28.9999999, which binary fractions can give for 29, over the whole number before the
        // floor.
        EXPECT_EQ(x.hundredths, uint8_t(std::floor((t - std::floor(t)) * 100.0 + 1e-6))) << i;
        // Finds the first fix at or after the ping. Without a fix on both sides there is nothing
        // to interpolate, so such pings are skipped.
        auto after = std::find_if(fixes.begin(), fixes.end(), [&](const auto& f) { return f.first >= t; });
        if (after == fixes.begin() || after == fixes.end())
            continue;
        const auto& [ta, a] = *(after - 1);
        const auto& [tb, b] = *after;
        // The fix before lies strictly earlier than the ping, or the search would have stopped at
        // it, so the divisor is above zero and f lies over 0 and up to 1.
        const double f = (t - ta) / (tb - ta);
        ++between;
        EXPECT_NEAR(x.latitude, (a.latitude + (b.latitude - a.latitude) * f) / Rad, 1e-9) << i;
        EXPECT_NEAR(x.longitude, (a.longitude + (b.longitude - a.longitude) * f) / Rad, 1e-9) << i;
        EXPECT_NEAR(x.depth, a.depth + (b.depth - a.depth) * f, 1e-3) << i;
        EXPECT_NEAR(x.altitude, a.altitude + (b.altitude - a.altitude) * f, 1e-3) << i;
        EXPECT_NEAR(x.speed, (a.speed + (b.speed - a.speed) * f) * 3600.0 / 1852.0, 1e-3) << i;
        // Angles the short way from one fix to the next.
        const auto wrap = [](double degrees) { return std::remainder(degrees, 360.0); };
        for (const auto& [value, from, to] :
             {std::make_tuple(x.heading, a.yaw, b.yaw), std::make_tuple(x.pitch, a.pitch, b.pitch),
              std::make_tuple(x.roll, a.roll, b.roll)})
        {
            // Both the turn between the fixes and the part of it done are folded into -180 to 180.
            // From 359 to 3 the way is 4, and a ping heading of 1 has gone 2 of it, which is right
            // for f = 0.5.
            const double way = wrap((to - from) / Rad);
            const double gone = wrap(value - from / Rad);
            EXPECT_NEAR(gone, way * f, 1e-3) << i;
        }
    }
    // More than nine tenths of the pings must have been compared, otherwise the loop could pass by
    // skipping them.
    EXPECT_GT(between, int(pings.size()) * 9 / 10);
    EXPECT_NE(pings.front().info.latitude, pings.back().info.latitude) << "the vehicle moves";
}

TEST_F(SqvToXtfTest, TheToolSaysWhatItDidAndExitsByTheOutcome)
{
    const QString tool = QStringLiteral(MARL_BINARY_DIR "/plcsim/sqv2xtf");
    const QString in = QString::fromStdString((folder / "f.sqv").string());
    const QString out = QString::fromStdString((folder / "f.xtf").string());
    QProcess plcsim;
    // The recording comes from the plcsim program itself, so this test needs both programs built
    // in the binary folder.
    plcsim.start(QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim"), {"--record", in, "--seconds", "3"});
    ASSERT_TRUE(plcsim.waitForFinished(60000));
    ASSERT_EQ(plcsim.exitCode(), 0);

    struct Run
    {
        int code;
        QString out, err;
    };
    auto run = [&](const QStringList& args)
    {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        // A crash gives -1, since the exit code means nothing then and could pass for one of the
        // tool's own.
        return Run{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                   QString::fromLocal8Bit(p.readAllStandardOutput()),
                   QString::fromLocal8Bit(p.readAllStandardError())};
    };

    Run r = run({"--progress", in, out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("HF pings")) << r.out.toStdString();
    // Both readings count towards the total, so 50 % is the point where the first one ends.
    EXPECT_TRUE(r.err.contains("sqv2xtf: 50 %")) << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("sqv2xtf: 100 %\n")) << r.err.toStdString();
    // The time of writing is kept to show that the refused run below left the file alone.
    const auto written = fs::last_write_time(out.toStdString());

    r = run({in, out});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("exists")) << r.err.toStdString();
    EXPECT_EQ(fs::last_write_time(out.toStdString()), written);
    r = run({"--force", in, out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << "a short file shows no progress: " << r.err.toStdString();

    // Cut inside its last records: the pings before are written, the exit says damaged.
    const fs::path cut = folder / "cut.sqv";
    fs::copy_file(in.toStdString(), cut);
    // Taking 5000 bytes off the end leaves the last record incomplete and earlier pings whole. The
    // exit code 1 then stands apart from 0 for a full conversion and 2 for runs that are refused.
    fs::resize_file(cut, fs::file_size(cut) - 5000);
    r = run({QString::fromStdString(cut.string()), QString::fromStdString((folder / "cut.xtf").string())});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("truncated record")) << r.err.toStdString();
    EXPECT_FALSE(ReadXtf(folder / "cut.xtf").empty());

    // An input that does not exist, a missing output argument and an unknown option: each exits
    // with 2 and must say something on the error stream.
    for (const QStringList& args : {QStringList{QString::fromStdString((folder / "gone.sqv").string()), out},
                                    QStringList{in}, QStringList{"--what", in, out}})
    {
        r = run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(SqvToXtfTest, PortIsStoredFarRangeFirstAsInTheRealRecording)
{
    // Summed over a file's pings: which tenth of each channel is darkest, the empty water column under the
    // vehicle, that is the end nearest the nadir.
    const auto darkestTenths = [](const std::vector<XtfPing>& pings)
    {
        // Sums the samples by channel and by tenth of its length, then returns the index of the
        // smallest sum for each of the first two channels. In a channel of 1000 samples, 0 to 99
        // fall in tenth 0 and 900 to 999 in tenth 9. The index is widened before the
        // multiplication, so it cannot overflow 32 bits.
        std::array<std::array<double, 10>, 2> sums{};
        for (const XtfPing& ping : pings)
            for (size_t c = 0; c < 2 && c < ping.channels.size(); ++c)
            {
                const XtfChannelSpan& span = ping.channels[c];
                for (uint32_t i = 0; i < span.count; ++i)
                    sums[c][size_t(i) * 10 / span.count] += ping.raw[span.first + i];
            }
        return std::make_pair(std::min_element(sums[0].begin(), sums[0].end()) - sums[0].begin(),
                              std::min_element(sums[1].begin(), sums[1].end()) - sums[1].begin());
    };

    const QString data = testenv::SharedData();
    // Without the shared data the whole test is skipped, including the part on the simulator's
    // recording further down.
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not compared";
    const auto [realPort, realStarboard] =
        darkestTenths(ReadXtf(fs::path(data.toStdString()) / "scotsman-iver2.xtf"));
    // Tenths 5 to 9 are the half stored last. Port far range first puts the nadir at the end of
    // that channel, while starboard begins with it.
    EXPECT_GE(realPort, 5) << "the real file's port channel ends at the nadir";
    EXPECT_LT(realStarboard, 5) << "and its starboard channel starts there";

    plcsim::SimConfig config;
    config.dataRoot = folder / "plc";
    config.alarms = false;
    const fs::path in = folder / "survey.sqv";
    ASSERT_TRUE(plcsim::RecordFile(config, in.string(), 2.0).ok);
    ASSERT_EQ(Convert(in.string(), (folder / "survey.xtf").string()).outcome, Outcome::Done);
    std::vector<XtfPing> hf = ReadXtf(folder / "survey.xtf");
    // Only HF pings stay, because darkestTenths takes the first two channels of any ping as port
    // and starboard, and a sub-bottom ping's single channel would be added to the port sums.
    std::erase_if(hf, [](const XtfPing& p) { return p.displays != std::vector<int>{0}; });
    ASSERT_FALSE(hf.empty());
    const auto [port, starboard] = darkestTenths(hf);
    EXPECT_GE(port, 5);
    EXPECT_LT(starboard, 5);
}
