// Round trips through the builders and decoders, and the records the decoders must refuse.
#include "netutils/QvAcknowlege.h"
#include "netutils/QvCommand.h"
#include "netutils/QvPayloads.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStatus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace
{
// Year, day of the year, seconds, hours, minutes. Day 352 does not fit in one byte, and 59.75 is
// exact as a float.
const QvTime kTime{2026, 352, 59.75f, 13, 5};

// The result of one decode. Header and data point into the bytes that were decoded and own
// nothing, so those bytes must live as long as the pointers are used.
struct Decoded
{
    bool ok = false;
    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* data = nullptr;
    unsigned long length = 0;
};

Decoded Decode(const std::vector<unsigned char>& bytes, size_t length)
{
    Decoded d;
    CQvProtocol protocol;
    const unsigned long n = length;
    d.ok = protocol.DecodeRecord(bytes.data(), n, false, d.header, d.data, d.length);
    return d;
}

Decoded Decode(const std::vector<unsigned char>& bytes)
{
    return Decode(bytes, bytes.size());
}

// Computes the checksum again after a record was changed on purpose, so that a test meets the
// check it is aimed at and not the checksum. The last four bytes are left out of the sum because
// they hold it.
void Reseal(std::vector<unsigned char>& r)
{
    const uint32_t crc = CQvProtocol::Crc32(r.data(), r.size() - 4);
    std::memcpy(&r[r.size() - 4], &crc, 4);
}

// Overwrites four bytes in place; at + 4 must not pass the end. The checksum is then stale, so
// callers reseal unless a refusal is due before it or because of it.
void SetU32(std::vector<unsigned char>& r, size_t at, uint32_t v)
{
    std::memcpy(&r[at], &v, 4);
}
} // namespace

TEST(QvRecord, HeaderFieldsSitWhereTheConsoleReadsThem)
{
    const auto r = QvBuildAcknowledge(7, kTime, 1, 42, 218, 99);
    // Header 48, payload 12, checksum 4: 64 bytes in all. Offset 8 holds this total, offset 12 the
    // payload alone.
    ASSERT_EQ(r.size(), 48u + 12u + 4u);
    EXPECT_EQ(std::memcmp(r.data(), "QVR4", 4), 0);
    EXPECT_EQ(QvGetU16(&r[4]), 4);
    EXPECT_EQ(QvGetU16(&r[6]), 48);
    EXPECT_EQ(QvGetU32(&r[8]), r.size());
    EXPECT_EQ(QvGetU32(&r[12]), 12u);
    EXPECT_EQ(QvGetU32(&r[16]), 99u);
    EXPECT_EQ(QvGetU16(&r[20]), 2026);
    EXPECT_EQ(QvGetU16(&r[22]), 352);
    EXPECT_FLOAT_EQ(QvGetF32(&r[24]), 59.75f);
    EXPECT_EQ(r[28], 13);
    EXPECT_EQ(r[29], 5);
    EXPECT_EQ(QvGetU32(&r[32]), 11000u);
    EXPECT_EQ(QvGetU32(&r[36]), 7u);
    // The sum runs over header and payload, that is all but its own four bytes.
    EXPECT_EQ(QvGetU32(&r[r.size() - 4]), CQvProtocol::Crc32(r.data(), r.size() - 4));

    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    // The decoder copies nothing: the header is the start of the buffer and the payload begins 48
    // bytes in.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(d.header), r.data());
    EXPECT_EQ(d.data, r.data() + 48);
    EXPECT_EQ(d.length, 12u);
    EXPECT_EQ(d.header->recordType, 11000u);
    EXPECT_EQ(d.header->device, 7u);
    EXPECT_EQ(d.header->time.hours, 13);
}

TEST(QvRecord, CrcIsZlibCrc32)
{
    const unsigned char text[] = "123456789";
    // This is the well-known check value of CRC-32 for the nine digits. The length of 9 leaves out
    // the string's terminating zero.
    EXPECT_EQ(CQvProtocol::Crc32(text, 9), 0xCBF43926u);
}

