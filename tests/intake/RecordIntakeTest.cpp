/*
 * These tests build byte records, hand them to the intake's static callbacks and compare what
 * comes out with a list of call strings. A record goes in through a callback first and is
 * dispatched afterwards, either by calling the ready methods directly or by letting Qt deliver the
 * posted messages. In the main fixture the recording targets, message box and clock write to one
 * shared list, so the order of calls across them can be checked. The loss fixture and the thread
 * test use the plain intake instead, so that real message delivery does the dispatching.
 */
#include "tests/intake/IntakeFixture.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace
{
// Side-scan lines number their source 0 for HF and 1 for LF, while the pulse file list below uses
// 0 for SBP, 1 for LF and 2 for HF. The two numberings must not be mixed.
constexpr uint32_t HF = 11002, LF = 11001, SBP = 11000;

// An intake that notes the messages posted to it instead of dispatching them.
class CCountingIntake : public CRecordIntake
{
public:
    using CRecordIntake::CRecordIntake;
    // Message numbers in order of delivery. It stays empty until Qt delivers the posted events, so
    // a test has to flush them before reading it.
    std::vector<unsigned> received;

protected:
    // Swallowing the posted message keeps the intake's own dispatch from running, so a record
    // stays in its queue until the test calls the ready method itself.
    bool event(QEvent* e) override
    {
        // The type check must come before the cast, which is valid for this event type alone.
        // Other events still get the base class's handling.
        if (e->type() != CAppMessageEvent::EventType())
            return CRecordIntake::event(e);
        received.push_back(static_cast<CAppMessageEvent*>(e)->Message());
        return true;
    }
};

class RecordIntakeTest : public ::testing::Test
{
protected:
    // Order matters here: boxes and clock are built from the call list in targets, and intake from
    // both of them. Members are constructed in declaration order and destroyed in reverse.
    CRecordingTargets targets;
    CLoggingMessageBox boxes{targets.calls};
    CLoggingClock clock{targets.calls};
    CCountingIntake intake{boxes, clock};

    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // an intake that is not ready.
        ASSERT_TRUE(intake.IsReady());
        intake.SetReceivers(targets.All());
    }

    // Stores one record and dispatches it in the same call, so the targets can be checked as soon
    // as this returns. The vector is taken by value because the callback wants a pointer to
    // writable bytes.
    void Feed(std::vector<unsigned char> record)
    {
        CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
        intake.OnDataReady();
    }
    // The same round trip by the status road, which has a queue and a ready method of its own.
    void FeedStatus(std::vector<unsigned char> record)
    {
        CRecordIntake::StatusCallback(&intake, record.data(), (unsigned long)record.size());
        intake.OnStatusReady();
    }
    // Both channels share one sample interval but have separate exponents, which lets a test
    // change the scale of one side and hold the other still.
    static std::vector<unsigned char> Ping(uint32_t device, std::vector<uint16_t> port,
                                           std::vector<uint16_t> stbd, uint32_t interval = 0,
                                           int16_t portExp = 0, int16_t stbdExp = 0, const QvTime& time = {})
    {
        QvSideScanPing p;
        p.port = std::move(port);
        p.starboard = std::move(stbd);
        p.portIntervalNs = p.starboardIntervalNs = interval;
        p.portExponent = portExp;
        p.starboardExponent = stbdExp;
        return QvBuildSideScan(device, time, p);
    }
    // The real and imaginary parts share a single exponent, unlike the two side-scan channels.
    static std::vector<unsigned char> SbpPing(std::vector<int16_t> re, std::vector<int16_t> im,
                                              int16_t exp = 0)
    {
        QvSubBottomPing p;
        p.re = std::move(re);
        p.im = std::move(im);
        p.exponent = exp;
        return QvBuildSubBottom(SBP, {}, p);
    }
};
} // namespace

