/*
 * Walks an .xtf file packet by packet and turns the samples of each sonar ping into bytes for
 * display. Open must succeed first; ReadPing then follows the chain of packets by their lengths,
 * gathers a ping's channels in one buffer and joins them into lines by the display Route gives
 * them. Samples wider than a byte pass through one CXtfSampleStretch per display, whose histogram
 * carries over from ping to ping until the next Open. The lines and the data behind them hold only
 * until the next ReadPing or ReleaseBuffers.
 */
#include "playback/XtfReader.h"

#include "platform/AppMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Puts the low byte first whatever the host's byte order, and p needs no alignment: bytes 02 01
// give 0x0102.
uint16_t U16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t U32(const unsigned char* p)
{
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float F32(const unsigned char* p)
{
    const uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double F64(const unsigned char* p)
{
    const uint64_t u = uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// File header: the channel count and each channel's entry.
constexpr size_t NavUnitsAt = 164;
constexpr size_t SonarChannelsAt = 166;
constexpr size_t ChannelInfoAt = 256;
constexpr size_t ChannelInfoSize = 128;
constexpr unsigned char SubBottomType = 0;
constexpr unsigned char PortType = 1;
constexpr unsigned char StarboardType = 2;

// log2(v + 1) for every 16-bit value: the usual sample width, looked up instead of computed.
const float* Log2Table()
{
    // Built on the first call and kept until the program ends, so a file of one-byte samples never
    // pays for it.
    static const std::unique_ptr<float[]> table = []
    {
        auto t = std::make_unique<float[]>(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            t[v] = float(std::log2(double(v) + 1.0));
        return t;
    }();
    return table.get();
}

// The added 1 gives a zero sample the value 0 instead of minus infinity; 1 gives 1 and 65535 gives
// 16. Wider samples are computed, up to 32.
float Log2Plus1(uint32_t v)
{
    return v < 65536 ? Log2Table()[v] : float(std::log2(double(v) + 1.0));
}

constexpr double LowFraction = 0.02;
constexpr double HighFraction = 0.995;
constexpr double MedianGrey = 0.45;
// Past this many samples the histogram is halved, so that it follows the file rather than its start.
constexpr uint64_t HistogramLimit = uint64_t(1) << 26;
} // namespace

void CXtfSampleStretch::Reset()
{
    m_histogram.fill(0);
    m_total = 0;
    m_low = 0;
    m_high = 1;
    m_gamma = 1;
}

// Counts the line into the histogram before the points are worked out, so even the first line of a
// file is scaled by its own samples.
void CXtfSampleStretch::Map(const uint32_t* samples, int count, unsigned char* out)
{
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        // A sample of 255 has the logarithm 8 and falls in bin 8 * StepsPerOctave; anything past
        // the last bin is counted there.
        const int bin = std::min(Bins - 1, int(Log2Plus1(samples[i]) * StepsPerOctave));
        ++m_histogram[size_t(bin)];
    }
    m_total += uint64_t(count);
    if (m_total > HistogramLimit)
    {
        // The total is summed again, not halved, because each bin rounds down: bins of 3 and 5
        // become 1 and 2, a total of 3 and not 4. UpdatePoints needs the total to match the bins.
        m_total = 0;
        for (uint64_t& n : m_histogram)
        {
            n /= 2;
            m_total += n;
        }
    }
    UpdatePoints();

    const double span = m_high - m_low;
    for (int i = 0; i < count; ++i)
    {
        const double t = std::clamp((double(Log2Plus1(samples[i])) - m_low) / span, 0.0, 1.0);
        out[i] = static_cast<unsigned char>(255.0 * std::pow(t, m_gamma) + 0.5);
    }
}

// Finds the black, middle and white points in one pass over the running sum. With 1000 samples
// counted they are the bins where the sum reaches 20, 500 and 995, so a few extreme samples don't
// set the scale.
void CXtfSampleStretch::UpdatePoints()
{
    const double lowCount = double(m_total) * LowFraction;
    const double highCount = double(m_total) * HighFraction;
    const double medianCount = double(m_total) * 0.5;
    int low = -1;
    int median = -1;
    int high = Bins - 1;
    uint64_t sum = 0;
    for (int bin = 0; bin < Bins; ++bin)
    {
        sum += m_histogram[size_t(bin)];
        if (low < 0 && double(sum) >= lowCount)
            low = bin;
        if (median < 0 && double(sum) >= medianCount)
            median = bin;
        if (double(sum) >= highCount)
        {
            high = bin;
            break;
        }
    }
    m_low = double(std::max(low, 0)) / StepsPerOctave;
    // The upper edge of the bin, so that the samples counted in it still lie within the span.
    m_high = double(high + 1) / StepsPerOctave;
    // A flat ping (all one value) still needs a span to divide by.
    m_high = std::max(m_high, m_low + 1.0 / StepsPerOctave);

    const double middle = (double(std::max(median, 0)) + 0.5) / StepsPerOctave;
    // Kept off 0 and 1, where the logarithm below would be infinite or a zero divisor.
    const double t = std::clamp((middle - m_low) / (m_high - m_low), 0.05, 0.95);
    // Solves t^gamma = MedianGrey, so the median sample comes out at that grey: t = 0.25 gives
    // about 0.58. The limits win over the target: t = 0.05 would need about 0.27 and gets 0.5.
    m_gamma = std::clamp(std::log(MedianGrey) / std::log(t), 0.5, 4.0);
}

CXtfReader::CXtfReader() = default;

CXtfReader::~CXtfReader()
{
    Close();
}

// On failure no file is left open, but the path and window are kept, so Rewind tries the same file
// again.
bool CXtfReader::Open(const std::string& path, QObject* window)
{
    Close();
    m_path = path;
    m_window = window;
    m_atEnd = false;
    m_packets = 0;
    m_pings = 0;
    m_filled = 0;
    m_lineLength = 0;
    m_channels.clear();
    m_lines.clear();
    for (CXtfSampleStretch& stretch : m_stretch)
        stretch.Reset();

    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        return false;
    if (std::fread(m_fileHeader, 1, FileHeaderSize, m_file) != size_t(FileHeaderSize) ||
        m_fileHeader[0] != FileFormat)
    {
        Close();
        return false;
    }
    // Taken from the first channel's entry, which starts at 256, and used for every channel of the
    // file. ReadPing has a branch for these three widths only.
    m_bytesPerSample = U16(m_fileHeader + 262);
    if (m_bytesPerSample != 1 && m_bytesPerSample != 2 && m_bytesPerSample != 4)
    {
        Close();
        return false;
    }
    // Stands in until a channel header brings a count of its own.
    m_samplesPerChannel = U32(m_fileHeader + 264);
    return true;
}

void CXtfReader::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool CXtfReader::Rewind()
{
    Close();
    ReleaseBuffers();
    return Open(m_path, m_window);
}

// Leaves the file and its position alone; the next ReadPing allocates again. Pointers handed out
// earlier are dead after this, so the channels and lines that index the data go too.
void CXtfReader::ReleaseBuffers()
{
    m_pingData.reset();
    m_packet.clear();
    m_packet.shrink_to_fit();
    m_wide.clear();
    m_wide.shrink_to_fit();
    m_channels.clear();
    m_lines.clear();
    m_filled = 0;
}

uint16_t CXtfReader::NavUnits() const
{
    return U16(m_fileHeader + NavUnitsAt);
}

// Side-scan channels pair up in file order: port, starboard, port, starboard, sub-bottom go to 0,
// 0, 1, 1, 2, and a fifth side-scan channel is not shown. A channel the file header doesn't
// declare, or one of another type, goes to 0.
int CXtfReader::Route(uint16_t channel) const
{
    const int declared = std::min<int>(U16(m_fileHeader + SonarChannelsAt), MaxChannels);
    if (channel >= declared)
        return 0;
    const auto type = [&](int c) { return m_fileHeader[ChannelInfoAt + size_t(c) * ChannelInfoSize]; };
    const unsigned char mine = type(channel);
    if (mine == SubBottomType)
        return 2;
    if (mine != PortType && mine != StarboardType)
        return 0;
    // Only side-scan channels count, so a sub-bottom channel between them doesn't shift the pairs.
    int before = 0;
    for (int c = 0; c < channel; ++c)
        before += type(c) == PortType || type(c) == StarboardType ? 1 : 0;
    return before < 2 ? 0 : before < 4 ? 1 : NoDisplay;
}

// Decodes the last ping header as it stands, without checks or conversion; the caller must test
// the values.
XtfPingInfo CXtfReader::PingInfo() const
{
    const unsigned char* h = m_pingHeader;
    XtfPingInfo info;
    info.year = U16(h + 14);
    info.month = h[16];
    info.day = h[17];
    info.hour = h[18];
    info.minute = h[19];
    info.second = h[20];
    info.hundredths = h[21];
    info.dayOfYear = U16(h + 22);
    info.pingNumber = U32(h + 28);
    info.soundVelocity = F32(h + 32);
    info.speed = F32(h + 152);
    info.latitude = F64(h + 160);
    info.longitude = F64(h + 168);
    info.depth = F32(h + 192);
    info.altitude = F32(h + 196);
    info.pitch = F32(h + 204);
    info.roll = F32(h + 208);
    info.heading = F32(h + 212);
    return info;
}

const unsigned char* CXtfReader::End()
{
    // Announced once: the timer may tick again before the console has handled the first message.
    if (!m_atEnd)
    {
        m_atEnd = true;
        PostAppMessage(m_window, AppMsg::PlaybackFileDone);
    }
    return nullptr;
}

// A seek beyond the end of the file succeeds, so a last packet cut short may only show when the
// next packet start can't be read.
bool CXtfReader::SkipTo(int64_t position)
{
    return fseeko(m_file, off_t(position), SEEK_SET) == 0;
}

// Null means either a packet with nothing to show or the end of the file; AtEnd tells them apart.
// Otherwise the result points at the first line's samples.
const unsigned char* CXtfReader::ReadPing()
{
    if (!m_file || m_atEnd)
        return nullptr;
    // Had once and reused: only the filled part of it is ever handed out.
    if (!m_pingData)
        m_pingData = std::make_unique<unsigned char[]>(PingDataSize);

    const int64_t start = ftello(m_file);
    if (start < 0 || std::fread(m_packetStart, 1, PacketStartSize, m_file) != size_t(PacketStartSize))
        return End();
    const uint16_t magic = U16(m_packetStart);
    const unsigned type = m_packetStart[2];
    const uint32_t bytes = U32(m_packetStart + 10);
    // Without the packet mark or with a length that does not cover its own start, the chain of
    // packets is lost: nothing after this point can be placed.
    if (magic != PacketMagic || bytes < uint32_t(PacketStartSize))
        return End();
    ++m_packets;
    // Every way out that goes on reading seeks here first, so a ping given up halfway still leaves
    // the file at the start of a packet.
    const int64_t next = start + int64_t(bytes);

    if (type != 0)
        return SkipTo(next) ? nullptr : End();

    m_filled = 0;
    m_channels.clear();
    m_lines.clear();
    // The ping header includes the packet start just read, and its offsets count from there.
    if (!SkipTo(start))
        return End();
    // Bytes of this packet consumed so far; each read is checked against the packet's length so
    // that it can't run into the next one.
    uint64_t used = PingHeaderSize;
    if (used > bytes)
        return SkipTo(next) ? nullptr : End();
    if (std::fread(m_pingHeader, 1, PingHeaderSize, m_file) != size_t(PingHeaderSize))
        return End();
    // A header that names no channels has the pair the system's files always hold.
    int channels = U16(m_pingHeader + 4);
    if (channels == 0)
        channels = 2;
    if (channels > MaxChannels)
        return SkipTo(next) ? nullptr : End();

    const uint64_t width = uint64_t(m_bytesPerSample);
    m_wide.resize(PingDataSize);
    for (int channel = 0; channel < channels; ++channel)
    {
        unsigned char header[ChannelHeaderSize];
        if (used + ChannelHeaderSize > bytes)
            return SkipTo(next) ? nullptr : End();
        if (std::fread(header, 1, ChannelHeaderSize, m_file) != size_t(ChannelHeaderSize))
            return End();
        used += ChannelHeaderSize;
        // A count of 0 keeps the last one known, across channels and pings: after a channel of
        // 1024 samples, a 0 means 1024 again.
        if (const uint32_t count = U32(header + 42))
            m_samplesPerChannel = count;

        const uint64_t samples = m_samplesPerChannel;
        const uint64_t raw = samples * width;
        // Checked before anything is resized or read, in 64 bits so that a huge count can't wrap
        // around.
        if (uint64_t(m_filled) + samples > uint64_t(PingDataSize) || used + raw > bytes)
            return SkipTo(next) ? nullptr : End();
        m_packet.resize(size_t(raw));
        if (raw && std::fread(m_packet.data(), 1, size_t(raw), m_file) != size_t(raw))
            return End();
        used += raw;

        const unsigned char* in = m_packet.data();
        uint32_t* wide = m_wide.data() + m_filled;
        // One-byte samples are shown as they are, so they go straight to the output and skip the
        // stretch.
        if (width == 1 && samples > 0) // an empty channel has no bytes to copy from
        {
            std::memcpy(m_pingData.get() + m_filled, in, size_t(samples));
            std::copy(in, in + samples, wide);
        }
        else if (width == 2)
            for (uint64_t i = 0; i < samples; ++i)
                wide[i] = U16(in + 2 * i);
        else
            for (uint64_t i = 0; i < samples; ++i)
                wide[i] = U32(in + 4 * i);
        // The span starts at m_filled, so it must be stored before m_filled moves on.
        m_channels.push_back({U16(header), m_filled, uint32_t(samples), F32(header + 4), F32(header + 16),
                              int16_t(U16(header + 58))});
        m_filled += uint32_t(samples);
    }

    if (!SkipTo(next))
        return End();
    if (m_filled == 0)
        return nullptr;
    for (const XtfChannelSpan& c : m_channels)
    {
        const int display = Route(c.number);
        if (display == NoDisplay || c.count == 0)
            continue;
        // Neighbours on one display become one line: port at 0 to 999 and starboard at 1000 to
        // 1999 make a line of 2000. A channel with samples for another display between them keeps
        // them apart.
        if (!m_lines.empty() && m_lines.back().display == display &&
            m_lines.back().first + m_lines.back().count == c.first)
            m_lines.back().count += c.count;
        else
            m_lines.push_back({display, c.first, c.count});
    }
    if (m_lines.empty())
        return nullptr;
    // The channels of a line through one stretch, so that port and starboard keep the same scale.
    if (width > 1)
        for (const XtfLine& line : m_lines)
            m_stretch[size_t(line.display)].Map(m_wide.data() + line.first, int(line.count),
                                                m_pingData.get() + line.first);
    m_lineLength = int(m_lines.front().count);
    ++m_pings;
    return m_pingData.get() + m_lines.front().first;
}