TEST(QvRecord, UnixSecondsBecomeTheRecordTime)
{
    struct Case
    {
        double unix;
        // Days count from 1, so second 0 is day 1 of 1970, and 29 February 2000 is 31 + 29 = 60.
        QvTime want;
    } const cases[] = {
        {0.0, {1970, 1, 0.0f, 0, 0}},
        {951829559.75, {2000, 60, 59.75f, 13, 5}}, // a leap day
        // A fraction that rounds to 60 as a float must not read as the next minute.
        {1735689599.999999, {2024, 366, 59.999f, 23, 59}},
    };
    for (const Case& c : cases)
    {
        const QvTime t = QvTimeFromUnix(c.unix);
        EXPECT_EQ(t.year, c.want.year) << c.unix;
        EXPECT_EQ(t.day, c.want.day) << c.unix;
        EXPECT_EQ(t.hours, c.want.hours) << c.unix;
        EXPECT_EQ(t.minutes, c.want.minutes) << c.unix;
        EXPECT_NEAR(t.seconds, c.want.seconds, 1e-3) << c.unix;
        // Floats just below 60 lie about 0.000004 apart, so 59.999999 would round up to 60.0. The
        // conversion has to hold it below, and the tolerance above leaves room for that.
        EXPECT_LT(t.seconds, 60.0f) << c.unix;
    }
}

TEST(QvRecord, SideScanPayloadLayout)
{
    QvSideScanPing ping;
    ping.port = {1, 2, 3};
    ping.starboard = {4, 5, 6};
    ping.portIntervalNs = 66666;
    ping.starboardIntervalNs = 70000;
    ping.portExponent = -3;
    ping.starboardExponent = 7;
    const auto r = QvBuildSideScan(11002, kTime, ping);
    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    const unsigned char* p = d.data;
    // A channel is a 64-byte head followed by its samples. The port head is at 32 and its samples
    // at 96; three samples of two bytes later, at 102, comes the starboard head, with its samples
    // at 166.
    EXPECT_EQ(p[32 + 4], 2);
    EXPECT_EQ(QvGetU32(p + 32 + 8), 3u);
    EXPECT_EQ(QvGetU16(p + 96), 1);
    EXPECT_EQ(QvGetU16(p + 100), 3);
    EXPECT_EQ(p[102 + 4], 2);
    EXPECT_EQ(QvGetU32(p + 102 + 8), 3u);
    EXPECT_EQ(QvGetU16(p + 166), 4);
    // 32 + 64 + 64 = 160 bytes before and between the samples, plus two channels of three two-byte
    // samples, gives 172. Two trailers of 80 bytes follow, each with its interval at 16 and its
    // exponent at 24.
    const size_t t = 160 + 2 * 3 * 2;
    EXPECT_EQ(QvGetU32(p + t + 16), 66666u);
    // QvGetU16 gives the bits without a sign, 65533 here; the cast turns them back into -3.
    EXPECT_EQ(int16_t(QvGetU16(p + t + 24)), -3);
    EXPECT_EQ(QvGetU32(p + t + 80 + 16), 70000u);
    EXPECT_EQ(int16_t(QvGetU16(p + t + 80 + 24)), 7);
    EXPECT_EQ(d.length, t + 160);
    EXPECT_EQ(d.header->device, 11002u);

    QvSideScanPing back;
    ASSERT_TRUE(QvReadSideScan(d.data, d.length, back));
    EXPECT_EQ(back.port, ping.port);
    EXPECT_EQ(back.starboard, ping.starboard);
    EXPECT_EQ(back.starboardExponent, 7);
}

TEST(QvRecord, SideScanWithShortStarboardKeepsTrailersAtThePortPosition)
{
    QvSideScanPing ping;
    ping.port = {10, 20, 30, 40};
    ping.starboard = {50};
    ping.portIntervalNs = 123;
    ping.starboardIntervalNs = 456;
    const auto r = QvBuildSideScan(11001, kTime, ping);
    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    // The trailers are placed as if both channels had the port's count: 160 + 2 * 4 * 2 = 176,
    // although the five samples end at 170. Writer and reader must share this rule, or the
    // intervals are read from the wrong bytes.
    const size_t t = 160 + 2 * 4 * 2;
    EXPECT_EQ(QvGetU32(d.data + t + 16), 123u);
    EXPECT_EQ(QvGetU32(d.data + t + 96), 456u);
    QvSideScanPing back;
    ASSERT_TRUE(QvReadSideScan(d.data, d.length, back));
    // Starboard keeps its own count of 1, so the gap before the trailers is not taken for samples.
    EXPECT_EQ(back.starboard, std::vector<uint16_t>{50});
}

