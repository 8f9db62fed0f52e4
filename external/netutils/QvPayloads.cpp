/*
 * Decodes payloads that have already been cut out of their records. Each parser first proves that
 * the fields it will read lie inside the payload, then fills its output, so a failed call leaves
 * the caller's struct as it was. Counted layouts give views that point into the payload, so its
 * bytes must outlive the view; fixed layouts are copied out field by field. Counts are widened to
 * 64 bits before they are multiplied, and Fits compares the results with the real length.
 */
#include "netutils/QvPayloads.h"

#include <cmath>
#include <cstring>

using namespace QvLayout;

namespace
{
// Whether [offset, offset + bytes) lies inside a payload of length bytes; 64-bit, so no count can wrap.
bool Fits(uint64_t offset, uint64_t bytes, size_t length)
{
    // The first test keeps the subtraction from wrapping. With length 100 and offset 96, 4 bytes
    // fit and 5 do not.
    return offset <= length && bytes <= length - offset;
}
} // namespace

bool QvSideScanView::Parse(const unsigned char* p, size_t n, QvSideScanView& v)
{
    if (!p || !Fits(PingHeader, ChannelHeader, n))
        return false;
    const unsigned char* portHeader = p + PingHeader;
    const uint64_t np = QvGetU32(portHeader + ChannelSampleCount);
    if (portHeader[ChannelBytesPerSample] != SideScanBytesPerSample)
        return false;
    // Everything after the port samples moves with this size. For 1000 port samples it is 2000
    // bytes, which puts the starboard header at 2096, its samples at 2160 and the trailers at
    // 4160.
    const uint64_t portBytes = np * SideScanBytesPerSample;
    const uint64_t stbdHeader = PingHeader + ChannelHeader + portBytes;
    // The starboard header's place depends on a count from the payload, so it needs its own check
    // before its fields are read.
    if (!Fits(stbdHeader, ChannelHeader, n))
        return false;
    const uint64_t ns = QvGetU32(p + stbdHeader + ChannelSampleCount);
    if (p[stbdHeader + ChannelBytesPerSample] != SideScanBytesPerSample)
        return false;
    const uint64_t stbd = stbdHeader + ChannelHeader;
    if (!Fits(stbd, ns * SideScanBytesPerSample, n))
        return false;
    // Twice the port size, not port plus starboard. A larger starboard count still passes as long
    // as its samples end inside the payload.
    const uint64_t t = PingHeader + 2 * ChannelHeader + 2 * portBytes;
    if (!Fits(t, 2 * SideScanTrailer, n))
        return false;
    v.port = portHeader + ChannelHeader;
    v.starboard = p + stbd;
    v.portCount = uint32_t(np);
    v.starboardCount = uint32_t(ns);
    const unsigned char* portTrailer = p + t;
    const unsigned char* stbdTrailer = portTrailer + SideScanTrailer;
    v.portIntervalNs = QvGetU32(portTrailer + TrailerIntervalNs);
    v.starboardIntervalNs = QvGetU32(stbdTrailer + TrailerIntervalNs);
    // The cast restores the sign: raw 0xFFFE becomes -2.
    v.portExponent = int16_t(QvGetU16(portTrailer + TrailerExponent));
    v.starboardExponent = int16_t(QvGetU16(stbdTrailer + TrailerExponent));
    return true;
}

bool QvSubBottomView::Parse(const unsigned char* p, size_t n, QvSubBottomView& v)
{
    if (!p || !Fits(PingHeader, ChannelHeader, n))
        return false;
    const unsigned char* header = p + PingHeader;
    if (header[ChannelBytesPerSample] != SubBottomBytesPerSample)
        return false;
    const uint64_t count = QvGetU32(header + ChannelSampleCount);
    const uint64_t samples = PingHeader + ChannelHeader;
    // The exponent lies past the samples and the trailer, so checking its two bytes covers them
    // too. With 1000 samples it sits at 96 + 4000 + 168 = 4264, and the payload needs at least
    // 4266 bytes.
    const uint64_t exponentAt = samples + count * SubBottomBytesPerSample + SubBottomTrailer;
    if (!Fits(exponentAt, 2, n))
        return false;
    v.samples = p + samples;
    v.count = uint32_t(count);
    v.intervalNs = QvGetU32(header + ChannelIntervalNs);
    v.exponent = int16_t(QvGetU16(p + exponentAt));
    return true;
}

bool QvNavigation::Parse(const unsigned char* p, size_t n, QvNavigation& nav)
{
    // One size test covers every fixed offset, since the last field, the yaw rate at 140, ends at
    // 144.
    if (!p || n < NavigationSize)
        return false;
    // Other subtypes are not refused here, so callers must look at the subtype before using the
    // rest.
    nav.subtype = QvGetU32(p + NavigationSubtype);
    nav.stamp.year = QvGetU16(p + NavYear);
    nav.stamp.day = QvGetU16(p + NavDay);
    nav.stamp.seconds = QvGetF32(p + NavSeconds);
    nav.stamp.hours = p[NavHours];
    nav.stamp.minutes = p[NavMinutes];
    nav.latitude = QvGetF64(p + NavLatitude);
    nav.longitude = QvGetF64(p + NavLongitude);
    nav.speed = QvGetF32(p + NavSpeed);
    nav.depth = QvGetF64(p + NavDepth);
    nav.altitude = QvGetF64(p + NavAltitude);
    nav.roll = QvGetF32(p + NavRoll);
    nav.pitch = QvGetF32(p + NavPitch);
    nav.yaw = QvGetF32(p + NavYaw);
    nav.northingRate = QvGetF32(p + NavNorthingRate);
    nav.eastingRate = QvGetF32(p + NavEastingRate);
    nav.depthRate = QvGetF32(p + NavDepthRate);
    nav.rollRate = QvGetF32(p + NavRollRate);
    nav.pitchRate = QvGetF32(p + NavPitchRate);
    nav.yawRate = QvGetF32(p + NavYawRate);
    return true;
}