TEST_F(RecordIntakeTest, EachCallbackPostsOneMessagePerStoredRecord)
{
    auto data = Ping(HF, {1}, {1});
    auto status = QvBuildStatus(0, {}, 0, 0, 0, "x");
    for (int i = 0; i < 3; ++i)
        CRecordIntake::DataCallback(&intake, data.data(), (unsigned long)data.size());
    // Four calls with something to store: three data records and one status record, hence three
    // times 0x8004 and once 0x8005 below.
    CRecordIntake::StatusCallback(&intake, status.data(), (unsigned long)status.size());
    // Nothing to store: no message either.
    CRecordIntake::DataCallback(&intake, nullptr, 10);
    CRecordIntake::StatusCallback(&intake, status.data(), 0);
    // One byte more than a slot holds, the smallest length that must be refused.
    std::vector<unsigned char> tooLong(CRecordIntake::SlotSize + 1, 0);
    CRecordIntake::DataCallback(&intake, tooLong.data(), (unsigned long)tooLong.size());
    CRecordIntake::DataCallback(nullptr, data.data(), (unsigned long)data.size());

    // Delivers the events posted to this intake at once, without running an event loop.
    QCoreApplication::sendPostedEvents(&intake);
    EXPECT_EQ(intake.received, (std::vector<unsigned>{0x8004, 0x8004, 0x8004, 0x8005}));
    // The records are still waiting although their messages were delivered, because the counting
    // intake does not dispatch. The four refused calls added nothing to either queue.
    EXPECT_EQ(intake.DataWaiting(), 3u);
    EXPECT_EQ(intake.StatusWaiting(), 1u);
    EXPECT_TRUE(targets.calls.isEmpty());
}

// The link's records come checked whole by the library's framer: their CRC is not worked out again, but
// header and lengths still are. Every other road (the player, any caller) has the CRC checked here.
TEST_F(RecordIntakeTest, LinkRecordsAreNotCheckedForTheirCrcTwiceOthersAre)
{
    QvNavigation nav;
    nav.depth = 61.5;
    auto record = QvBuildNavigation(7, {}, nav);
    // Flipping a byte at the end leaves the header and the length as they were, so the CRC check
    // alone can reject this record.
    record.back() ^= 0xFF; // the CRC no longer holds
    CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
    intake.OnDataReady();
    EXPECT_TRUE(targets.calls.isEmpty()) << "checked here, and dropped";
    // The very same bytes now arrive by the link road and are dispatched, so the road decides
    // whether the CRC is looked at.
    CRecordIntake::LinkDataCallback(&intake, record.data(), (unsigned long)record.size());
    intake.OnDataReady();
    EXPECT_EQ(targets.calls, QStringList{"Navigation(61.5)"});

    targets.calls.clear();
    auto badMagic = QvBuildNavigation(7, {}, nav);
    badMagic[0] ^= 0xFF;
    auto shortOfItsLength = QvBuildNavigation(7, {}, nav);
    // The record is now one byte shorter than its header states, which the length check has to
    // notice even on the link road.
    shortOfItsLength.pop_back();
    for (auto* r : {&badMagic, &shortOfItsLength})
    {
        CRecordIntake::LinkDataCallback(&intake, r->data(), (unsigned long)r->size());
        intake.OnDataReady();
    }
    EXPECT_TRUE(targets.calls.isEmpty()) << targets.calls.join('|').toStdString();
}

TEST_F(RecordIntakeTest, EmptyQueuesDispatchNothing)
{
    intake.OnDataReady();
    intake.OnStatusReady();
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST_F(RecordIntakeTest, SideScanLineIsPortReversedThenStarboard)
{
    // Each sample is shifted right by four bits: port 0x10, 0x20, 0x30 becomes 1, 2, 3 and is then
    // reversed to 3, 2, 1. Starboard follows in its own order as 4, 5, 6.
    Feed(Ping(HF, {0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}));
    EXPECT_EQ(targets.calls, QStringList{"SideScan(0,6)"});
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{3, 2, 1, 4, 5, 6}));

    // The channels may differ in length. The top four bits are cut off, not clamped: port 0x1234
    // gives 0x23, 0x0FFF gives 0xFF and 0x1000 gives 0x00, which reversed reads 00 FF 23.
    Feed(Ping(LF, {0x1234, 0x0FFF, 0x1000}, {0xFFFF, 0x000F}));
    EXPECT_EQ(targets.lastLineIndex, 1);
    // Bits 4 to 11 of each value.
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{0x00, 0xFF, 0x23, 0xFF, 0x00}));
}