TEST(QvRecord, SubBottomPayloadLayout)
{
    QvSubBottomPing ping;
    // The third sample holds both ends of the 16-bit range, so a lost sign or a clamp would show.
    ping.re = {3, -100, 32767};
    ping.im = {4, 200, -32768};
    ping.exponent = -2;
    const auto r = QvBuildSubBottom(11000, kTime, ping);
    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    const unsigned char* p = d.data;
    EXPECT_EQ(p[36], 4);
    EXPECT_EQ(QvGetU32(p + 40), 3u);
    EXPECT_EQ(int16_t(QvGetU16(p + 96)), 3);
    EXPECT_EQ(int16_t(QvGetU16(p + 98)), 4);
    // Real and imaginary parts alternate, four bytes a sample from 96 on: the third sample starts
    // at 104 and its imaginary part is at 106.
    EXPECT_EQ(int16_t(QvGetU16(p + 96 + 8 + 2)), -32768);
    EXPECT_EQ(int16_t(QvGetU16(p + 96 + 12 + 168)), -2);
    // 96 bytes in front, three samples of four bytes and a trailer of 170, whose last two bytes
    // are the exponent: 278.
    EXPECT_EQ(d.length, 96u + 12 + 170);

    QvSubBottomPing back;
    ASSERT_TRUE(QvReadSubBottom(d.data, d.length, back));
    EXPECT_EQ(back.re, ping.re);
    EXPECT_EQ(back.im, ping.im);
    EXPECT_EQ(back.exponent, -2);
}

TEST(QvRecord, NavigationPayloadLayout)
{
    QvNavigation nav;
    // Differs from kTime in all but the year, so a writer that put the header's time here would be
    // caught.
    nav.stamp = {2026, 10, 1.5f, 2, 3};
    nav.latitude = 0.9;
    nav.longitude = -0.1;
    nav.speed = 1.75f;
    nav.depth = 812.25;
    nav.altitude = 12.5;
    nav.roll = 0.01f;
    nav.pitch = -0.02f;
    nav.yaw = 3.1f;
    nav.northingRate = 1.0f;
    nav.eastingRate = -1.0f;
    nav.depthRate = 0.1f;
    nav.rollRate = 0.2f;
    nav.pitchRate = 0.3f;
    nav.yawRate = 0.4f;
    const auto r = QvBuildNavigation(5000, kTime, nav);
    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    const unsigned char* p = d.data;
    EXPECT_EQ(d.length, 144u);
    EXPECT_EQ(QvGetU32(p + 12), 0u);
    EXPECT_EQ(QvGetU16(p + 48), 2026);
    EXPECT_EQ(QvGetU16(p + 50), 10);
    EXPECT_FLOAT_EQ(QvGetF32(p + 52), 1.5f);
    EXPECT_EQ(p[56], 2);
    EXPECT_EQ(p[57], 3);
    // 68 and 76 are not multiples of 8, so these doubles must be read bytewise and not through a
    // cast pointer.
    EXPECT_DOUBLE_EQ(QvGetF64(p + 68), 0.9);
    EXPECT_DOUBLE_EQ(QvGetF64(p + 76), -0.1);
    EXPECT_FLOAT_EQ(QvGetF32(p + 84), 1.75f);
    EXPECT_DOUBLE_EQ(QvGetF64(p + 88), 812.25);
    EXPECT_DOUBLE_EQ(QvGetF64(p + 96), 12.5);
    // Offsets of the rates and angles. They step by 4 except from 124 to 132, and the last one
    // ends at 144, the payload's length.
    const std::pair<size_t, float> floats[] = {{104, 0.01f}, {108, -0.02f}, {112, 3.1f},
                                               {116, 1.0f},  {120, -1.0f},  {124, 0.1f},
                                               {132, 0.2f},  {136, 0.3f},   {140, 0.4f}};
    for (auto [at, v] : floats)
        EXPECT_FLOAT_EQ(QvGetF32(p + at), v) << "offset " << at;

    QvNavigation back;
    ASSERT_TRUE(QvReadNavigation(d.data, d.length, back));
    EXPECT_DOUBLE_EQ(back.depth, 812.25);
    EXPECT_FLOAT_EQ(back.yawRate, 0.4f);
}

