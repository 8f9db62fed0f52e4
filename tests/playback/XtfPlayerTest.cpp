// The XTF file as a source of the record road: its pings into the sinks, each after the fix of its header.
#include "playback/XtfPlayer.h"
#include "platform/AppMessage.h"
#include "support/SinkLog.h"
#include "support/TestEnvironment.h"
#include "tests/controls/AppMessageRecorder.h"
#include "tests/playback/XtfFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace xtffixture;

namespace
{
// Degrees times Rad gives radians. The fixture writes angles in degrees and the fixes come out in
// radians, so expected values are multiplied by it and the recording's positions are divided by
// it.
constexpr double Rad = std::numbers::pi / 180.0;
constexpr uint16_t LatLongDegrees = 3;

// Each test writes a small XTF file with the fixture's helpers, opens it in the player and steps
// or times it through. The sinks take what the player delivers, the log keeps it as text lines and
// as structs to compare, and the window keeps the messages the player sends about itself.
class XtfPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per test name, so that the run.xtf of one test does not replace that of
        // another.
        folder = testenv::Folder() + info->name() + "/";
        QDir().mkpath(folder);
        player.SetSinks(&sinks);
        player.SetNotifyWindow(&window);
    }

    std::string Make(const std::vector<std::vector<unsigned char>>& parts)
    {
        // The name is fixed, so a further Make in the same test overwrites the file of the one
        // before.
        const QString path = folder + "run.xtf";
        // An EXPECT, since gtest's ASSERT macros need a function returning void. After a failed
        // write the path is still returned and the test goes on.
        EXPECT_TRUE(Write(path, parts));
        return QFile::encodeName(path).toStdString();
    }

    // Port, starboard and sub-bottom channels, positions in degrees.
    static std::vector<unsigned char> Header(uint16_t navUnits = LatLongDegrees)
    {
        // The order of the types ties in with the channel numbers Ping3 writes: 0 is port, 1 is
        // starboard, 2 is sub-bottom.
        std::vector<unsigned char> h = FileHeaderWithChannels(1, {1, 2, 0});
        Put16(h, 164, navUnits);
        return h;
    }
    // A ping of a port and a starboard channel of two samples and a sub-bottom channel of three, its
    // header holding f.
    static std::vector<unsigned char> Ping3(const PingFields& f, float slantRange = 29.6f)
    {
        std::vector<unsigned char> p = PingOf(1, {{0, {9, 8}}, {1, {7, 6}}, {2, {5, 4, 3}}});
        SetPingFields(p, f);
        // The spans come after PingOf because SetChannelSpan finds channel k by walking over the
        // sample counts already in the ping: the channel headers here start at bytes 256, 322 and
        // 388.
        SetChannelSpan(p, 0, 1, slantRange, 0.0002f); // 100 us a sample
        // One metre less than port, so a test can tell which of the two ranges was taken.
        SetChannelSpan(p, 1, 1, slantRange - 1.0f, 0.0002f);
        // 0.00003 s over three samples is 10 us a sample, the 10000 ns of the SubBottom line.
        SetChannelSpan(p, 2, 1, 0.0f, 0.00003f);
        return p;
    }
    static PingFields Fields()
    {
        PingFields f;
        f.year = 2024;
        f.month = 2;
        f.day = 29;
        f.dayOfYear = 59; // a day short, as real recorders write it
        f.hour = 23;
        f.minute = 59;
        f.second = 58;
        f.hundredths = 50;
        f.pingNumber = 4711;
        f.latitude = 56.25;
        f.longitude = -5.5;
        f.speed = 3.0f;
        f.depth = 40.0f;
        f.altitude = 12.5f;
        f.pitch = -2.0f;
        f.roll = 1.5f;
        f.heading = 359.0f;
        return f;
    }

    QString folder;
    CAppMessageRecorder window;
    CRecordSinks sinks;
    // Members are built in this order and destroyed in reverse: the log needs the sinks to exist,
    // and the player goes before the sinks and the window it was given pointers to.
    CSinkLog log{sinks};
    CXtfPlayer player;
};
} // namespace

