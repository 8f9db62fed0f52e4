#include "playback/XtfReader.h"

#include "platform/AppMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
uint16_t U16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t U32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// log2(v + 1) for every 16-bit value: the usual sample width, looked up instead of computed.
const float* Log2Table()
{
    static const std::unique_ptr<float[]> table = []
    {
        auto t = std::make_unique<float[]>(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            t[v] = float(std::log2(double(v) + 1.0));
        return t;
    }();
    return table.get();
}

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

void CXtfSampleStretch::Map(const uint32_t* samples, int count, unsigned char* out)
{
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
    {
        const int bin = std::min(Bins - 1, int(Log2Plus1(samples[i]) * StepsPerOctave));
        ++m_histogram[size_t(bin)];
    }
    m_total += uint64_t(count);
    if (m_total > HistogramLimit)
    {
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
    m_high = double(high + 1) / StepsPerOctave;
    // A flat ping (all one value) still needs a span to divide by.
    m_high = std::max(m_high, m_low + 1.0 / StepsPerOctave);

    const double middle = (double(std::max(median, 0)) + 0.5) / StepsPerOctave;
    const double t = std::clamp((middle - m_low) / (m_high - m_low), 0.05, 0.95);
    m_gamma = std::clamp(std::log(MedianGrey) / std::log(t), 0.5, 4.0);
}

CXtfReader::CXtfReader() = default;

CXtfReader::~CXtfReader()
{
    Close();
}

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
    m_stretch.Reset();

    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        return false;
    if (std::fread(m_fileHeader, 1, FileHeaderSize, m_file) != size_t(FileHeaderSize) ||
        m_fileHeader[0] != FileFormat)
    {
        Close();
        return false;
    }
    m_bytesPerSample = U16(m_fileHeader + 262);
    if (m_bytesPerSample != 1 && m_bytesPerSample != 2 && m_bytesPerSample != 4)
    {
        Close();
        return false;
    }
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

void CXtfReader::ReleaseBuffers()
{
    m_pingData.reset();
    m_packet.clear();
    m_packet.shrink_to_fit();
    m_wide.clear();
    m_wide.shrink_to_fit();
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

bool CXtfReader::SkipTo(int64_t position)
{
    return fseeko(m_file, off_t(position), SEEK_SET) == 0;
}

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
    const int64_t next = start + int64_t(bytes);

    if (type != 0)
        return SkipTo(next) ? nullptr : End();

    m_filled = 0;
    if (!SkipTo(start))
        return End();
    uint64_t used = PingHeaderSize;
    if (used > bytes)
        return SkipTo(next) ? nullptr : End();
    m_packet.resize(PingHeaderSize);
    if (std::fread(m_packet.data(), 1, PingHeaderSize, m_file) != size_t(PingHeaderSize))
        return End();

    const uint64_t width = uint64_t(m_bytesPerSample);
    if (width > 1)
        m_wide.resize(PingDataSize);
    for (int channel = 0; channel < 2; ++channel)
    {
        unsigned char header[ChannelHeaderSize];
        if (used + ChannelHeaderSize > bytes)
            return SkipTo(next) ? nullptr : End();
        if (std::fread(header, 1, ChannelHeaderSize, m_file) != size_t(ChannelHeaderSize))
            return End();
        used += ChannelHeaderSize;
        if (const uint32_t count = U32(header + 42))
            m_samplesPerChannel = count;

        const uint64_t samples = m_samplesPerChannel;
        const uint64_t raw = samples * width;
        if (uint64_t(m_filled) + samples > uint64_t(PingDataSize) || used + raw > bytes)
            return SkipTo(next) ? nullptr : End();
        m_packet.resize(size_t(raw));
        if (raw && std::fread(m_packet.data(), 1, size_t(raw), m_file) != size_t(raw))
            return End();
        used += raw;

        const unsigned char* in = m_packet.data();
        if (width == 1)
            std::memcpy(m_pingData.get() + m_filled, in, size_t(samples));
        else if (width == 2)
            for (uint64_t i = 0; i < samples; ++i)
                m_wide[size_t(m_filled + i)] = U16(in + 2 * i);
        else
            for (uint64_t i = 0; i < samples; ++i)
                m_wide[size_t(m_filled + i)] = U32(in + 4 * i);
        m_filled += uint32_t(samples);
    }

    if (!SkipTo(next))
        return End();
    if (m_filled == 0)
        return nullptr;
    // Both channels through one stretch, so port and starboard keep the same scale.
    if (width > 1)
        m_stretch.Map(m_wide.data(), int(m_filled), m_pingData.get());
    m_lineLength = int(m_filled);
    ++m_pings;
    return m_pingData.get();
}