TEST(QvRecord, MultibeamPayloadLayouts)
{
    {
        Decoded d;
        const auto r = QvBuildSonarSettings(9000, kTime, {150.0f, 1500.5f});
        d = Decode(r);
        ASSERT_TRUE(d.ok);
        // The builder sets the record type itself; the 9000 passed in is the device.
        EXPECT_EQ(d.header->recordType, 7000u);
        EXPECT_GE(d.length, 156u);
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 54), 150.0f);
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 146), 1500.5f);
    }
    {
        const auto r = QvBuildSonarConfig(9000, kTime, "<Sonar/>");
        Decoded d = Decode(r);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.header->recordType, 7001u);
        // The comparison stops at a zero byte, so the payload needs one right after the text.
        EXPECT_STREQ(reinterpret_cast<const char*>(d.data + 92), "<Sonar/>");
    }
    {
        const auto r = QvBuildBeamGeometry(9000, kTime, {0.1f, 0.2f}, {1.5f, 2.5f});
        Decoded d = Decode(r);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(QvGetU32(d.data + 8), 2u);
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 12), 0.1f);
        // The values are not paired by beam: all of the first list comes first, so the second
        // starts at 12 + 2 * 4 = 20.
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 12 + 8), 1.5f);
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 12 + 12), 2.5f);
        EXPECT_EQ(d.length, 12u + 16);
    }
    {
        const auto r = QvBuildBathymetry(9000, kTime, {0.1f, 0.0f, 0.3f});
        Decoded d = Decode(r);
        ASSERT_TRUE(d.ok);
        // The zero in the middle is counted and keeps its place, so the third time stays at 18 +
        // 8.
        EXPECT_EQ(QvGetU32(d.data + 14), 3u);
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 18 + 8), 0.3f);
        EXPECT_EQ(d.length, 18u + 12);
    }
    {
        const std::vector<uint8_t> image = {1, 2, 3, 4, 5, 6};
        const auto r = QvBuildImagery(9000, kTime, 3, 2, image);
        Decoded d = Decode(r);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(QvGetU32(d.data + 6), 3u);
        EXPECT_EQ(QvGetU32(d.data + 10), 2u);
        EXPECT_EQ(std::memcmp(d.data + 20, image.data(), 6), 0);
        // 20 bytes in front, then one byte for each of the 3 * 2 pixels.
        EXPECT_EQ(d.length, 26u);
    }
    {
        const auto r = QvBuildRemoteControl(9000, kTime, 1003, 250.0f);
        Decoded d = Decode(r);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(QvGetU32(d.data), 1003u);
        EXPECT_FLOAT_EQ(QvGetF32(d.data + 576), 250.0f);
    }
    {
        // The floats all differ from one another, so two swapped fields cannot pass.
        QvRemoteSettings s;
        s.pulseWidth = 1e-4f;
        s.maxPingRate = 20.0f;
        s.range = 75.0f;
        s.power = 200.0f;
        s.gain = 30.0f;
        s.filterFlags = 0x300;
        s.minRange = 1.0f;
        s.maxRange = 70.0f;
        s.minDepth = 2.0f;
        s.maxDepth = 60.0f;
        s.pingState = 1;
        const auto r = QvBuildRemoteSettings(9000, kTime, s);
        Decoded d = Decode(r);
        ASSERT_TRUE(d.ok);
        const std::pair<size_t, float> floats[] = {{24, 1e-4f},  {44, 20.0f}, {52, 75.0f},
                                                   {56, 200.0f}, {60, 30.0f}, {120, 1.0f},
                                                   {124, 70.0f}, {128, 2.0f}, {132, 60.0f}};
        for (auto [at, v] : floats)
            EXPECT_FLOAT_EQ(QvGetF32(d.data + at), v) << "offset " << at;
        EXPECT_EQ(QvGetU32(d.data + 64), 0x300u);
        EXPECT_EQ(QvGetU32(d.data + 174), 1u);
    }
}

