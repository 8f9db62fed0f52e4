/*
 * Lays out side-scan recordings byte by byte in memory and hands each finished block to stdio. The
 * caller opens a file, writes the file header once, then the pings, and closes; that order is the
 * caller's to keep, as nothing here checks it. Both writers fill a zeroed buffer at the offsets of
 * XtfLayout and pass it to Put, which counts the bytes. The first I/O error sticks: later writes
 * are refused and Close returns false until the next Open.
 */
#include "plcsim/XtfWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace
{
// Shifting makes the stored order the same on any host: 0xFACE in 2 bytes becomes CE FA. Bits
// above the given width are dropped, so callers check the range first.
void Le(unsigned char* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutF32(unsigned char* p, float v)
{
    // The bits are copied out, since reading a float through an integer pointer breaks the
    // aliasing rules.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Le(p, u, 4);
}

void PutF64(unsigned char* p, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    Le(p, u, 8);
}

// A fixed-width text field: cut to leave room for its terminator, the rest zero.
void PutText(unsigned char* p, size_t width, const std::string& text)
{
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), std::min(text.size(), width - 1));
}

// Seven characters, the most that fit the 8-byte field beside its terminator.
constexpr char ProgramText[] = "sqv2xtf";
constexpr char VersionText[] = "3.0";
constexpr char SonarText[] = "Marl Tav";
} // namespace

CXtfWriter::~CXtfWriter()
{
    // The result is lost here, so a caller who must know that the data arrived calls Close itself.
    Close();
}

bool CXtfWriter::Open(const std::string& path, bool overwrite)
{
    Close();
    m_path = path;
    m_failed = false;
    m_error.clear();
    m_bytes = 0;
    // "x": the file is made here or not at all, so an existing recording is never cut short.
    m_file = std::fopen(path.c_str(), overwrite ? "wbe" : "wbxe");
    if (!m_file)
        Failed();
    return m_file != nullptr;
}

void CXtfWriter::Failed()
{
    // Only the first error's text is kept; later ones are often just its consequences.
    if (!m_failed)
        m_error = std::strerror(errno);
    m_failed = true;
}

bool CXtfWriter::Put(const std::vector<unsigned char>& bytes)
{
    if (!m_file || m_failed)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
    {
        Failed();
        return false;
    }
    m_bytes += bytes.size();
    return true;
}

bool CXtfWriter::WriteFileHeader(const std::vector<XtfChannelInfo>& channels, const std::string& fileName,
                                 const std::string& note)
{
    using namespace XtfLayout;
    // A refusal here is not an I/O failure: the file stays usable and Error is unchanged.
    if (channels.empty() || channels.size() > ChannelInfoCount)
        return false;
    std::vector<unsigned char> h(FileHeaderSize, 0);
    h[FileFormatByte] = FileFormat;
    h[SystemType] = 1;
    PutText(&h[ProgramName], 8, ProgramText);
    PutText(&h[ProgramVersion], 8, VersionText);
    PutText(&h[SonarName], 16, SonarText);
    PutText(&h[NoteString], 64, note);
    PutText(&h[ThisFileName], 64, fileName);
    Le(&h[NavUnits], NavUnitsLatLong, 2);
    Le(&h[SonarChannels], channels.size(), 2);
    for (size_t i = 0; i < channels.size(); ++i)
    {
        unsigned char* c = &h[ChannelInfo + i * ChannelInfoSize];
        c[InfoType] = channels[i].type;
        c[InfoSubChannel] = static_cast<unsigned char>(i);
        Le(c + InfoCorrection, 1, 2);
        Le(c + InfoUniPolar, 1, 2);
        Le(c + InfoBytesPerSample, 2, 2);
        Le(c + InfoSamples, channels[i].samples, 4);
        PutText(c + InfoName, 16, channels[i].name);
        PutF32(c + InfoFrequency, channels[i].frequency);
        Le(c + InfoBeamsPerArray, 1, 2);
        c[InfoSampleFormat] = 3;
    }
    return Put(h);
}