TEST_F(XtfPlayerTest, EachPingDeliversTheFixOfItsHeaderThenItsLines)
{
    PingFields second = Fields();
    second.hundredths = 0;
    second.second = 59; // half a second later
    second.heading = 1.0f;
    second.depth = 41.0f;
    second.roll = 2.5f;
    ASSERT_TRUE(player.Open(Make({Header(), Ping3(Fields()), OtherPacket(3, 40), Ping3(second)})));
    ASSERT_TRUE(player.StepPing());
    // One ping gives three lines: its fix, port and starboard together, and the sub-bottom.
    ASSERT_EQ(log.lines.size(), 3u) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines[0].startsWith("Navigation(")) << "the fix before the lines of its ping";
    EXPECT_EQ(log.lines[1],
              "SideScan(0; 9 8 7 6; 2024-60 23:59:58.5 #4711; 2/2 samples, 100000/100000 ns, 30 m)")
        << "the calendar date's day, the larger slant range";
    EXPECT_EQ(log.lines[2], "SubBottom(5 4 3; 2024-60 23:59:58.5; 10000 ns)");

    ASSERT_EQ(log.fixes.size(), 1u);
    const QvNavigation& a = log.fixes[0];
    // 29 February is day 31 + 29 = 60, although the header says 59.
    EXPECT_EQ(a.stamp.day, 60);
    EXPECT_DOUBLE_EQ(a.latitude, 56.25 * Rad);
    EXPECT_DOUBLE_EQ(a.longitude, -5.5 * Rad);
    // Knots to metres per second: 3 knots are about 1.543 m/s.
    EXPECT_FLOAT_EQ(a.speed, float(3.0 * 1852.0 / 3600.0));
    EXPECT_DOUBLE_EQ(a.depth, 40.0);
    EXPECT_DOUBLE_EQ(a.altitude, 12.5);
    EXPECT_FLOAT_EQ(a.pitch, float(-2.0 * Rad));
    EXPECT_FLOAT_EQ(a.roll, float(1.5 * Rad));
    EXPECT_FLOAT_EQ(a.yaw, float(359.0 * Rad));
    // The speed along the heading; no earlier fix to change from.
    EXPECT_NEAR(a.northingRate, a.speed * std::cos(359.0 * Rad), 1e-6);
    // A heading of 359 degrees points just west of north, so the easting rate is slightly
    // negative, about -0.027 m/s, and the northing rate nearly the whole speed.
    EXPECT_NEAR(a.eastingRate, a.speed * std::sin(359.0 * Rad), 1e-6);
    EXPECT_EQ(a.depthRate, 0.0f);
    EXPECT_EQ(a.yawRate, 0.0f);

    // The other packet is passed over on the way to the next ping; the rates are the change over 0.5 s,
    // the heading the short way through north.
    ASSERT_TRUE(player.StepPing());
    ASSERT_EQ(log.fixes.size(), 2u);
    const QvNavigation& b = log.fixes[1];
    // Depth goes from 40 to 41 m in 0.5 s, hence 2 m/s.
    EXPECT_NEAR(b.depthRate, 2.0, 1e-5);
    EXPECT_NEAR(b.rollRate, 2.0 * Rad, 1e-6);
    EXPECT_NEAR(b.pitchRate, 0.0, 1e-6);
    // From 359 to 1 degree is +2 degrees through north, so 4 degrees a second. A plain difference
    // would give -358 degrees and a rate of -716.
    EXPECT_NEAR(b.yawRate, 4.0 * Rad, 1e-5);

    EXPECT_FALSE(player.StepPing());
    EXPECT_TRUE(player.AtEnd());
    // This test runs no event loop, so events queued for the window are delivered here, before the
    // count is checked.
    QCoreApplication::sendPostedEvents(&window);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].msg, AppMsg::PlaybackFileDone);
}

TEST_F(XtfPlayerTest, NoFixWhereTheFileKeepsNoPlaceOnTheGlobe)
{
    // Each case spoils one thing and leaves the rest usable. The NaN row matters because every
    // ordered comparison with NaN is false, so a check that only looks for values above 90 would
    // let it through.
    struct Case
    {
        const char* what;
        uint16_t navUnits;
        double latitude, longitude;
    } cases[] = {
        {"positions in metres", 0, 56.25, -5.5},
        {"a header left empty", LatLongDegrees, 0.0, 0.0},
        {"beyond the pole", LatLongDegrees, 90.5, -5.5},
        {"not a number", LatLongDegrees, std::nan(""), -5.5},
    };
    for (const Case& c : cases)
    {
        // The log lives through all the cases; without this the second case would count two
        // SideScan lines.
        log.lines.clear();
        PingFields f = Fields();
        f.latitude = c.latitude;
        f.longitude = c.longitude;
        ASSERT_TRUE(player.Open(Make({Header(c.navUnits), Ping3(f)}))) << c.what;
        ASSERT_TRUE(player.StepPing()) << c.what;
        EXPECT_TRUE(log.Of("Navigation").isEmpty()) << c.what;
        EXPECT_EQ(log.Of("SideScan").size(), 1) << c.what << ": the lines are shown all the same";
    }
}