TEST_F(RecordIntakeTest, SideScanFromAnotherDeviceIsDroppedWithoutTouchingScalers)
{
    // The scalers are switched on so that one wrongly asked could take exponent 3 as its
    // reference. A reference still at 999999 shows that it was not asked.
    for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
        intake.Scaler(i).SetEnabled(true);
    for (int i = 0; i < 5; ++i)
        Feed(Ping(SBP, {0x10}, {0x10}, 66666, 3, 3));
    EXPECT_TRUE(targets.calls.isEmpty());
    for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
        EXPECT_EQ(intake.Scaler(i).Reference(), 999999);
}

TEST_F(RecordIntakeTest, SideScanChannelsAreScaledByTheirOwnExponents)
{
    intake.Scaler(CRecordIntake::HfPort).SetEnabled(true);
    intake.Scaler(CRecordIntake::HfStarboard).SetEnabled(true);
    // The first ping sets the references to 2 and so passes unscaled: 0x400 shifted by four bits
    // is 0x40. In the second ping port is two exponents higher, so 0x400 is divided by 4 to 0x100,
    // which gives 0x10.
    Feed(Ping(HF, {0x400}, {0x400}, 0, 2, 2));
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{0x40, 0x40}));
    // Port exponent 4 against reference 2: a quarter; starboard stays.
    Feed(Ping(HF, {0x400}, {0x400}, 0, 4, 2));
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{0x10, 0x40}));
    // The low-frequency scalers were not asked.
    EXPECT_EQ(intake.Scaler(CRecordIntake::LfPort).Reference(), 999999);
}

TEST_F(RecordIntakeTest, ExtremeExponentsScaleWithoutHarm)
{
    intake.Scaler(CRecordIntake::LfPort).SetEnabled(true);
    intake.Scaler(CRecordIntake::LfStarboard).SetEnabled(true);
    // The first ping sets the references to the two ends of the 16-bit range. In the second, port
    // is 32767 - (-32768) = 65535 steps away, more than 16 bits can hold as a signed number, and
    // must scale down to zero. Starboard is unchanged, and bits 4 to 11 of 0x7FF0 are 0xFF.
    Feed(Ping(LF, {0x7FF0}, {0x7FF0}, 0, -32768, 32767));
    Feed(Ping(LF, {0x7FF0}, {0x7FF0}, 0, 32767, 32767));
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{0x00, 0xFF}));
}

// What each side-scan line was made of comes with it: the header's time and sequence, the channels'
// counts and intervals, and the range its caption reads (the recording window's far end less a metre).
TEST_F(RecordIntakeTest, EachSideScanLineCarriesItsPing)
{
    // 1000 samples of 66666 ns make a window of 66.666 ms, for which r is 49 and the caption range
    // 48. A single sample gives r = 0, and the resulting -1 is passed on, not raised to zero.
    std::vector<uint16_t> samples(1000, 0);
    QvTime time;
    time.year = 2026;
    time.day = 40;
    time.hours = 7;
    time.minutes = 8;
    time.seconds = 9.5f;
    const struct
    {
        uint32_t device;
        std::vector<uint16_t> port, starboard;
        uint32_t interval;
        int sonar;
        int32_t range;
    } cases[] = {
        {HF, samples, samples, 66666, 0, 48}, // r = 49
        {LF, {0}, {0}, 66666, 1, -1},         // r = 0
    };
    for (const auto& c : cases)
    {
        targets.calls.clear();
        Feed(Ping(c.device, c.port, c.starboard, c.interval, 0, 0, time));
        // This must stop the test on failure: without a new line, lastPing would still hold the
        // values of the case before. The expected width is both channels together, 2000 and then
        // 2.
        ASSERT_EQ(
            targets.calls,
            QStringList{
                QStringLiteral("SideScan(%1,%2)").arg(c.sonar).arg(c.port.size() + c.starboard.size())});
        const SonarPing& p = targets.lastPing;
        EXPECT_EQ(p.time.year, 2026);
        EXPECT_EQ(p.time.day, 40);
        EXPECT_EQ(p.time.hours, 7);
        EXPECT_EQ(p.time.minutes, 8);
        EXPECT_FLOAT_EQ(p.time.seconds, 9.5f);
        EXPECT_EQ(p.portSamples, c.port.size());
        EXPECT_EQ(p.starboardSamples, c.starboard.size());
        EXPECT_EQ(p.portIntervalNs, c.interval);
        EXPECT_EQ(p.starboardIntervalNs, c.interval);
        EXPECT_EQ(p.rangeMetres, c.range);
    }
}

