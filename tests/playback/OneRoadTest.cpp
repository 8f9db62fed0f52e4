// Every source on one road: the same side-scan ping, navigation fix and multibeam ping put into the live
// intake, a ".sqv" file, a tool's synchronous read and an XTF file reach the same sinks with the same values.
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "playback/QvFilePlayer.h"
#include "playback/XtfPlayer.h"
#include "support/QtPrinters.h"
#include "support/SinkLog.h"
#include "support/TestEnvironment.h"
#include "tests/playback/XtfFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace xtffixture;

namespace
{
constexpr double Rad = std::numbers::pi / 180.0;

// The moment and the vehicle of the ping, as both formats can hold them: 10 September 2013, 21:13:08.25.
QvTime PingTime()
{
    QvTime t;
    t.year = 2013;
    t.day = 253;
    t.hours = 21;
    t.minutes = 13;
    t.seconds = 8.25f;
    return t;
}
constexpr double LatitudeDeg = 48.4454, LongitudeDeg = -68.8279;
constexpr float Knots = 1.75f, Depth = 14.0f, Altitude = 11.5f, Roll = 3.5f, Pitch = -1.25f,
                Heading = 354.25f;

// The 8-bit values the line shows; the QV ping carries them in bits 4 to 11, the XTF file as they are.
const std::vector<uint8_t> Port{10, 20, 30, 40}, Starboard{50, 60, 70, 80};
constexpr uint32_t IntervalNs = 66666;

std::vector<std::vector<unsigned char>> QvRecords()
{
    QvSideScanPing ping;
    for (uint8_t v : Port)
        ping.port.push_back(uint16_t(v << 4));
    for (uint8_t v : Starboard)
        ping.starboard.push_back(uint16_t(v << 4));
    ping.portIntervalNs = ping.starboardIntervalNs = IntervalNs;

    // What an XTF header's degrees, knots and floats come to.
    QvNavigation nav;
    nav.stamp = PingTime();
    nav.latitude = LatitudeDeg * Rad;
    nav.longitude = LongitudeDeg * Rad;
    nav.speed = float(double(Knots) * 1852.0 / 3600.0);
    nav.depth = Depth;
    nav.altitude = Altitude;
    nav.roll = float(double(Roll) * Rad);
    nav.pitch = float(double(Pitch) * Rad);
    nav.yaw = float(double(Heading) * Rad);
    nav.northingRate = float(double(nav.speed) * std::cos(double(nav.yaw)));
    nav.eastingRate = float(double(nav.speed) * std::sin(double(nav.yaw)));

    QvSonarSettings settings;
    settings.displayRange = 60.0f;
    settings.soundSpeed = 1490.0f;
    return {QvBuildNavigation(11004, PingTime(), nav, 1),
            QvBuildSideScan(QvDevice::SssHf, PingTime(), ping, 7),
            QvBuildSonarSettings(11003, PingTime(), settings, 8),
            QvBuildBathymetry(11003, PingTime(), {0.02f, 0.0185f, 0.021f}, 9)};
}

// The same ping in an XTF file: positions in degrees, one port and one starboard channel of 1-byte
// samples, the port channel far range first, its header's navigation of the ping's moment.
std::vector<std::vector<unsigned char>> XtfFile()
{
    std::vector<unsigned char> header = FileHeaderWithChannels(1, {1, 2});
    Put16(header, 164, 3);
    std::vector<uint32_t> port(Port.rbegin(), Port.rend()), starboard(Starboard.begin(), Starboard.end());
    std::vector<unsigned char> ping = PingOf(1, {{0, port}, {1, starboard}});
    PingFields f;
    f.year = 2013;
    f.month = 9;
    f.day = 10;
    f.dayOfYear = 252; // as the real recording has it
    f.hour = 21;
    f.minute = 13;
    f.second = 8;
    f.hundredths = 25;
    f.pingNumber = 7;
    f.latitude = LatitudeDeg;
    f.longitude = LongitudeDeg;
    f.speed = Knots;
    f.depth = Depth;
    f.altitude = Altitude;
    f.roll = Roll;
    f.pitch = Pitch;
    f.heading = Heading;
    SetPingFields(ping, f);
    // No slant range: the range is read from the samples as a QV ping's.
    for (int k : {0, 1})
        SetChannelSpan(ping, k, 1, 0.0f, float(IntervalNs * 1e-9 * 4));
    return {header, ping};
}

class OneRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testenv::Folder() + "one-road/";
        QDir().mkpath(folder);
        CRecordIntake::Receivers to;
        to.sinks = &sinks;
        intake.SetReceivers(to);
    }
    QString folder;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordSinks sinks;
    CSinkLog log{sinks};
    CRecordIntake intake{boxes, clock};
};
} // namespace