TEST_F(XtfPlayerTest, ThePingTimeTakesTheCalendarDateWhenThereIsOne)
{
    struct Case
    {
        const char* what;
        uint16_t year;
        uint8_t month, day;
        uint16_t dayOfYear;
        uint16_t expected;
    } cases[] = {
        {"the real recording: 10 September, day 252", 2013, 9, 10, 252, 253},
        {"the two agree", 2013, 9, 10, 253, 253},
        {"a leap year's last day", 2024, 12, 31, 0, 366},
        {"no month: the day of the year", 2013, 0, 10, 252, 252},
        {"31 February: the day of the year", 2013, 2, 31, 62, 62},
        {"neither", 2013, 0, 0, 0, 0},
        {"a day of the year past any year", 2013, 0, 0, 400, 0},
    };
    for (const Case& c : cases)
    {
        // PingTime is called on the class with a filled-in info, so no file is needed. 10
        // September 2013 is day 243 + 10 = 253; a date that cannot exist falls back to the day of
        // the year, and a day of 400 gives 0.
        XtfPingInfo info;
        info.year = c.year;
        info.month = c.month;
        info.day = c.day;
        info.dayOfYear = c.dayOfYear;
        info.hour = 21;
        info.minute = 13;
        info.second = 8;
        info.hundredths = 13;
        const QvTime t = CXtfPlayer::PingTime(info);
        EXPECT_EQ(t.day, c.expected) << c.what;
        EXPECT_EQ(t.year, c.year) << c.what;
        EXPECT_EQ(t.hours, 21) << c.what;
        EXPECT_EQ(t.minutes, 13) << c.what;
        // 8 s and 13 hundredths make 8.13.
        EXPECT_FLOAT_EQ(t.seconds, 8.13f) << c.what;
    }
}

TEST_F(XtfPlayerTest, WithoutASlantRangeTheRangeIsTheQvPingsRule)
{
    // 2 samples at 100 us: r = trunc(0.15) = 0, shown as -1, as a QV ping of the same samples shows.
    ASSERT_TRUE(player.Open(Make({Header(), Ping3(Fields(), 0.0f)})));
    ASSERT_TRUE(player.StepPing());
    ASSERT_EQ(log.pings.size(), 1u);
    EXPECT_EQ(log.pings[0].rangeMetres, -1);
}

TEST_F(XtfPlayerTest, ItsTimerStepsAPacketATickAndStopsAtTheEnd)
{
    std::vector<std::vector<unsigned char>> parts{Header()};
    for (int i = 0; i < 5; ++i)
    {
        PingFields f = Fields();
        // The stamps run from 58.0 to 58.4 s, 0.1 s apart, so the first ping can be told from the
        // others after the rewind.
        f.hundredths = uint8_t(10 * i);
        parts.push_back(Ping3(f));
        parts.push_back(OtherPacket(3, 20));
    }
    ASSERT_TRUE(player.Open(Make(parts)));
    player.Start(1);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.Period(), 1);
    // qWaitFor processes events while it waits, which lets the player's timer fire; it gives up
    // after 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }, 5000));
    EXPECT_FALSE(player.IsRunning()) << "nothing is left to read";
    EXPECT_EQ(log.Of("SideScan").size(), 5);
    EXPECT_EQ(log.Of("Navigation").size(), 5);
    // Five pings and five other packets; the file header is not counted as a packet.
    EXPECT_EQ(player.Reader().PacketsRead(), 10);

    // Rewound, the same file plays from its first ping.
    ASSERT_TRUE(player.Rewind());
    log.lines.clear();
    // Emptied so that fixes[0] is the one read after the rewind, not the one from the first run.
    log.fixes.clear();
    ASSERT_TRUE(player.StepPing());
    ASSERT_EQ(log.fixes.size(), 1u);
    EXPECT_FLOAT_EQ(log.fixes[0].stamp.seconds, 58.0f);
}

// The real recording's pings are stamped 10 September 2013 with day of the year 252 (9 September).
TEST(XtfRecording, TheSharedWreckSurveyPlaysItsNavigationWithItsPings)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not played";
    CRecordSinks sinks;
    CSinkLog log(sinks);
    CXtfPlayer player;
    CAppMessageRecorder window;
    player.SetSinks(&sinks);
    player.SetNotifyWindow(&window);
    ASSERT_TRUE(player.Open(QFile::encodeName(data + "/scotsman-iver2.xtf").toStdString()));
    int pings = 0;
    while (player.StepPing())
        ++pings;
    EXPECT_EQ(pings, 461);
    EXPECT_EQ(log.pings.size(), 461u);
    // The first ping's header holds no position.
    EXPECT_EQ(log.fixes.size(), 460u);
    for (const SonarPing& p : log.pings)
    {
        ASSERT_EQ(p.time.year, 2013);
        // The calendar date's day, 253, not the 252 stored in the pings.
        ASSERT_EQ(p.time.day, 253);
        ASSERT_EQ(p.rangeMetres, 30);
        ASSERT_EQ(p.portSamples, 1024u);
        ASSERT_GT(p.portIntervalNs, 0u);
    }
    // The first fix comes from a later ping than the first, as that one yields none.
    const QvNavigation& nav = log.fixes.front();
    EXPECT_NEAR(nav.latitude / Rad, 48.4454, 1e-3);
    EXPECT_NEAR(nav.longitude / Rad, -68.8279, 1e-3);
    EXPECT_NEAR(nav.altitude, 11.45, 1e-3);
}