// Each view reads back what the writer laid out, and refuses the same payload one byte short: the last
// byte of every layout is one its view needs.
TEST(QvPayloads, EveryViewReadsTheWritersLayoutAndRefusesOneByteLess)
{
    QvSideScanPing ping;
    ping.port = {1, 2, 3};
    // Shorter than port on purpose, so the trailers do not follow directly on the last sample.
    ping.starboard = {4, 5};
    ping.portIntervalNs = 66666;
    ping.starboardExponent = -2;
    QvSubBottomPing sbp;
    sbp.re = {3, -4};
    sbp.im = {4, 3};
    sbp.exponent = 5;
    sbp.intervalNs = 40000;
    QvNavigation nav;
    nav.altitude = 12.5;
    nav.yawRate = -0.25f;
    nav.stamp.minutes = 7;
    QvRemoteSettings remote;
    remote.maxDepth = 60;
    remote.pingState = 1;
    remote.filterFlags = 0x300;

    struct Case
    {
        const char* name;
        // The case owns its bytes, which keeps the pointers from Decode valid while the views read
        // them.
        std::vector<unsigned char> record;
        // False means refused or read wrongly. The full length is tried first and must give true,
        // so a false on one byte less is a refusal.
        std::function<bool(const unsigned char*, size_t)> read; // parses and checks the values
    };
    const std::vector<Case> cases{
        {"side-scan", QvBuildSideScan(11002, kTime, ping),
         [](const unsigned char* p, size_t n)
         {
             QvSideScanView v;
             return QvSideScanView::Parse(p, n, v) && v.portCount == 3 && v.starboardCount == 2 &&
                    v.Port(2) == 3 && v.Starboard(1) == 5 && v.portIntervalNs == 66666 &&
                    v.starboardExponent == -2;
         }},
        {"sub-bottom", QvBuildSubBottom(11000, kTime, sbp),
         [](const unsigned char* p, size_t n)
         {
             QvSubBottomView v;
             return QvSubBottomView::Parse(p, n, v) && v.count == 2 && v.Re(1) == -4 && v.Im(1) == 3 &&
                    v.exponent == 5 && v.intervalNs == 40000;
         }},
        {"navigation", QvBuildNavigation(9, kTime, nav),
         [](const unsigned char* p, size_t n)
         {
             QvNavigation v;
             return QvNavigation::Parse(p, n, v) && v.altitude == 12.5 && v.yawRate == -0.25f &&
                    v.stamp.minutes == 7;
         }},
        {"settings", QvBuildSonarSettings(9, kTime, {150.0f, 1500.5f}),
         [](const unsigned char* p, size_t n)
         {
             QvSonarSettings v;
             return QvSonarSettings::Parse(p, n, v) && v.displayRange == 150.0f && v.soundSpeed == 1500.5f;
         }},
        {"geometry", QvBuildBeamGeometry(9, kTime, {0.1f, 0.2f}, {1.5f, 2.5f}),
         [](const unsigned char* p, size_t n)
         {
             QvBeamGeometryView v;
             return QvBeamGeometryView::Parse(p, n, v) && v.count == 2 && v.Along(1) == 0.2f &&
                    v.Across(1) == 2.5f;
         }},
        {"bathymetry", QvBuildBathymetry(9, kTime, {0.1f, 0.3f}),
         [](const unsigned char* p, size_t n)
         {
             QvBathymetryView v;
             return QvBathymetryView::Parse(p, n, v) && v.count == 2 && v.Time(1) == 0.3f;
         }},
        {"imagery", QvBuildImagery(9, kTime, 3, 2, {1, 2, 3, 4, 5, 6}),
         [](const unsigned char* p, size_t n)
         {
             // Index 5 is the last of 3 * 2 pixels, the one that is cut off in the short read.
             QvImageryView v;
             return QvImageryView::Parse(p, n, v) && v.beams == 3 && v.samples == 2 && v.data[5] == 6;
         }},
        {"remote control", QvBuildRemoteControl(9, kTime, 1003, 250.0f),
         [](const unsigned char* p, size_t n)
         {
             QvRemoteControl v;
             return QvRemoteControl::Parse(p, n, v) && v.command == 1003 && v.value == 250.0f;
         }},
        {"remote settings", QvBuildRemoteSettings(9, kTime, remote),
         [](const unsigned char* p, size_t n)
         {
             QvRemoteSettings v;
             return QvRemoteSettings::Parse(p, n, v) && v.maxDepth == 60 && v.pingState == 1 && v.FiltersOn();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.record);
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(c.read(d.data, d.length));
        EXPECT_FALSE(c.read(d.data, d.length - 1));
        // A null pointer with a believable length must be refused before a byte is read.
        EXPECT_FALSE(c.read(nullptr, d.length));
    }
}

// Counts near 2^32 must not wrap into a small size that fits.
TEST(QvPayloads, CountsThatWouldWrapAreRefused)
{
    // One buffer serves all the parsers; each put changes just the counts that the next parser
    // reads.
    std::vector<unsigned char> p(64, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(p.data() + at, &v, 4); };
    // In 32 bits the product wraps to 0, and the 12 fixed bytes alone would seem to fit in 64.
    put(8, 0x20000000); // 8 x count = 2^32
    QvBeamGeometryView geometry;
    EXPECT_FALSE(QvBeamGeometryView::Parse(p.data(), p.size(), geometry));
    put(14, 0x40000000); // 4 x count = 2^32
    QvBathymetryView bathy;
    EXPECT_FALSE(QvBathymetryView::Parse(p.data(), p.size(), bathy));
    put(6, 0x10000);
    // 65536 * 65536 wraps to 0 as well, although neither count looks extreme by itself.
    put(10, 0x10000); // beams x samples = 2^32
    QvImageryView image;
    EXPECT_FALSE(QvImageryView::Parse(p.data(), p.size(), image));
    // With no beams the product is a true 0 and the fixed bytes are enough. A check that divides
    // by the beam count must leave this case out.
    put(6, 0);
    put(10, 0xFFFFFFFF); // no beams: nothing to read, whatever the sample count
    EXPECT_TRUE(QvImageryView::Parse(p.data(), p.size(), image));
    EXPECT_EQ(image.beams, 0u);
}

// A display range or sound speed that is not a positive number is no setting a sonar can hold.
TEST(QvPayloads, SonarSettingsThatAreNotPositiveNumbersAreRefused)
{
    // NaN makes every ordering comparison false, so a test for "not above 0" written as <= 0 would
    // let it through. Infinity is above 0 and needs a test of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float range, speed;
        bool taken;
    } cases[] = {{50.0f, 1500.0f, true}, {0.5f, 1.0f, true},    {-100.0f, 1500.0f, false},
                 {0.0f, 1500.0f, false}, {nan, 1500.0f, false}, {inf, 1500.0f, false},
                 {50.0f, nan, false},    {50.0f, 0.0f, false},  {50.0f, -1.0f, false},
                 {50.0f, -inf, false}};
    for (const auto& c : cases)
    {
        const Decoded d = Decode(QvBuildSonarSettings(9, kTime, {c.range, c.speed}));
        ASSERT_TRUE(d.ok);
        // Starts with a range that none of the refused cases carries, so a write before the
        // refusal would be seen.
        QvSonarSettings v{1.0f, 2.0f};
        EXPECT_EQ(QvSonarSettings::Parse(d.data, d.length, v), c.taken) << c.range << " " << c.speed;
        if (!c.taken)
        {
            EXPECT_EQ(v.displayRange, 1.0f) << "a refused record writes nothing";
        }
    }
}