TEST_F(RecordIntakeTest, SubBottomLineIsTheReducedMagnitude)
{
    // The pair 3, 4 has magnitude 5, which the shift by four bits reduces to 0. The pair 0x300,
    // 0x400 gives 0x500 and so 0x50, and negative parts give the same. The last magnitude no
    // longer fits a signed 16-bit value, but its bits 4 to 11 are 0x50 as well.
    Feed(SbpPing({3, 0x300, -0x300, 0x7FFF}, {4, 0x400, -0x400, 0x7FFF}));
    EXPECT_EQ(targets.calls, QStringList{"SubBottom(4)"});
    // 0x7FFF * sqrt(2) = 46339 = 0xB503.
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{0x00, 0x50, 0x50, 0x50}));
}

TEST_F(RecordIntakeTest, SubBottomIsScaledBeforeTheMagnitude)
{
    intake.Scaler(CRecordIntake::Sbp).SetEnabled(true);
    // Exponent 1 becomes the reference, so the second ping is halved to 0x180 and 0x200. Their
    // magnitude is 0x280, which reduces to 0x28.
    Feed(SbpPing({0x300}, {0x400}, 1));
    Feed(SbpPing({0x300}, {0x400}, 2));
    EXPECT_EQ(targets.lastLine, (std::vector<unsigned char>{0x28}));
}

TEST_F(RecordIntakeTest, NavigationOnlySubtypeZero)
{
    QvNavigation nav;
    nav.depth = 12.5;
    nav.stamp.year = 2026;
    nav.stamp.minutes = 7;
    nav.yawRate = -0.25f;
    Feed(QvBuildNavigation(7, {}, nav));
    // The second record differs in its subtype alone and must leave no call, so the list below
    // holds a single entry.
    nav.subtype = 1;
    Feed(QvBuildNavigation(7, {}, nav));
    EXPECT_EQ(targets.calls, QStringList{"Navigation(12.5)"});
    EXPECT_EQ(targets.lastNavigation.stamp.year, 2026);
    EXPECT_EQ(targets.lastNavigation.stamp.minutes, 7);
    EXPECT_FLOAT_EQ(targets.lastNavigation.yawRate, -0.25f);
}

TEST_F(RecordIntakeTest, ClockSyncKeepsDateAndMilliseconds)
{
    clock.utc = SystemTime{2026, 12, 5, 18, 10, 11, 4, 321};
    QvTime stamp;
    stamp.hours = 13;
    stamp.minutes = 5;
    stamp.seconds = 59.9f;

    // The time comes from the stamp given with the record, not from its three payload bytes, so
    // the clock does not depend on a payload that some target understands.
    Feed(Wrap(9999, 0, {1, 2, 3}, stamp));
    EXPECT_EQ(clock.setCount, 0); // switch off

    intake.SetTimeSync(true);
    Feed(Wrap(9999, 0, {1, 2, 3}, stamp));
    EXPECT_EQ(clock.setCount, 1);
    // Hours, minutes and seconds come from the stamp, with 59.9 cut to 59 and not rounded up to
    // 60. The date and the 321 milliseconds are those the clock had before.
    EXPECT_EQ(clock.lastSet, (SystemTime{2026, 12, 5, 18, 13, 5, 59, 321}));

    // A time that cannot be leaves the clock alone; the record still goes its way.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Bad
    {
        uint8_t h, m;
        float s;
    };
    // Each entry breaks one limit and leaves the other fields at zero; 24, 60 and 60 are the first
    // values past their ranges.
    for (const Bad b : {Bad{24, 0, 0.f}, Bad{0, 60, 0.f}, Bad{0, 0, 60.f}, Bad{0, 0, -0.5f}, Bad{0, 0, nan}})
    {
        QvTime t;
        t.hours = b.h;
        t.minutes = b.m;
        t.seconds = b.s;
        Feed(QvBuildNavigation(7, t, QvNavigation{}));
    }
    // Still the one setting from the good stamp above, although time sync stayed on. The five
    // navigation calls show that a bad stamp does not cost the record its dispatch.
    EXPECT_EQ(clock.setCount, 1);
    EXPECT_EQ(targets.calls.count("Navigation(0)"), 5);
}

