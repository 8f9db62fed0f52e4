/*
 * Serialises sonar, navigation, control and status payloads into framed little-endian records, and
 * copies some payloads back into plain structs. A builder opens a CQvRecordWriter, whose buffer
 * starts with a header that still lacks its lengths, then fills the payload by appending or by
 * patching at payload-relative offsets. Where no offset is given, the order of the append calls is
 * the wire layout. Finish() comes last: it copies the buffer, writes the lengths and then the CRC
 * over both header and payload. QvCommandWriter hands back the open writer instead, so its caller
 * must append the arguments and finish it.
 */
#include "netutils/QvRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace
{
// Writes the low n bytes of v, lowest first, whatever the host's byte order: 0x1234 with n = 2
// becomes 34 12. n must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
void Le(unsigned char* p, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Copies the bit pattern, as reading a float through an integer pointer would break the aliasing
// rules.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

uint64_t DoubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}
} // namespace

using namespace QvLayout;

QvTime QvTimeFromUnix(double unixSeconds)
{
    // floor, not truncation, keeps the fraction positive before 1970: -0.25 gives whole = -1 and a
    // fraction of 0.75, so the result is second 59.75 of 31 December 1969.
    const double whole = std::floor(unixSeconds);
    const auto t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    QvTime q;
    q.year = static_cast<uint16_t>(tm.tm_year + 1900);
    // tm_yday counts from 0 but the record counts from 1, so 1 January is day 1.
    q.day = static_cast<uint16_t>(tm.tm_yday + 1);
    q.hours = static_cast<uint8_t>(tm.tm_hour);
    q.minutes = static_cast<uint8_t>(tm.tm_min);
    // The sum is made in double and then narrowed. Floats just below 60 lie about 0.0000038 apart,
    // so 59.999999 becomes 60.
    q.seconds = static_cast<float>(tm.tm_sec + (unixSeconds - whole));
    // A float that rounds up to 60 would read as a minute too many.
    if (q.seconds >= 60.0f)
        q.seconds = 59.999f;
    return q;
}

CQvRecordWriter::CQvRecordWriter(uint32_t recordType, uint32_t device, const QvTime& time, uint32_t sequence)
    : m_bytes(QV_HEADER_SIZE, 0)
{
    // Fields left out here keep the zero fill. Bytes 8 to 15 hold the two lengths, which are known
    // only in Finish().
    unsigned char* h = m_bytes.data();
    Le(h + 0, QV_MAGIC, 4);
    Le(h + 4, QV_HEADER_VERSION, 2);
    Le(h + 6, QV_HEADER_SIZE, 2);
    Le(h + 16, sequence, 4);
    Le(h + 20, time.year, 2);
    Le(h + 22, time.day, 2);
    Le(h + 24, FloatBits(time.seconds), 4);
    h[28] = time.hours;
    h[29] = time.minutes;
    Le(h + 32, recordType, 4);
    Le(h + 36, device, 4);
}

CQvRecordWriter& CQvRecordWriter::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}
// Appending is patching at the current end: the payload grows by exactly the width of the value,
// which then overwrites the new zeros.
CQvRecordWriter& CQvRecordWriter::U16(uint16_t v)
{
    PutU16(PayloadSize(), v);
    return *this;
}
CQvRecordWriter& CQvRecordWriter::I16(int16_t v)
{
    PutI16(PayloadSize(), v);
    return *this;
}
CQvRecordWriter& CQvRecordWriter::U32(uint32_t v)
{
    PutU32(PayloadSize(), v);
    return *this;
}
CQvRecordWriter& CQvRecordWriter::I32(int32_t v)
{
    // The cast keeps the two's complement bits, so -1 goes out as FF FF FF FF.
    PutU32(PayloadSize(), uint32_t(v));
    return *this;
}
CQvRecordWriter& CQvRecordWriter::F32(float v)
{
    PutF32(PayloadSize(), v);
    return *this;
}
CQvRecordWriter& CQvRecordWriter::F64(double v)
{
    PutF64(PayloadSize(), v);
    return *this;
}
CQvRecordWriter& CQvRecordWriter::Bytes(const void* bytes, size_t n)
{
    PutBytes(PayloadSize(), bytes, n);
    return *this;
}
CQvRecordWriter& CQvRecordWriter::Zeros(size_t n)
{
    m_bytes.resize(m_bytes.size() + n, 0);
    return *this;
}
// The count is in bytes and no terminator follows; an empty text is just four zero bytes.
CQvRecordWriter& CQvRecordWriter::Text(const std::string& text)
{
    U32(uint32_t(text.size()));
    return Bytes(text.data(), text.size());
}

