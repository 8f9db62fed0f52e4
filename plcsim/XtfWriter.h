// Writes XTF files (the eXtended Triton Format that side-scan programs read): a 1024-byte file header
// with the channels' descriptions, then one sonar packet per ping (a 256-byte ping header, then per channel
// a 64-byte channel header and its samples). Little-endian throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Where the fields sit, from the start of each structure.
namespace XtfLayout
{
constexpr size_t FileHeaderSize = 1024;
constexpr size_t ChannelInfoSize = 128;
constexpr size_t ChannelInfoCount = 6; // the entries that fit the file header
constexpr size_t PingHeaderSize = 256;
constexpr size_t ChannelHeaderSize = 64;
constexpr size_t PacketAlignment = 64; // packets are padded to a multiple of this

constexpr uint8_t FileFormat = 123;
constexpr uint16_t PacketMagic = 0xFACE;
constexpr uint8_t HeaderSonar = 0;
constexpr uint16_t NavUnitsLatLong = 3;

// File header.
constexpr size_t FileFormatByte = 0;
constexpr size_t SystemType = 1;
constexpr size_t ProgramName = 2;     // 8 chars
constexpr size_t ProgramVersion = 10; // 8 chars
constexpr size_t SonarName = 18;      // 16 chars
constexpr size_t SonarType = 34;
constexpr size_t NoteString = 36;    // 64 chars
constexpr size_t ThisFileName = 100; // 64 chars
constexpr size_t NavUnits = 164;
constexpr size_t SonarChannels = 166;
constexpr size_t ChannelInfo = 256;

// Channel information, one entry per channel.
constexpr size_t InfoType = 0; // u8: 0 sub-bottom, 1 port, 2 starboard
constexpr size_t InfoSubChannel = 1;
constexpr size_t InfoCorrection = 2; // u16: 1 slant range
constexpr size_t InfoUniPolar = 4;
constexpr size_t InfoBytesPerSample = 6;
constexpr size_t InfoSamples = 8;    // u32, samples per channel when the pings do not say
constexpr size_t InfoName = 12;      // 16 chars
constexpr size_t InfoFrequency = 32; // f32, kHz: the channel's centre frequency
constexpr size_t InfoBeamsPerArray = 72;
constexpr size_t InfoSampleFormat = 74; // u8: 3 two-byte integers

// Ping header.
constexpr size_t Magic = 0;
constexpr size_t HeaderType = 2;
constexpr size_t ChannelsToFollow = 4;
constexpr size_t BytesThisRecord = 10;
constexpr size_t Year = 14; // u16, then u8 month, day, hour, minute, second, hundredths
constexpr size_t Month = 16;
constexpr size_t Day = 17;
constexpr size_t Hour = 18;
constexpr size_t Minute = 19;
constexpr size_t Second = 20;
constexpr size_t Hundredths = 21;
constexpr size_t JulianDay = 22; // u16, day of the year
constexpr size_t PingNumber = 28;
constexpr size_t SoundVelocity = 32;   // f32, one way (half the speed of sound)
constexpr size_t FixHour = 148;        // u8, then minute, second, hundredths
constexpr size_t SensorSpeed = 152;    // f32, knots
constexpr size_t SensorY = 160;        // f64, latitude in degrees
constexpr size_t SensorX = 168;        // f64, longitude in degrees
constexpr size_t SensorDepth = 192;    // f32, m
constexpr size_t SensorAltitude = 196; // f32, m
constexpr size_t SensorPitch = 204;    // f32, degrees
constexpr size_t SensorRoll = 208;
constexpr size_t SensorHeading = 212;

// Channel header.
constexpr size_t ChannelNumber = 0;
constexpr size_t SlantRange = 4;    // f32, m
constexpr size_t TimeDuration = 16; // f32, s of samples
constexpr size_t SecondsPerPing = 20;
constexpr size_t ChannelFrequency = 26; // u16, whole kHz: the ping's centre frequency
constexpr size_t NumSamples = 42;       // u32
constexpr size_t Weight = 58;           // i16, the sonar's weighting exponent
} // namespace XtfLayout

// One channel of the file, as its file header describes it.
struct XtfChannelInfo
{
    uint8_t type = 1; // 0 sub-bottom, 1 port, 2 starboard
    std::string name;
    uint32_t samples = 0;
    float frequency = 0.0f; // kHz, the centre of what the sonar transmits
};

// The moment of a ping and the vehicle's navigation at it.
struct XtfPingTime
{
    uint16_t year = 1970;
    uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0, hundredths = 0;
    uint16_t dayOfYear = 1;
};

struct XtfPingNavigation
{
    bool valid = false;                              // without a fix the fields stay 0
    double latitude = 0.0, longitude = 0.0;          // degrees
    float speed = 0.0f;                              // knots
    float heading = 0.0f, pitch = 0.0f, roll = 0.0f; // degrees
    float depth = 0.0f, altitude = 0.0f;             // m
};

// The samples of one channel of a ping, in the order they are written.
struct XtfChannelSamples
{
    uint16_t channel = 0;
    const uint16_t* samples = nullptr;
    uint32_t count = 0;
    double sampleInterval = 0.0; // s
    double secondsPerPing = 0.0;
    int16_t weight = 0;
    float frequency = 0.0f; // kHz
};

class CXtfWriter
{
public:
    // The speed of sound the slant ranges are worked out with, one way.
    static constexpr double SoundVelocity = 750.0;

    CXtfWriter() = default;
    ~CXtfWriter();
    CXtfWriter(const CXtfWriter&) = delete;
    CXtfWriter& operator=(const CXtfWriter&) = delete;

    // Creates the file: with overwrite false an existing file is left alone and the open fails.
    bool Open(const std::string& path, bool overwrite);
    // At most six channels; the samples of every channel are 16 bits wide. fileName is the name the
    // file goes by (it may be written under another and renamed).
    bool WriteFileHeader(const std::vector<XtfChannelInfo>& channels, const std::string& fileName,
                         const std::string& note);
    bool WritePing(const XtfPingTime& time, const XtfPingNavigation& nav, uint32_t pingNumber,
                   const XtfChannelSamples* channels, size_t count);
    // False when anything written since Open did not reach the file.
    bool Close();

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    uint64_t BytesWritten() const { return m_bytes; }
    // Why the last write or close failed.
    const std::string& Error() const { return m_error; }

private:
    bool Put(const std::vector<unsigned char>& bytes);
    void Failed();

    std::FILE* m_file = nullptr;
    std::string m_path;
    bool m_failed = false;
    std::string m_error;
    uint64_t m_bytes = 0;
    std::vector<unsigned char> m_packet;
};