TEST_F(OneRoad, EverySourceDeliversTheSameRecordsIntoTheSameSinks)
{
    const auto records = QvRecords();

    // Live: through the link's callback and the posted message.
    for (auto record : records)
    {
        CRecordIntake::LinkDataCallback(&intake, record.data(), (unsigned long)record.size());
        QCoreApplication::sendPostedEvents(&intake);
    }
    const QStringList live = log.lines;
    ASSERT_EQ(live.size(), 4) << live.join('\n').toStdString();
    EXPECT_EQ(log.Of("SideScan"),
              QStringList{"SideScan(0; 40 30 20 10 50 60 70 80; 2013-253 21:13:8.25 #7; 4/4 samples, "
                          "66666/66666 ns, -1 m)"});
    EXPECT_EQ(log.Of("Bathymetry"),
              QStringList{"Bathymetry(2013-253 21:13:8.25 #9; 0.0199999996 0.0185000002 "
                          "0.0209999997)"});

    // A ".sqv" file of the same records, on the QV player's ticks.
    std::vector<unsigned char> bytes;
    for (const auto& record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    const QString sqv = folder + "run.sqv";
    {
        QFile f(sqv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    log.lines.clear();
    CQvFilePlayer qv;
    qv.Init(&intake, &CRecordIntake::DataCallback);
    ASSERT_TRUE(qv.Open(QFile::encodeName(sqv).toStdString()));
    for (size_t i = 0; i < records.size(); ++i)
    {
        qv.Step();
        QCoreApplication::sendPostedEvents(&intake);
    }
    EXPECT_EQ(log.lines, live) << "the .sqv file";

    // A tool without an event loop, record by record at once.
    log.lines.clear();
    for (const auto& record : records)
        EXPECT_TRUE(intake.DeliverRecord(record.data(), record.size()));
    EXPECT_EQ(log.lines, live) << "delivered at once";

    // The XTF file: its ping and the fix of its header. It holds no multibeam records.
    const QString xtf = folder + "run.xtf";
    ASSERT_TRUE(Write(xtf, XtfFile()));
    log.lines.clear();
    CXtfPlayer player;
    player.SetSinks(&sinks);
    ASSERT_TRUE(player.Open(QFile::encodeName(xtf).toStdString()));
    ASSERT_TRUE(player.StepPing());
    EXPECT_FALSE(player.StepPing());
    QStringList withoutMultibeam = live;
    withoutMultibeam.removeIf([](const QString& l)
                              { return l.startsWith("Multibeam") || l.startsWith("Bathy"); });
    EXPECT_EQ(log.lines, withoutMultibeam) << "the XTF file";
}

TEST_F(OneRoad, ARecordDeliveredAtOnceMustDecodeAndFitASlot)
{
    auto record = QvRecords()[1];
    std::vector<unsigned char> damaged = record;
    damaged[QV_HEADER_SIZE + 40] ^= 0xFF; // the CRC no longer holds
    EXPECT_FALSE(intake.DeliverRecord(damaged.data(), damaged.size()));
    EXPECT_FALSE(intake.DeliverRecord(record.data(), record.size() - 1));
    EXPECT_FALSE(intake.DeliverRecord(nullptr, record.size()));
    std::vector<unsigned char> huge(size_t(CRecordIntake::SlotSize) + 1, 0);
    EXPECT_FALSE(intake.DeliverRecord(huge.data(), huge.size()));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(intake.DataWaiting(), 0u) << "nothing queued on the way";
    EXPECT_TRUE(intake.DeliverRecord(record.data(), record.size()));
    EXPECT_EQ(log.Of("SideScan").size(), 1);
}
