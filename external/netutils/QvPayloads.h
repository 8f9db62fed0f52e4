// Bounds-checked views of the payloads the console reads, one per record type (docs/protocol.md).
// Each Parse checks every count and offset against the bytes really there, in 64-bit arithmetic, and
// fails when the payload does not hold its own layout; on success every pointer of the view lies inside
// the payload with all the bytes its count claims. Sample and float arrays stay where they are
// (little-endian, at any byte offset): read them with the accessors or copy them out.
#pragma once

#include "netutils/QvProtocol.h"

#include <cstddef>
#include <cstdint>

// Where the fields of each layout sit. The record writer lays records out with the same numbers.
namespace QvLayout
{
// 3000 and 3001: EdgeTech pings.
constexpr size_t PingHeader = 32;
constexpr size_t ChannelHeader = 64;
constexpr size_t ChannelBytesPerSample = 4; // u8 in the channel header
constexpr size_t ChannelSampleCount = 8;    // u32
constexpr size_t ChannelIntervalNs = 16;    // u32, sub-bottom channel header
constexpr size_t SideScanTrailer = 80;
constexpr size_t TrailerIntervalNs = 16; // u32
constexpr size_t TrailerExponent = 24;   // i16
constexpr size_t SubBottomTrailer = 168; // then the i16 exponent
constexpr uint32_t SideScanBytesPerSample = 2;
constexpr uint32_t SubBottomBytesPerSample = 4; // a 16-bit real and a 16-bit imaginary part

// 3100.
constexpr size_t NavigationSize = 144;
constexpr size_t NavigationSubtype = 12;
constexpr size_t NavigationTimeBlock = 32;
constexpr size_t NavigationBlock = 64;
constexpr size_t NavYear = 48;      // u16
constexpr size_t NavDay = 50;       // u16
constexpr size_t NavSeconds = 52;   // f32
constexpr size_t NavHours = 56;     // u8
constexpr size_t NavMinutes = 57;   // u8
constexpr size_t NavLatitude = 68;  // f64
constexpr size_t NavLongitude = 76; // f64
constexpr size_t NavSpeed = 84;     // f32
constexpr size_t NavDepth = 88;     // f64
constexpr size_t NavAltitude = 96;  // f64
constexpr size_t NavRoll = 104;     // f32, then pitch, yaw
constexpr size_t NavPitch = 108;
constexpr size_t NavYaw = 112;
constexpr size_t NavNorthingRate = 116; // f32, then easting and depth rate
constexpr size_t NavEastingRate = 120;
constexpr size_t NavDepthRate = 124;
constexpr size_t NavRollRate = 132; // f32, then pitch and yaw rate
constexpr size_t NavPitchRate = 136;
constexpr size_t NavYawRate = 140;

// 7000.
constexpr size_t SonarSettingsSize = 156;
constexpr size_t SettingsDisplayRange = 54;
constexpr size_t SettingsSoundSpeed = 146;

// 7001.
constexpr size_t ConfigText = 92;

// 7004: beam count, then two float arrays of that count.
constexpr size_t GeometryCount = 8;
constexpr size_t GeometryAngles = 12;

// 7006: beam count, then the two-way travel times.
constexpr size_t BathyCount = 14;
constexpr size_t BathyTimes = 18;

// 7011: beams, samples, then samples x beams bytes.
constexpr size_t ImageBeams = 6;
constexpr size_t ImageSamples = 10;
constexpr size_t ImageData = 20;

// 7500: the answer to one command.
constexpr size_t RemoteControlSize = 580;
constexpr size_t RemoteControlValue = 576;

// 7503: all multibeam remote settings.
constexpr size_t RemoteSettingsSize = 178;
constexpr size_t SettingsPulseWidth = 24;
constexpr size_t SettingsMaxPingRate = 44;
constexpr size_t SettingsRange = 52;
constexpr size_t SettingsPower = 56;
constexpr size_t SettingsGain = 60;
constexpr size_t SettingsFilterFlags = 64; // u32
constexpr size_t SettingsMinRange = 120;
constexpr size_t SettingsMaxRange = 124;
constexpr size_t SettingsMinDepth = 128;
constexpr size_t SettingsMaxDepth = 132;
constexpr size_t SettingsPingState = 174; // u32
constexpr uint32_t FiltersOn = 0x300;
} // namespace QvLayout

// 3000: port and starboard channels of 16-bit samples and their trailers. The trailers are placed by
// the port channel's size for both channels, as the sender does; starboard samples may run into them.
struct QvSideScanView
{
    const unsigned char* port = nullptr; // portCount samples, port near range first
    const unsigned char* starboard = nullptr;
    uint32_t portCount = 0;
    uint32_t starboardCount = 0;
    uint32_t portIntervalNs = 0;
    uint32_t starboardIntervalNs = 0;
    int16_t portExponent = 0;
    int16_t starboardExponent = 0;