bool CXtfWriter::WritePing(const XtfPingTime& time, const XtfPingNavigation& nav, uint32_t pingNumber,
                           const XtfChannelSamples* channels, size_t count)
{
    using namespace XtfLayout;
    if (!channels || count == 0 || count > ChannelInfoCount)
        return false;
    uint64_t size = PingHeaderSize;
    for (size_t i = 0; i < count; ++i)
        size += ChannelHeaderSize + 2 * uint64_t(channels[i].count);
    // Rounds up to whole 64-byte units: one channel of 1000 samples needs 256 + 64 + 2000 = 2320
    // bytes and takes 2368. The sum is 64-bit so it cannot wrap before the check against the
    // 32-bit size field.
    size = (size + PacketAlignment - 1) / PacketAlignment * PacketAlignment;
    if (size > UINT32_MAX)
        return false;

    m_packet.assign(size_t(size), 0);
    unsigned char* h = m_packet.data();
    Le(h + Magic, PacketMagic, 2);
    h[HeaderType] = HeaderSonar;
    Le(h + ChannelsToFollow, count, 2);
    Le(h + BytesThisRecord, size, 4);
    Le(h + Year, time.year, 2);
    h[Month] = time.month;
    h[Day] = time.day;
    h[Hour] = time.hour;
    h[Minute] = time.minute;
    h[Second] = time.second;
    h[Hundredths] = time.hundredths;
    Le(h + JulianDay, time.dayOfYear, 2);
    Le(h + PingNumber, pingNumber, 4);
    // Qualified because inside the class the plain name means the speed, not the field's offset.
    PutF32(h + XtfLayout::SoundVelocity, float(CXtfWriter::SoundVelocity));
    if (nav.valid)
    {
        // The fix has been brought to the ping's own moment.
        h[FixHour] = time.hour;
        h[FixHour + 1] = time.minute;
        h[FixHour + 2] = time.second;
        h[FixHour + 3] = time.hundredths;
        PutF32(h + SensorSpeed, nav.speed);
        PutF64(h + SensorY, nav.latitude);
        PutF64(h + SensorX, nav.longitude);
        PutF32(h + SensorDepth, nav.depth);
        PutF32(h + SensorAltitude, nav.altitude);
        PutF32(h + SensorPitch, nav.pitch);
        PutF32(h + SensorRoll, nav.roll);
        PutF32(h + SensorHeading, nav.heading);
    }

    size_t at = PingHeaderSize;
    for (size_t i = 0; i < count; ++i)
    {
        const XtfChannelSamples& ch = channels[i];
        unsigned char* c = h + at;
        const double duration = ch.sampleInterval * double(ch.count);
        Le(c + ChannelNumber, ch.channel, 2);
        // The speed is already halved for the two-way trip, so 0.1 s of samples gives 75 m.
        PutF32(c + SlantRange, float(duration * CXtfWriter::SoundVelocity));
        PutF32(c + TimeDuration, float(duration));
        PutF32(c + SecondsPerPing, float(ch.secondsPerPing));
        Le(c + ChannelFrequency, uint16_t(std::clamp(std::lround(ch.frequency), 0L, 65535L)), 2);
        Le(c + NumSamples, ch.count, 4);
        Le(c + Weight, uint16_t(ch.weight), 2);
        at += ChannelHeaderSize;
        for (uint32_t k = 0; k < ch.count; ++k, at += 2)
            Le(h + at, ch.samples[k], 2);
    }
    return Put(m_packet);
}

bool CXtfWriter::Close()
{
    if (!m_file)
        return !m_failed;
    if (std::fflush(m_file) != 0)
        Failed();
    // Closed even after a failed flush, because fclose releases the stream either way; the pointer
    // must not be used again.
    if (std::fclose(m_file) != 0)
        Failed();
    m_file = nullptr;
    return !m_failed;
}