// The Put methods call this before they take an address, because the resize may move the buffer.
// With a 6-byte payload, PutU32(4, v) grows it to 8, while PutU32(0, v) leaves it at 6.
void CQvRecordWriter::PadTo(size_t payloadEnd)
{
    if (QV_HEADER_SIZE + payloadEnd > m_bytes.size())
        m_bytes.resize(QV_HEADER_SIZE + payloadEnd, 0);
}

void CQvRecordWriter::PutU8(size_t offset, uint8_t v)
{
    PadTo(offset + 1);
    m_bytes[QV_HEADER_SIZE + offset] = v;
}
void CQvRecordWriter::PutU16(size_t offset, uint16_t v)
{
    PadTo(offset + 2);
    Le(&m_bytes[QV_HEADER_SIZE + offset], v, 2);
}
void CQvRecordWriter::PutI16(size_t offset, int16_t v)
{
    PutU16(offset, uint16_t(v));
}
void CQvRecordWriter::PutU32(size_t offset, uint32_t v)
{
    PadTo(offset + 4);
    Le(&m_bytes[QV_HEADER_SIZE + offset], v, 4);
}
void CQvRecordWriter::PutF32(size_t offset, float v)
{
    PutU32(offset, FloatBits(v));
}
void CQvRecordWriter::PutF64(size_t offset, double v)
{
    PadTo(offset + 8);
    Le(&m_bytes[QV_HEADER_SIZE + offset], DoubleBits(v), 8);
}
// The source must not lie inside this writer's own buffer, which PadTo may reallocate before the
// copy.
void CQvRecordWriter::PutBytes(size_t offset, const void* bytes, size_t n)
{
    PadTo(offset + n);
    // With n = 0 the source may be null and the offset may lie at the very end of the buffer,
    // where indexing is not allowed.
    if (n)
        std::memcpy(&m_bytes[QV_HEADER_SIZE + offset], bytes, n);
}

// Works on a copy, so the writer stays unfinished and can be extended and finished again.
std::vector<unsigned char> CQvRecordWriter::Finish() const
{
    size_t payload = PayloadSize();
    if (payload > QV_MAX_PAYLOAD)
        return {};
    std::vector<unsigned char> out;
    out.reserve(m_bytes.size() + QV_CRC_SIZE);
    out = m_bytes;
    out.resize(m_bytes.size() + QV_CRC_SIZE);
    // The first length counts header, payload and CRC, the second the payload alone. Both must be
    // in place before the CRC is taken, because it covers the header too.
    Le(&out[8], uint32_t(out.size()), 4);
    Le(&out[12], uint32_t(payload), 4);
    // The range stops at m_bytes.size(), which leaves the CRC's own bytes out of the sum.
    uint32_t crc = CQvProtocol::Crc32(out.data(), m_bytes.size());
    Le(&out[m_bytes.size()], crc, 4);
    return out;
}

