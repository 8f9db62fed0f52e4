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

// Reads an XTF file one packet at a time: sonar pings come back as one 8-bit line of both channels,
// every other packet is skipped. Every count in the file is checked against the bytes of its packet
// and against the ping buffer before it is used; a ping whose counts do not fit is skipped.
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
    // The next sonar ping's line (SamplesPerLine() bytes), or null for a skipped packet or the end.
    const unsigned char* ReadPing();
    // Both channels of the last ping returned.
    int SamplesPerLine() const { return m_lineLength; }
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
    std::unique_ptr<unsigned char[]> m_pingData;
    std::vector<unsigned char> m_packet;
    std::vector<uint32_t> m_wide;
    CXtfSampleStretch m_stretch;
    int m_bytesPerSample = 1;
    uint32_t m_samplesPerChannel = 0;
    uint32_t m_filled = 0;
    int m_lineLength = 0;
    bool m_atEnd = false;
    int m_packets = 0;
    int m_pings = 0;
};