TEST(QvRecord, OversizePayloadIsNotBuilt)
{
    CQvRecordWriter w(QvType::Imagery, 1);
    w.Zeros(QV_MAX_PAYLOAD);
    const auto largest = w.Finish();
    ASSERT_EQ(largest.size(), QV_MAX_RECORD);
    // The reader takes what the writer can just build, so both sides put the limit at the same
    // byte.
    EXPECT_TRUE(Decode(largest).ok);
    // Finish leaves the payload in the writer, so this byte is added to the full one and passes
    // the limit. The failure shows as an empty vector, which callers have to check for.
    w.Zeros(1);
    EXPECT_TRUE(w.Finish().empty());
}

TEST(QvProtocol, RefusesDamagedRecords)
{
    const auto good = QvBuildStatus(0, kTime, 0, 0, 3, "Logging = 1,/data/a.sqv,12.5");
    ASSERT_TRUE(Decode(good).ok);

    struct Case
    {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
        // The first check that should fail. Where a case does not reseal, the checksum is wrong
        // too, so the value also fixes the order of the checks.
        QvCheck expected;
    };
    const Case cases[] = {
        {"bad magic",
         [](auto& r)
         {
             r[0] = 'X';
             Reseal(r);
         },
         QvCheck::BadMagic},
        {"header version",
         [](auto& r)
         {
             r[4] = 3;
             Reseal(r);
         },
         QvCheck::BadHeader},
        {"header size",
         [](auto& r)
         {
             r[6] = 40;
             Reseal(r);
         },
         QvCheck::BadHeader},
        {"payload byte flipped", [](auto& r) { r[50] ^= 0x01; }, QvCheck::BadCrc},
        {"crc byte flipped", [](auto& r) { r.back() ^= 0x80; }, QvCheck::BadCrc},
        {"record length beyond bytes",
         [](auto& r)
         {
             // Both lengths grow by 4 and still agree, 52 being the 48-byte header and the 4-byte
             // checksum. What remains wrong is that the bytes are not there, and this is reported
             // before the checksum is looked at.
             SetU32(r, 8, uint32_t(r.size() + 4));
             SetU32(r, 12, uint32_t(r.size() + 4 - 52));
         },
         QvCheck::TooShort},
        {"record length below minimum", [](auto& r) { SetU32(r, 8, 51); }, QvCheck::BadLength},
        {"record length above maximum",
         [](auto& r)
         {
             // This is also longer than the bytes at hand, yet BadLength is expected: the limit is
             // tested before the length is compared with the buffer.
             SetU32(r, 8, QV_MAX_RECORD + 1);
             SetU32(r, 12, QV_MAX_RECORD + 1 - 52);
         },
         QvCheck::BadLength},
        {"payload length too large",
         [](auto& r)
         {
             // The payload length must be exactly the record length less 52; one more or one less
             // is refused even with a correct checksum.
             SetU32(r, 12, QvGetU32(&r[12]) + 1);
             Reseal(r);
         },
         QvCheck::BadPayloadLength},
        {"payload length too small",
         [](auto& r)
         {
             SetU32(r, 12, QvGetU32(&r[12]) - 1);
             Reseal(r);
         },
         QvCheck::BadPayloadLength},
        {"shorter record length, crc of the longer",
         [](auto& r)
         {
             // The shortened record is consistent in its lengths, but the four bytes where its
             // checksum would now lie are not one.
             SetU32(r, 8, QvGetU32(&r[8]) - 4);
             SetU32(r, 12, QvGetU32(&r[12]) - 4);
         },
         QvCheck::BadCrc},
    };
    for (const Case& c : cases)
    {
        auto r = good;
        c.damage(r);
        // Check gives the reason, while DecodeRecord just says no, so both are asked.
        EXPECT_EQ(CQvProtocol::Check(r.data(), r.size()), c.expected) << c.name;
        EXPECT_FALSE(Decode(r).ok) << c.name;
    }

    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    CQvProtocol protocol;
    // The claimed length of 100 would be enough for a record, so the null pointer itself has to be
    // the reason.
    EXPECT_FALSE(protocol.DecodeRecord(nullptr, 100, false, header, data, length));
}