std::vector<unsigned char> QvBuildSideScan(uint32_t device, const QvTime& time, const QvSideScanPing& ping,
                                           uint32_t sequence)
{
    CQvRecordWriter w(QvType::SideScan, device, time, sequence);
    const uint32_t np = uint32_t(ping.port.size());
    const uint32_t ns = uint32_t(ping.starboard.size());
    w.Zeros(PingHeader);
    // Remembers where the channel header starts, since the samples appended after it move the end
    // of the payload. It is set again for starboard.
    size_t ch = w.PayloadSize();
    w.Zeros(ChannelHeader);
    w.PutU8(ch + ChannelBytesPerSample, SideScanBytesPerSample);
    w.PutU32(ch + ChannelSampleCount, np);
    for (uint16_t v : ping.port)
        w.U16(v);
    ch = w.PayloadSize();
    w.Zeros(ChannelHeader);
    w.PutU8(ch + ChannelBytesPerSample, SideScanBytesPerSample);
    w.PutU32(ch + ChannelSampleCount, ns);
    for (uint16_t v : ping.starboard)
        w.U16(v);
    // The reader finds the trailers after Np samples' worth of starboard bytes.
    const size_t t =
        std::max(PingHeader + 2 * ChannelHeader + 2 * size_t(np) * SideScanBytesPerSample, w.PayloadSize());
    // With 3 port and 2 starboard samples, t lies 12 sample bytes past the headers though only 10
    // were written; this first patch fills the gap of 2 with zeros.
    w.PutU32(t + TrailerIntervalNs, ping.portIntervalNs);
    w.PutI16(t + TrailerExponent, ping.portExponent);
    w.PutU32(t + SideScanTrailer + TrailerIntervalNs, ping.starboardIntervalNs);
    w.PutI16(t + SideScanTrailer + TrailerExponent, ping.starboardExponent);
    // Gives the second trailer its full size even where its last patched field ends earlier.
    w.PadTo(t + 2 * SideScanTrailer);
    return w.Finish();
}

std::vector<unsigned char> QvBuildSubBottom(uint32_t device, const QvTime& time, const QvSubBottomPing& ping,
                                            uint32_t sequence)
{
    CQvRecordWriter w(QvType::SubBottom, device, time, sequence);
    // Only whole pairs are sent: 5 real and 4 imaginary values give 4 pairs, and the fifth real
    // value is dropped.
    const size_t n = std::min(ping.re.size(), ping.im.size());
    w.Zeros(PingHeader);
    w.Zeros(ChannelHeader);
    w.PutU8(PingHeader + ChannelBytesPerSample, SubBottomBytesPerSample);
    w.PutU32(PingHeader + ChannelSampleCount, uint32_t(n));
    w.PutU32(PingHeader + ChannelIntervalNs, ping.intervalNs);
    for (size_t i = 0; i < n; ++i)
    {
        w.I16(ping.re[i]);
        w.I16(ping.im[i]);
    }
    // SubBottomTrailer serves as the distance from the last sample to the exponent, so the payload
    // ends 2 bytes beyond it.
    w.Zeros(SubBottomTrailer);
    w.I16(ping.exponent);
    return w.Finish();
}

std::vector<unsigned char> QvBuildNavigation(uint32_t device, const QvTime& time, const QvNavigation& nav,
                                             uint32_t sequence)
{
    CQvRecordWriter w(QvType::Navigation, device, time, sequence);
    // The full size is zeroed first, so bytes between the patched fields are zero and the patches
    // can come in any order.
    w.Zeros(NavigationSize);
    w.PutU32(NavigationSubtype, nav.subtype);
    // The stamp inside the payload is separate from the time in the record header, and the two may
    // differ.
    w.PutU16(NavYear, nav.stamp.year);
    w.PutU16(NavDay, nav.stamp.day);
    w.PutF32(NavSeconds, nav.stamp.seconds);
    w.PutU8(NavHours, nav.stamp.hours);
    w.PutU8(NavMinutes, nav.stamp.minutes);
    w.PutF64(NavLatitude, nav.latitude);
    w.PutF64(NavLongitude, nav.longitude);
    w.PutF32(NavSpeed, nav.speed);
    w.PutF64(NavDepth, nav.depth);
    w.PutF64(NavAltitude, nav.altitude);
    w.PutF32(NavRoll, nav.roll);
    w.PutF32(NavPitch, nav.pitch);
    w.PutF32(NavYaw, nav.yaw);
    w.PutF32(NavNorthingRate, nav.northingRate);
    w.PutF32(NavEastingRate, nav.eastingRate);
    w.PutF32(NavDepthRate, nav.depthRate);
    w.PutF32(NavRollRate, nav.rollRate);
    w.PutF32(NavPitchRate, nav.pitchRate);
    w.PutF32(NavYawRate, nav.yawRate);
    return w.Finish();
}