TEST_F(RecordIntakeTest, MultibeamRecordsReachTheirTargets)
{
    QvSonarSettings settings;
    settings.displayRange = 75;
    settings.soundSpeed = 1500;
    Feed(QvBuildSonarSettings(7, {}, settings));
    // The target answers with this spacing while the description is being dispatched, so it has to
    // be set first. It is in radians and is passed on in degrees: 0.01 * 57.2958 = 0.573.
    targets.spacing = 0.01f;
    Feed(QvBuildSonarConfig(7, {}, "<Sonar/>"));
    Feed(QvBuildBeamGeometry(7, {}, {0.1f, 0.2f}, {0.0f, 1.0f}));
    Feed(QvBuildBathymetry(7, {}, {0.1f, 0.2f, 0.3f}));
    // The image needs 2 * 3 = 6 bytes to match its dimensions.
    Feed(QvBuildImagery(7, {}, 2, 3, std::vector<uint8_t>(6, 9)));
    EXPECT_EQ(targets.calls,
              (QStringList{"MultibeamSettings(75,1500)", "LoadText(8)", "BeamSpacing(0.573)",
                           "PostToPage(5,0x800e)", "Geometry(2)", "Bathymetry(3)", "WaterColumn(2,3)"}));
    EXPECT_EQ(targets.lastTimes, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(targets.lastDescription, "<Sonar/>");
    // The angles as the record holds them; the wedge turns them itself.
    EXPECT_EQ(targets.lastAlong, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(targets.lastAcross, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(RecordIntakeTest, DescriptionWithoutSpacingStillTellsTheSonarPage)
{
    // Without a spacing the BeamSpacing call drops out, but the page message must still follow the
    // text.
    targets.hasSpacing = false;
    Feed(QvBuildSonarConfig(7, {}, "<Sonar/>"));
    EXPECT_EQ(targets.calls, (QStringList{"LoadText(8)", "PostToPage(5,0x800e)"}));
}

TEST_F(RecordIntakeTest, DescriptionWithoutNulStopsAtThePayloadEnd)
{
    // The text begins after 92 fixed bytes and has no terminator, so the payload's length has to
    // end it. Reading on to the next zero byte would take in whatever follows the payload.
    std::vector<unsigned char> payload(92, 0);
    for (char c : std::string("<abc>"))
        payload.push_back((unsigned char)c);
    Feed(Wrap(7001, 7, payload));
    EXPECT_EQ(targets.lastDescription, "<abc>");
}

TEST_F(RecordIntakeTest, RemoteControlAnswerByCommandNumber)
{
    struct Case
    {
        uint32_t command;
        // A null pointer marks a command that must cause no call. 1007 lies between known
        // commands, so a check on the range of numbers would not be enough.
        const char* call;
    };
    for (const Case c :
         {Case{1003, "ShowRange(2.5)"}, Case{1004, "ShowMaxPingRate(2.5)"}, Case{1005, "ShowPower(2.5)"},
          Case{1006, "ShowPulseWidth(2.5)"}, Case{1008, "ShowGain(2.5)"}, Case{1007, nullptr},
          Case{1009, nullptr}, Case{0, nullptr}})
    {
        SCOPED_TRACE(c.command);
        targets.calls.clear();
        Feed(QvBuildRemoteControl(7, {}, c.command, 2.5f));
        EXPECT_EQ(targets.calls, c.call ? QStringList{c.call} : QStringList{});
    }
}

TEST_F(RecordIntakeTest, RemoteSettingsInOrder)
{
    QvRemoteSettings s;
    s.range = 50, s.power = 200, s.pulseWidth = 0.5f, s.maxPingRate = 20, s.gain = 30;
    s.minRange = 1, s.maxRange = 2, s.minDepth = 3, s.maxDepth = 4, s.pingState = 1;
    // The last argument of ShowFilters is 1 for flags 0x300 and 0 for 0x301, which differ in the
    // lowest bit alone. The four limits are all different, so swapped arguments would show.
    s.filterFlags = 0x300;
    Feed(QvBuildRemoteSettings(7, {}, s));
    s.filterFlags = 0x301;
    Feed(QvBuildRemoteSettings(7, {}, s));
    EXPECT_EQ(targets.calls,
              (QStringList{"ShowRange(50)", "ShowPower(200)", "ShowPulseWidth(0.5)", "ShowMaxPingRate(20)",
                           "ShowGain(30)", "ShowFilters(1,2,3,4,1)", "ShowPingEnable(1)", "ShowRange(50)",
                           "ShowPower(200)", "ShowPulseWidth(0.5)", "ShowMaxPingRate(20)", "ShowGain(30)",
                           "ShowFilters(1,2,3,4,0)", "ShowPingEnable(1)"}));
}

TEST_F(RecordIntakeTest, LostLinkTellsThePagesThenAsksThenReconnects)
{
    // Acknowledgements with 1 or 2 in this place cause no call; 0 is taken as the lost link.
    FeedStatus(QvBuildAcknowledge(0, {}, 1, 5, 7));
    FeedStatus(QvBuildAcknowledge(0, {}, 2, 5, 7));
    EXPECT_TRUE(targets.calls.isEmpty());
    FeedStatus(QvBuildAcknowledge(0, {}, 0, 0, 0));
    // The pages are told before the message box opens, since they would otherwise look connected
    // until the operator answers it. The reconnect message goes to page 0 after the box has
    // returned.
    EXPECT_EQ(targets.calls,
              (QStringList{"MarkDisconnected", "PostToPage(0,0x800c)", "PostToPage(1,0x800c)", "Wait(200)",
                           "MessageBox(PLC Connection Lost!  Click 'OK' To Reconnect....)",
                           "PostToPage(0,0x800d)"}));
}

TEST_F(RecordIntakeTest, ReportMessagesByCode)
{
    struct Case
    {
        int code;
        uint32_t device;
        QStringList calls;
    };
    // Code 4 chooses its list by the device and does nothing for an unknown one. Code 7 shows its
    // box before telling the pages, the reverse of the lost link above. Codes outside 0 to 7 are
    // ignored.
    const std::vector<Case> cases{
        {0, 0, {"AddReportText(1,t)"}},
        {1, 0, {"AddReportText(3,t)"}},
        {2, 0, {"AddReportText(4,t)"}},
        {3, 0, {"AddReportText(5,t)"}},
        {4, SBP, {"AddPulseFileList(0,t)"}},
        {4, LF, {"AddPulseFileList(1,t)"}},
        {4, HF, {"AddPulseFileList(2,t)"}},
        {4, 7, {}},
        {5, 0, {"AddReportText(6,t)"}},
        {6, 0, {"AddReportText(7,t)"}},
        {7,
         0,
         {"MessageBox(The PLC has shutdown, you will be disconnected.)", "PostToPage(0,0x800c)",
          "PostToPage(1,0x800c)"}},
        {8, 0, {}},
        {-1, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        targets.calls.clear();
        FeedStatus(QvBuildStatus(c.device, {}, 0, 0, c.code, "t"));
        EXPECT_EQ(targets.calls, c.calls);
    }
    targets.calls.clear();
    // The number after the time chooses the road: 0 is a report, 1 an alarm, and 2 must reach
    // neither.
    FeedStatus(QvBuildStatus(0, {}, 2, 1, 0, "t"));
    EXPECT_TRUE(targets.calls.isEmpty());
}

TEST_F(RecordIntakeTest, AlarmsReachTheDisplayAndRaiseTheAlert)
{
    struct Case
    {
        const char* text;
        uint32_t mode;
        int code;
        bool raises;
    };
    // The alert needs mode 1 and a code other than zero; the text has no say. Empty text with code
    // 4 raises it, while "x" with code 0 does not. The message itself is displayed in every case.
    for (const Case c : {Case{"Leak", 1, 3, true}, Case{"Leak", 0, 3, false}, Case{"", 1, 0, false},
                         Case{"", 1, 4, true}, Case{"x", 1, 0, false}})
    {
        SCOPED_TRACE(c.text);
        targets.calls.clear();
        QvTime t;
        t.year = 2026, t.day = 352, t.hours = 7, t.minutes = 8, t.seconds = 9.5f;
        FeedStatus(QvBuildStatus(0, t, 1, c.mode, c.code, c.text));
        // Guards the access to the first entry below, which would be out of range if nothing was
        // called.
        ASSERT_GE(targets.calls.size(), 1);
        EXPECT_EQ(targets.calls[0],
                  QStringLiteral("AddMessage(%1,1,%2,%3)").arg(c.text).arg(c.mode).arg(c.code));
        EXPECT_EQ(targets.calls.contains("RaiseAlarmAlert"), c.raises);
        EXPECT_EQ(targets.calls.size(), c.raises ? 2 : 1);
        // The first ten bytes of the stamp must arrive bit for bit, with no conversion on the way.
        EXPECT_EQ(std::memcmp(&targets.lastStamp, &t, 10), 0);
    }
}

TEST_F(RecordIntakeTest, DegreeSignReachesTheAlarmDisplayAsUnicode)
{
    // The byte 0xB0 is the degree sign in Latin-1 but not valid UTF-8 by itself, so decoding the
    // text as UTF-8 would lose it.
    FeedStatus(QvBuildStatus(0, {}, 1, 0, 3, "12\xB0"));
    EXPECT_EQ(targets.calls, QStringList{QStringLiteral("AddMessage(12\u00B0,1,0,3)")});
}

// The library's thread pushes while the GUI thread dispatches: every record arrives, in arrival order,
// and a message may find its queue empty.
TEST(RecordIntakeThreads, RecordsFromAnotherThreadArriveInOrder)
{
    class CRanges : public CRecordingTargets
    {
    public:
        std::vector<float> values;
        // Keeps the number itself, so that order and value can be compared without going through
        // text.
        void ShowRange(float v) override { values.push_back(v); }
    } targets;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    // The plain intake, not the counting one: here the posted messages have to do the dispatching.
    CRecordIntake intake(boxes, clock);
    intake.SetReceivers(targets.All());

    constexpr int Count = 3000;
    // The records are built before the thread starts, so that it does nothing but push. Each
    // carries its index, and a float holds whole numbers up to 3000 exactly.
    std::vector<std::vector<unsigned char>> records;
    for (int i = 0; i < Count; ++i)
        records.push_back(QvBuildRemoteControl(7, {}, 1003, float(i)));
    std::atomic<bool> done{false};
    std::thread library(
        [&]
        {
            for (auto& r : records)
                CRecordIntake::DataCallback(&intake, r.data(), (unsigned long)r.size());
            done = true;
        });
    // The flag has to be read before the queue. Once it is seen set, no more pushes can come, so
    // an empty queue is final; the other way round, the last records could arrive between the two
    // reads.
    while (!done || intake.DataWaiting() > 0)
        QCoreApplication::processEvents();
    library.join();
    // The queue can be empty while messages for it are still posted. Delivering them here shows
    // that they do no harm and dispatch nothing twice.
    QCoreApplication::sendPostedEvents(&intake);

    ASSERT_EQ(targets.values.size(), size_t(Count));
    for (size_t i = 0; i < targets.values.size(); ++i)
        ASSERT_EQ(targets.values[i], float(i)) << "at " << i;
    EXPECT_EQ(intake.DataWaiting(), 0u);
    EXPECT_EQ(intake.DataLost(), 0u);
}

namespace
{
// The log lines the intake writes, caught for the test.
QStringList g_logged;
// Qt takes a plain function as its message handler, which cannot carry a fixture pointer, so the
// lines go to a list at namespace scope.
void CatchLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged << text;
}

class RecordLoss : public ::testing::Test
{
protected:
    // The loss view is an interface separate from the other targets, so one object serves both and
    // the fixture connects it by hand.
    class CLossTargets : public CRecordingTargets, public IRecordLossView
    {
    public:
        // The running totals as they were shown, not the number lost each time.
        std::vector<uint64_t> shown;
        void ShowLostRecords(uint64_t lost) override { shown.push_back(lost); }
    };
    CLossTargets targets;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake{boxes, clock};
    QtMessageHandler previous = nullptr;

    void SetUp() override
    {
        CRecordIntake::Receivers to = targets.All();
        to.loss = &targets;
        intake.SetReceivers(to);
        // The list outlives each test, so lines from an earlier one have to be cleared before
        // catching starts.
        g_logged.clear();
        previous = qInstallMessageHandler(CatchLog);
    }
    // Puts the former handler back, or later tests would have their log lines swallowed too.
    void TearDown() override { qInstallMessageHandler(previous); }

    void Data(const std::vector<unsigned char>& r)
    {
        // The callback's signature wants writable bytes, while these tests feed one constant
        // record many times.
        CRecordIntake::DataCallback(&intake, const_cast<unsigned char*>(r.data()), (unsigned long)r.size());
    }
    void Status(const std::vector<unsigned char>& r)
    {
        CRecordIntake::StatusCallback(&intake, const_cast<unsigned char*>(r.data()), (unsigned long)r.size());
    }
    // Runs an event loop while waiting, so that the intake's timers can fire. Sleeping would hold
    // up the thread they need.
    static void Wait(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};
} // namespace

// The GUI thread busy while a burst comes: far more records than the queue had slots wait, and all are
// dispatched once it gets to them; nothing is counted lost, shown or logged.
TEST_F(RecordLoss, ABurstLargerThanTheOldQueueLosesNothing)
{
    QvSideScanPing ping;
    ping.port.assign(4000, 0x1230);
    ping.starboard.assign(4000, 0x4560);
    const auto record = QvBuildSideScan(HF, {}, ping);
    constexpr int Burst = 2000;
    // No events are processed during this loop, which stands for the busy GUI thread. Each ping
    // has 8000 samples of two bytes, so the samples of the burst alone take 32 MB.
    for (int i = 0; i < Burst; ++i)
        Data(record);
    EXPECT_EQ(intake.DataWaiting(), uint32_t(Burst));
    QCoreApplication::sendPostedEvents(&intake);
    EXPECT_EQ(targets.calls.count(QStringLiteral("SideScan(0,8000)")), Burst);
    EXPECT_EQ(intake.DataLost(), 0u);
    EXPECT_TRUE(targets.shown.empty());
    EXPECT_TRUE(g_logged.isEmpty()) << g_logged.join('|').toStdString();
}

// Past the queue's room the oldest records go; the count reaches the operator at the next record and
// the log at most once an interval; status records never make room for data.
TEST_F(RecordLoss, LostRecordsAreCountedShownAndLoggedAndStatusKeepsItsOwnRoom)
{
    intake.SetLossLogInterval(200);
    const std::vector<unsigned char> full(CRecordIntake::SlotSize, 0); // no record, only its size
    const auto report = QvBuildStatus(0, {}, 0, 0, 0, "V1");
    Status(report);
    // With room for 30 of these, 35 push out the five oldest. The status records before and after
    // must both survive.
    for (int i = 0; i < 35; ++i)
        Data(full);
    Status(report);
    EXPECT_EQ(intake.DataLost(), 5u) << "30 of the largest records wait, as in the 30 slots";
    EXPECT_EQ(intake.StatusLost(), 0u);
    QCoreApplication::sendPostedEvents(&intake);
    EXPECT_EQ(targets.calls.count(QStringLiteral("AddReportText(1,V1)")), 2);
    // Five records were lost one after another, but the total is shown once, because nothing was
    // dispatched in between.
    EXPECT_EQ(targets.shown, (std::vector<uint64_t>{5}));
    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_EQ(g_logged[0],
              QStringLiteral("marltav: 5 more records lost, the intake queue was full (5 data and 0 "
                             "status records lost since the start)"));

    // More lost within the interval: shown at once, logged when the interval is over.
    for (int i = 0; i < 32; ++i)
        Data(full);
    // The queue was emptied above, so 32 more records lose two and the total goes from 5 to 7.
    QCoreApplication::sendPostedEvents(&intake);
    EXPECT_EQ(targets.shown, (std::vector<uint64_t>{5, 7}));
    EXPECT_EQ(g_logged.size(), 1);
    // Twice the log interval, so that the held-back line has time to be written without another
    // record arriving.
    Wait(400);
    ASSERT_EQ(g_logged.size(), 2);
    EXPECT_TRUE(g_logged[1].startsWith(QStringLiteral("marltav: 2 more records lost")))
        << g_logged[1].toStdString();
    EXPECT_TRUE(g_logged[1].contains(QStringLiteral("(7 data and 0 status"))) << g_logged[1].toStdString();
    // A record too long for any slot is lost too, and told with the next one.
    std::vector<unsigned char> tooLong(CRecordIntake::SlotSize + 1, 0);
    // The refused record is counted but posts no message of its own, so the total of 7 + 1 = 8 is
    // shown only when the next record is dispatched.
    Data(tooLong);
    Data(report);
    QCoreApplication::sendPostedEvents(&intake);
    EXPECT_EQ(targets.shown.back(), 8u);
}