TEST(QvProtocol, RefusesEveryTruncationAndIgnoresTrailingBytes)
{
    auto r = QvBuildAcknowledge(0, kTime, 1, 5, 207);
    for (size_t n = 0; n < r.size(); ++n)
    {
        // A copy of exactly n bytes, so a read past them is caught by the sanitizers.
        std::vector<unsigned char> cut(r.begin(), r.begin() + n);
        EXPECT_FALSE(Decode(cut, n).ok) << "length " << n;
    }
    EXPECT_TRUE(Decode(r).ok);
    // The length in the header decides where the record ends, so two stray bytes after it do no
    // harm and the payload is still 12.
    r.insert(r.end(), {0xde, 0xad});
    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.length, 12u);
}

TEST(QvStatus, DecodesMessageAndRefusesLyingTextLength)
{
    CQvStatus status;
    tagEMESSAGETYPE type{};
    tagEMODE mode{};
    // A value that is not expected from the decode, so the 4 below must have been written by it.
    int code = -1;
    auto r = QvBuildStatus(11001, kTime, 1, 1, 4, "7,2,33,Pump");
    unsigned long n = r.size();
    ASSERT_TRUE(status.Decode(r.data(), n, false, type, mode, code));
    EXPECT_EQ(type, QV_MSG_ALARM);
    EXPECT_EQ(mode, QV_MODE_RAISE);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(status.Message(), "7,2,33,Pump");

    auto empty = QvBuildStatus(0, kTime, 1, 0, 0, "");
    n = empty.size();
    // An empty text is a valid message and not a failure.
    ASSERT_TRUE(status.Decode(empty.data(), n, false, type, mode, code));
    EXPECT_EQ(status.Message(), "");

    // Text length one past the payload: refused, and the old text does not linger.
    ASSERT_TRUE(status.Decode(r.data(), n = r.size(), false, type, mode, code));
    auto lying = r;
    // The text length is the fourth payload field, at 48 + 12 = 60 in the record. Resealing makes
    // it the one thing that is wrong.
    SetU32(lying, 48 + 12, QvGetU32(&lying[48 + 12]) + 1);
    Reseal(lying);
    n = lying.size();
    EXPECT_FALSE(status.Decode(lying.data(), n, false, type, mode, code));
    EXPECT_EQ(status.Message(), "");

    // A NUL inside the counted text ends it.
    CQvRecordWriter w(QvType::StatusMessage, 0, kTime);
    // Type, mode, code and the text count, then six bytes. The size is given by hand because a
    // string function would stop at the zero.
    w.U32(0).U32(0).I32(0).U32(6).Bytes("ab\0cde", 6);
    auto nul = w.Finish();
    n = nul.size();
    ASSERT_TRUE(status.Decode(nul.data(), n, false, type, mode, code));
    EXPECT_EQ(status.Message(), "ab");

    // Payload shorter than the fixed fields, and the wrong record type.
    CQvRecordWriter shortW(QvType::StatusMessage, 0, kTime);
    // Twelve bytes where sixteen are needed: the text count is missing.
    shortW.U32(0).U32(0).I32(0);
    auto shortR = shortW.Finish();
    n = shortR.size();
    EXPECT_FALSE(status.Decode(shortR.data(), n, false, type, mode, code));
    // A sound record in itself, so this shows that the decoder looks at the type.
    auto ack = QvBuildAcknowledge(0, kTime, 1, 1, 1);
    n = ack.size();
    EXPECT_FALSE(status.Decode(ack.data(), n, false, type, mode, code));
}