    uint16_t Port(uint32_t i) const { return QvGetU16(port + 2 * size_t(i)); }
    uint16_t Starboard(uint32_t i) const { return QvGetU16(starboard + 2 * size_t(i)); }
    static bool Parse(const unsigned char* payload, size_t length, QvSideScanView& view);
};

// 3001: complex samples, each a signed 16-bit real part followed by a signed 16-bit imaginary part.
struct QvSubBottomView
{
    const unsigned char* samples = nullptr; // 4 bytes each
    uint32_t count = 0;
    uint32_t intervalNs = 0;
    int16_t exponent = 0;

    int16_t Re(uint32_t i) const { return int16_t(QvGetU16(samples + 4 * size_t(i))); }
    int16_t Im(uint32_t i) const { return int16_t(QvGetU16(samples + 4 * size_t(i) + 2)); }
    static bool Parse(const unsigned char* payload, size_t length, QvSubBottomView& view);
};

// A record time: the header's at offset 20, and the navigation record's own stamp.
struct QvTime
{
    uint16_t year = 2000;
    uint16_t day = 1;
    float seconds = 0.0f;
    uint8_t hours = 0;
    uint8_t minutes = 0;
};

// 3100: the navigation fields; only subtype 0 carries them.
struct QvNavigation
{
    uint32_t subtype = 0;
    QvTime stamp;
    double latitude = 0.0;                                           // radians
    double longitude = 0.0;                                          // radians
    float speed = 0.0f;                                              // m/s
    double depth = 0.0;                                              // m
    double altitude = 0.0;                                           // m
    float roll = 0.0f, pitch = 0.0f, yaw = 0.0f;                     // radians
    float northingRate = 0.0f, eastingRate = 0.0f, depthRate = 0.0f; // m/s
    float rollRate = 0.0f, pitchRate = 0.0f, yawRate = 0.0f;         // radians/s

    static bool Parse(const unsigned char* payload, size_t length, QvNavigation& nav);
};

// 7000: the two fields the console reads of the multibeam settings; both must be positive and finite.
struct QvSonarSettings
{
    float displayRange = 0.0f; // m
    float soundSpeed = 0.0f;   // m/s

    static bool Parse(const unsigned char* payload, size_t length, QvSonarSettings& settings);
};

// 7001: the sonar description text, up to its NUL or the end of the payload.
struct QvSonarConfigView
{
    const char* text = nullptr;
    size_t length = 0;

    static bool Parse(const unsigned char* payload, size_t length, QvSonarConfigView& view);
};

// 7004: the along and across angle of every beam, radians.
struct QvBeamGeometryView
{
    const unsigned char* along = nullptr;
    const unsigned char* across = nullptr;
    uint32_t count = 0;

    float Along(uint32_t i) const { return QvGetF32(along + 4 * size_t(i)); }
    float Across(uint32_t i) const { return QvGetF32(across + 4 * size_t(i)); }
    static bool Parse(const unsigned char* payload, size_t length, QvBeamGeometryView& view);
};

// 7006: the two-way travel time of every beam, seconds.
struct QvBathymetryView
{
    const unsigned char* times = nullptr;
    uint32_t count = 0;

    float Time(uint32_t i) const { return QvGetF32(times + 4 * size_t(i)); }
    static bool Parse(const unsigned char* payload, size_t length, QvBathymetryView& view);
};

// 7011: samples x beams bytes, row r holding sample r of every beam.
struct QvImageryView
{
    const unsigned char* data = nullptr;
    uint32_t beams = 0;
    uint32_t samples = 0;

    static bool Parse(const unsigned char* payload, size_t length, QvImageryView& view);
};

// 7500: one setting the multibeam holds now.
struct QvRemoteControl
{
    uint32_t command = 0; // 1003 range, 1004 max ping rate, 1005 power, 1006 pulse width, 1008 gain
    float value = 0.0f;

    static bool Parse(const unsigned char* payload, size_t length, QvRemoteControl& answer);
};

// 7503: every multibeam setting.
struct QvRemoteSettings
{
    float pulseWidth = 0.0f; // s
    float maxPingRate = 0.0f;
    float range = 0.0f; // m
    float power = 0.0f;
    float gain = 0.0f;
    uint32_t filterFlags = 0;
    float minRange = 0.0f;
    float maxRange = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    uint32_t pingState = 0;

    bool FiltersOn() const { return filterFlags == QvLayout::FiltersOn; }
    static bool Parse(const unsigned char* payload, size_t length, QvRemoteSettings& settings);
};
