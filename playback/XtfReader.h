#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class QObject;

// Maps wide side-scan samples (2 or 4 bytes) onto the 8-bit line the waterfall takes.
//
// The rule: every sample goes into a running histogram of log2(value + 1) in steps of 1/16 octave.
// The 2nd and the 99.5th percentile of that histogram are the black and white points; between them a
// sample's place t (0..1) in the log domain becomes 255 * t^g, with g chosen so that the median lands
// at 45 % grey. Echo strengths span several decades, so the log scale keeps both the faint far range
// and the bright targets readable; the percentiles ignore the empty water column and the saturated
// nadir spike; the gamma keeps the seabed, which is most of the picture, in the middle greys so that
// targets stand out bright and their shadows dark. The histogram covers the file so far (halved when
// it grows large, so a long file follows slow changes of gain), so each ping is mapped as it is read,
// without a first pass over the file.
class CXtfSampleStretch
{
public:
    static constexpr int StepsPerOctave = 16;
    static constexpr int Bins = 32 * StepsPerOctave + 1;

    void Reset();
    // Adds count samples to the histogram and writes their 8-bit values to out.
    void Map(const uint32_t* samples, int count, unsigned char* out);

private:
    void UpdatePoints();

    std::array<uint64_t, Bins> m_histogram{};
    uint64_t m_total = 0;
    double m_low = 0;
    double m_high = 1;
    double m_gamma = 1;
};

// A channel of the last ping read: its number (its place in the file header's channel list) and where
// its samples sit among the ping's samples.
struct XtfChannelSpan
{
    uint16_t number = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    float slantRange = 0.0f;   // m
    float timeDuration = 0.0f; // s of samples
    int16_t weight = 0;
};

// Consecutive channels of the last ping that go to one display window, as one line.
struct XtfLine
{
    int display = 0; // 0 the HF side-scan window, 1 the LF one, 2 the sub-bottom window
    uint32_t first = 0;
    uint32_t count = 0;
};

// The ping header's time and navigation, as stored (the units follow the file header's NavUnits).
struct XtfPingInfo
{
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    uint16_t dayOfYear = 0;
    uint32_t pingNumber = 0;
    float soundVelocity = 0.0f;             // one way
    double latitude = 0.0, longitude = 0.0; // the sensor's
    float speed = 0.0f;                     // knots
    float depth = 0.0f, altitude = 0.0f;
    float pitch = 0.0f, roll = 0.0f, heading = 0.0f; // degrees
};

// Reads an XTF file one packet at a time: a sonar ping comes back as 8-bit lines, one per display window
// its channels go to, every other packet is skipped. Every count in the file is checked against the bytes
// of its packet and against the ping buffer before it is used; a ping whose counts do not fit is skipped.
//
// Beyond the two channels of the first pair the system's reader takes, a ping's channels are as many as
// its header says (none means two, more than six skips the ping), and each goes to a window by what the
// file header declares of it: a sub-bottom channel to window 2; the first pair of port and starboard
// channels to window 0 and the second pair to window 1 (further pairs nowhere); a channel the file header
// does not describe to window 0, as every channel always went. The raw samples of the last ping and its
// header's navigation can be had as well.
class CXtfReader
{
public:
    static constexpr int FileHeaderSize = 1024;
    static constexpr int PacketStartSize = 14;
    static constexpr int PingHeaderSize = 256;
    static constexpr int ChannelHeaderSize = 64;
    static constexpr int PingDataSize = 500000;
    static constexpr uint16_t PacketMagic = 0xFACE;
    static constexpr unsigned char FileFormat = 123;
    static constexpr int MaxChannels = 6;
    static constexpr int NoDisplay = -1;
    static constexpr int Displays = 3;

    CXtfReader();
    ~CXtfReader();
    CXtfReader(const CXtfReader&) = delete;
    CXtfReader& operator=(const CXtfReader&) = delete;

    // window receives 0x8000 when the end of the file is reached. False when the file cannot be read
    // or is not an XTF file whose samples are 1, 2 or 4 bytes wide.
    bool Open(const std::string& path, QObject* window);
    void Close();
    // Close, free the buffers, open the same path again.
    bool Rewind();
    // The next sonar ping's first line (SamplesPerLine() bytes, for Display()), or null for a skipped
    // packet or the end. Lines() has every line of the ping.
    const unsigned char* ReadPing();
    // The first line of the last ping returned: both channels of a side-scan pair.
    int SamplesPerLine() const { return m_lineLength; }
    int Display() const { return m_lines.empty() ? NoDisplay : m_lines.front().display; }
    const std::vector<XtfLine>& Lines() const { return m_lines; }
    const unsigned char* LineData(const XtfLine& line) const { return m_pingData.get() + line.first; }
    // Every sample of the last ping as stored, channel after channel (Channels() says where each starts).
    const uint32_t* RawSamples() const { return m_wide.data(); }
    uint32_t RawCount() const { return m_filled; }
    const std::vector<XtfChannelSpan>& Channels() const { return m_channels; }
    XtfPingInfo PingInfo() const;
    uint16_t NavUnits() const;
    // Where a channel of this file goes (NoDisplay: nowhere).
    int Route(uint16_t channel) const;
    void ReleaseBuffers();

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    int BytesPerSample() const { return m_bytesPerSample; }
    // The end has been reached (and announced) since the file was opened.
    bool AtEnd() const { return m_atEnd; }
    // Packets read since the file was opened, and how many of them gave a line.
    int PacketsRead() const { return m_packets; }
    int PingsRead() const { return m_pings; }

private:
    const unsigned char* End();
    bool SkipTo(int64_t position);

    std::FILE* m_file = nullptr;
    std::string m_path;
    QObject* m_window = nullptr;
    unsigned char m_fileHeader[FileHeaderSize]{};
    unsigned char m_packetStart[PacketStartSize]{};
    unsigned char m_pingHeader[PingHeaderSize]{};
    std::unique_ptr<unsigned char[]> m_pingData;
    std::vector<unsigned char> m_packet;
    std::vector<uint32_t> m_wide;
    std::vector<XtfChannelSpan> m_channels;
    std::vector<XtfLine> m_lines;
    // One per window: the HF, LF and sub-bottom pictures each have their own scale.
    std::array<CXtfSampleStretch, Displays> m_stretch;
    int m_bytesPerSample = 1;
    uint32_t m_samplesPerChannel = 0;
    uint32_t m_filled = 0;
    int m_lineLength = 0;
    bool m_atEnd = false;
    int m_packets = 0;
    int m_pings = 0;
};