TEST(QvAcknowlege, DecodesAndRefusesShortOrForeignRecords)
{
    CQvAcknowlege ack;
    tagESTATUS status{};
    unsigned long id = 0;
    int code = 0;
    auto r = QvBuildAcknowledge(0, kTime, 0, 77, 205);
    unsigned long n = r.size();
    ASSERT_TRUE(ack.Decode(r.data(), n, false, status, id, code));
    // 0 is also what status starts with, so it is the id and the code that show the decode wrote
    // its results.
    EXPECT_EQ(status, QV_STATUS_LINK_LOST);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(code, 205);

    CQvRecordWriter w(QvType::Acknowledge, 0, kTime);
    // Eight bytes where twelve are needed: the code is missing.
    w.U32(1).U32(2);
    auto shortR = w.Finish();
    n = shortR.size();
    EXPECT_FALSE(ack.Decode(shortR.data(), n, false, status, id, code));

    // Its payload is longer than an acknowledgement's, so length cannot be what refuses it; the
    // type must.
    auto statusRecord = QvBuildStatus(0, kTime, 0, 0, 0, "0123456789ab");
    n = statusRecord.size();
    EXPECT_FALSE(ack.Decode(statusRecord.data(), n, false, status, id, code));
}

TEST(QvCommand, ArgumentsRoundTripAndOverrunsFail)
{
    CQvRecordWriter w = QvCommandWriter(uint32_t(QvCommand::Add), 9, 0, kTime);
    // Arguments follow the code and the id, and the reader has to take them back in this same
    // order.
    w.I32(-1).I32(2).I32(3).Text("Module X");
    auto r = w.Finish();
    Decoded d = Decode(r);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.header->recordType, 20000u);
    CQvCommandReader reader(d.data, d.length);
    ASSERT_TRUE(reader.Valid());
    EXPECT_EQ(reader.Code(), uint32_t(QvCommand::Add));
    EXPECT_EQ(reader.Id(), 9u);
    EXPECT_EQ(reader.I32(), -1);
    EXPECT_EQ(reader.I32(), 2);
    EXPECT_EQ(reader.I32(), 3);
    EXPECT_EQ(reader.Text(), "Module X");
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(reader.Remaining(), 0u);
    // A read past the end gives 0 and sets the failed flag. Since 0 is also a valid argument, a
    // caller has to ask Failed() before using what it read.
    EXPECT_EQ(reader.U32(), 0u);
    EXPECT_TRUE(reader.Failed());

    // A text count beyond the bytes there.
    const unsigned char lying[] = {213, 0, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0, 0, 'a'};
    CQvCommandReader bad(lying, sizeof lying);
    EXPECT_EQ(bad.Text(), "");
    EXPECT_TRUE(bad.Failed());

    // Code and id take eight bytes, so seven do not make a command. Later reads still return zero
    // and set the flag.
    CQvCommandReader tooShort(lying, 7);
    EXPECT_FALSE(tooShort.Valid());
    EXPECT_EQ(tooShort.F32(), 0.0f);
    EXPECT_TRUE(tooShort.Failed());
}