bool QvSonarSettings::Parse(const unsigned char* p, size_t n, QvSonarSettings& s)
{
    if (!p || n < SonarSettingsSize)
        return false;
    // Held in locals until both pass. The negated comparison also refuses NaN, while infinity
    // passes it and needs the isfinite test.
    const float range = QvGetF32(p + SettingsDisplayRange);
    const float speed = QvGetF32(p + SettingsSoundSpeed);
    // Ranges and speeds that are not positive numbers would label the fan's rings with them and turn every
    // later bottom detection into nothing: such settings are refused and the last good ones stand.
    if (!(range > 0.0f) || !(speed > 0.0f) || !std::isfinite(range) || !std::isfinite(speed))
        return false;
    s.displayRange = range;
    s.soundSpeed = speed;
    return true;
}

bool QvSonarConfigView::Parse(const unsigned char* p, size_t n, QvSonarConfigView& v)
{
    if (!p || n < ConfigText)
        return false;
    const char* text = reinterpret_cast<const char*>(p + ConfigText);
    const size_t room = n - ConfigText;
    const void* nul = std::memchr(text, 0, room);
    v.text = text;
    // Without a NUL the text runs to the payload's end, so readers must go by length and not
    // expect a terminator. A payload of exactly 92 bytes gives an empty text.
    v.length = nul ? size_t(static_cast<const char*>(nul) - text) : room;
    return true;
}

bool QvBeamGeometryView::Parse(const unsigned char* p, size_t n, QvBeamGeometryView& v)
{
    if (!p || !Fits(GeometryCount, 4, n))
        return false;
    const uint64_t count = QvGetU32(p + GeometryCount);
    // Eight bytes per beam, one float for each array. With 256 beams, along starts at 12, across
    // at 1036, and the data ends at 2060.
    if (!Fits(GeometryAngles, 8 * count, n))
        return false;
    v.count = uint32_t(count);
    v.along = p + GeometryAngles;
    v.across = p + GeometryAngles + 4 * count;
    return true;
}

bool QvBathymetryView::Parse(const unsigned char* p, size_t n, QvBathymetryView& v)
{
    if (!p || !Fits(BathyCount, 4, n))
        return false;
    const uint64_t count = QvGetU32(p + BathyCount);
    // A count of zero passes and gives an empty view.
    if (!Fits(BathyTimes, 4 * count, n))
        return false;
    v.count = uint32_t(count);
    v.times = p + BathyTimes;
    return true;
}

bool QvImageryView::Parse(const unsigned char* p, size_t n, QvImageryView& v)
{
    // The beam count sits before the sample count, so the first test covers both.
    if (!p || !Fits(ImageSamples, 4, n) || n < ImageData)
        return false;
    const uint64_t beams = QvGetU32(p + ImageBeams);
    const uint64_t samples = QvGetU32(p + ImageSamples);
    // The product of two 32-bit counts cannot overflow 64 bits, and Fits never adds the offset to
    // it. 256 beams by 1000 samples need 256020 bytes in all.
    if (!Fits(ImageData, beams * samples, n))
        return false;
    v.beams = uint32_t(beams);
    v.samples = uint32_t(samples);
    v.data = p + ImageData;
    return true;
}

bool QvRemoteControl::Parse(const unsigned char* p, size_t n, QvRemoteControl& a)
{
    if (!p || n < RemoteControlSize)
        return false;
    // The command number is passed on unchecked, so callers must handle ones they do not know.
    a.command = QvGetU32(p);
    a.value = QvGetF32(p + RemoteControlValue);
    return true;
}

bool QvRemoteSettings::Parse(const unsigned char* p, size_t n, QvRemoteSettings& s)
{
    if (!p || n < RemoteSettingsSize)
        return false;
    // Values are taken as they come, with no test for NaN or range, unlike in QvSonarSettings.
    s.pulseWidth = QvGetF32(p + SettingsPulseWidth);
    s.maxPingRate = QvGetF32(p + SettingsMaxPingRate);
    s.range = QvGetF32(p + SettingsRange);
    s.power = QvGetF32(p + SettingsPower);
    s.gain = QvGetF32(p + SettingsGain);
    s.filterFlags = QvGetU32(p + SettingsFilterFlags);
    s.minRange = QvGetF32(p + SettingsMinRange);
    s.maxRange = QvGetF32(p + SettingsMaxRange);
    s.minDepth = QvGetF32(p + SettingsMinDepth);
    s.maxDepth = QvGetF32(p + SettingsMaxDepth);
    s.pingState = QvGetU32(p + SettingsPingState);
    return true;
}