std::vector<unsigned char> QvBuildSonarSettings(uint32_t device, const QvTime& time, const QvSonarSettings& s,
                                                uint32_t sequence)
{
    CQvRecordWriter w(QvType::SonarSettings, device, time, sequence);
    // Only two fields are filled in; the rest of the settings block goes out as zeros.
    w.Zeros(SonarSettingsSize);
    w.PutF32(SettingsDisplayRange, s.displayRange);
    w.PutF32(SettingsSoundSpeed, s.soundSpeed);
    return w.Finish();
}

std::vector<unsigned char> QvBuildSonarConfig(uint32_t device, const QvTime& time,
                                              const std::string& description, uint32_t sequence)
{
    CQvRecordWriter w(QvType::SonarConfig, device, time, sequence);
    w.Zeros(ConfigText);
    w.Bytes(description.data(), description.size());
    // Bytes copies just the characters of the string, so the terminator has to be added by hand.
    w.U8(0);
    return w.Finish();
}

std::vector<unsigned char> QvBuildBeamGeometry(uint32_t device, const QvTime& time,
                                               const std::vector<float>& alongAngles,
                                               const std::vector<float>& acrossAngles, uint32_t sequence)
{
    CQvRecordWriter w(QvType::BeamGeometry, device, time, sequence);
    // The across angles set the count for both arrays, because the reader locates the second array
    // from it. With 3 across and 1 along angle, the along array becomes the angle, 0, 0; surplus
    // along angles are ignored.
    const size_t n = acrossAngles.size();
    w.Zeros(GeometryCount);
    w.U32(uint32_t(n));
    for (size_t i = 0; i < n; ++i)
        w.F32(i < alongAngles.size() ? alongAngles[i] : 0.0f);
    for (float a : acrossAngles)
        w.F32(a);
    return w.Finish();
}

std::vector<unsigned char> QvBuildBathymetry(uint32_t device, const QvTime& time,
                                             const std::vector<float>& travelTimes, uint32_t sequence)
{
    CQvRecordWriter w(QvType::Bathymetry, device, time, sequence);
    // Zeros reach up to the count at 14 and the times follow directly, so 2 beams make a payload
    // of 14 + 4 + 8 = 26 bytes.
    w.Zeros(BathyCount);
    w.U32(uint32_t(travelTimes.size()));
    for (float t : travelTimes)
        w.F32(t);
    return w.Finish();
}

std::vector<unsigned char> QvBuildImagery(uint32_t device, const QvTime& time, uint32_t beams,
                                          uint32_t samples, const std::vector<uint8_t>& image,
                                          uint32_t sequence)
{
    CQvRecordWriter w(QvType::Imagery, device, time, sequence);
    w.Zeros(ImageBeams);
    w.U32(beams);
    w.U32(samples);
    // Fills the gap between the sample count and the fixed start of the image.
    w.PadTo(ImageData);
    // One factor is widened before the multiplication, so with a 64-bit size_t the product cannot
    // wrap at 32 bits.
    const size_t want = size_t(beams) * samples;
    // The payload matches beams x samples whatever the image holds: 4 x 3 wants 12 bytes, so an
    // image of 10 is followed by 2 zeros and one of 15 is cut.
    w.Bytes(image.data(), std::min(want, image.size()));
    w.PadTo(ImageData + want);
    return w.Finish();
}

std::vector<unsigned char> QvBuildRemoteControl(uint32_t device, const QvTime& time, uint32_t command,
                                                float value, uint32_t sequence)
{
    CQvRecordWriter w(QvType::RemoteControl, device, time, sequence);
    w.Zeros(RemoteControlSize);
    w.PutU32(0, command);
    w.PutF32(RemoteControlValue, value);
    return w.Finish();
}

std::vector<unsigned char> QvBuildRemoteSettings(uint32_t device, const QvTime& time,
                                                 const QvRemoteSettings& s, uint32_t sequence)
{
    CQvRecordWriter w(QvType::RemoteSettings, device, time, sequence);
    w.Zeros(RemoteSettingsSize);
    w.PutF32(SettingsPulseWidth, s.pulseWidth);
    w.PutF32(SettingsMaxPingRate, s.maxPingRate);
    w.PutF32(SettingsRange, s.range);
    w.PutF32(SettingsPower, s.power);
    w.PutF32(SettingsGain, s.gain);
    w.PutU32(SettingsFilterFlags, s.filterFlags);
    w.PutF32(SettingsMinRange, s.minRange);
    w.PutF32(SettingsMaxRange, s.maxRange);
    w.PutF32(SettingsMinDepth, s.minDepth);
    w.PutF32(SettingsMaxDepth, s.maxDepth);
    w.PutU32(SettingsPingState, s.pingState);
    return w.Finish();
}

std::vector<unsigned char> QvBuildAcknowledge(uint32_t device, const QvTime& time, uint32_t status,
                                              uint32_t id, int32_t code, uint32_t sequence)
{
    CQvRecordWriter w(QvType::Acknowledge, device, time, sequence);
    w.U32(status).U32(id).I32(code);
    return w.Finish();
}

std::vector<unsigned char> QvBuildStatus(uint32_t device, const QvTime& time, uint32_t messageType,
                                         uint32_t mode, int32_t code, const std::string& text,
                                         uint32_t sequence)
{
    CQvRecordWriter w(QvType::StatusMessage, device, time, sequence);
    // This order must match CQvStatus::Decode, which reads the type at 0, the mode at 4, the code
    // at 8, the text length at 12 and the text from 16.
    w.U32(messageType).U32(mode).I32(code).Text(text);
    return w.Finish();
}

CQvRecordWriter QvCommandWriter(uint32_t commandCode, uint32_t id, uint32_t device, const QvTime& time,
                                uint32_t sequence)
{
    CQvRecordWriter w(QvType::Command, device, time, sequence);
    // The code and id take the first 8 bytes, so the caller's arguments start at payload offset 8.
    w.U32(commandCode).U32(id);
    return w;
}

bool QvReadSideScan(const unsigned char* p, size_t length, QvSideScanPing& ping)
{
    QvSideScanView v;
    if (!QvSideScanView::Parse(p, length, v))
        return false;
    // ping is changed only after the parse has succeeded. Resizing to the parsed counts drops
    // whatever samples it held before.
    ping.port.resize(v.portCount);
    for (uint32_t i = 0; i < v.portCount; ++i)
        ping.port[i] = v.Port(i);
    ping.starboard.resize(v.starboardCount);
    for (uint32_t i = 0; i < v.starboardCount; ++i)
        ping.starboard[i] = v.Starboard(i);
    ping.portIntervalNs = v.portIntervalNs;
    ping.portExponent = v.portExponent;
    ping.starboardIntervalNs = v.starboardIntervalNs;
    ping.starboardExponent = v.starboardExponent;
    return true;
}

bool QvReadSubBottom(const unsigned char* p, size_t length, QvSubBottomPing& ping)
{
    QvSubBottomView v;
    if (!QvSubBottomView::Parse(p, length, v))
        return false;
    // Splits the interleaved pairs into two vectors of equal length.
    ping.re.resize(v.count);
    ping.im.resize(v.count);
    for (uint32_t i = 0; i < v.count; ++i)
    {
        ping.re[i] = v.Re(i);
        ping.im[i] = v.Im(i);
    }
    ping.intervalNs = v.intervalNs;
    ping.exponent = v.exponent;
    return true;
}

bool QvReadNavigation(const unsigned char* p, size_t length, QvNavigation& nav)
{
    return QvNavigation::Parse(p, length, nav);
}
