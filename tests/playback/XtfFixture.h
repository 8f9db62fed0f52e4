#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

// Small XTF files laid out byte by byte: a 1024-byte file header, then packets.
namespace xtffixture
{
inline void Put16(std::vector<unsigned char>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline void PutF32(std::vector<unsigned char>& b, size_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(b, at, u);
}

inline void PutF64(std::vector<unsigned char>& b, size_t at, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    Put32(b, at, uint32_t(u));
    Put32(b, at + 4, uint32_t(u >> 32));
}

inline std::vector<unsigned char> FileHeader(uint16_t bytesPerSample, uint32_t samplesPerChannel = 0)
{
    std::vector<unsigned char> h(1024, 0);
    h[0] = 123;
    h[1] = 1;
    Put16(h, 262, bytesPerSample);
    Put32(h, 264, samplesPerChannel);
    return h;
}

// A file header that declares its channels: each one's type (0 sub-bottom, 1 port, 2 starboard).
inline std::vector<unsigned char> FileHeaderWithChannels(uint16_t bytesPerSample,
                                                         const std::vector<uint8_t>& types)
{
    std::vector<unsigned char> h = FileHeader(bytesPerSample);
    Put16(h, 166, uint16_t(types.size()));
    for (size_t i = 0; i < types.size() && i < 6; ++i)
        h[256 + 128 * i] = types[i];
    return h;
}

// A packet start (14 bytes) of the given type, its byte count filled in later by Seal.
inline std::vector<unsigned char> PacketStart(uint8_t type)
{
    std::vector<unsigned char> p(14, 0);
    Put16(p, 0, 0xFACE);
    p[2] = type;
    return p;
}

inline void Seal(std::vector<unsigned char>& packet)
{
    Put32(packet, 10, uint32_t(packet.size()));
}

// A sonar ping: 256-byte ping header, then per channel a 64-byte header (count at 42) and the samples
// (each value written with the given width). count 0 in a header keeps the previous count.
inline std::vector<unsigned char> Ping(int width, const std::vector<uint32_t>& port,
                                       const std::vector<uint32_t>& starboard, bool zeroCounts = false)
{
    std::vector<unsigned char> p = PacketStart(0);
    p.resize(256, 0);
    for (const auto* channel : {&port, &starboard})
    {
        const size_t at = p.size();
        p.resize(at + 64, 0);
        Put32(p, at + 42, zeroCounts ? 0u : uint32_t(channel->size()));
        for (uint32_t v : *channel)
            for (int i = 0; i < width; ++i)
                p.push_back(uint8_t(v >> (8 * i)));
    }
    Seal(p);
    return p;
}

// A sonar ping of any channels, each its number and samples; the ping header says how many follow.
struct Channel
{
    uint16_t number;
    std::vector<uint32_t> samples;
};
inline std::vector<unsigned char> PingOf(int width, const std::vector<Channel>& channels)
{
    std::vector<unsigned char> p = PacketStart(0);
    p.resize(256, 0);
    Put16(p, 4, uint16_t(channels.size()));
    for (const Channel& channel : channels)
    {
        const size_t at = p.size();
        p.resize(at + 64, 0);
        Put16(p, at, channel.number);
        Put32(p, at + 42, uint32_t(channel.samples.size()));
        for (uint32_t v : channel.samples)
            for (int i = 0; i < width; ++i)
                p.push_back(uint8_t(v >> (8 * i)));
    }
    Seal(p);
    return p;
}

// What a ping header holds of its moment and of the vehicle (degrees, knots, metres).
struct PingFields
{
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    uint16_t dayOfYear = 0;
    uint32_t pingNumber = 0;
    double latitude = 0.0, longitude = 0.0;
    float speed = 0.0f, depth = 0.0f, altitude = 0.0f, pitch = 0.0f, roll = 0.0f, heading = 0.0f;
};

inline void SetPingFields(std::vector<unsigned char>& ping, const PingFields& f)
{
    Put16(ping, 14, f.year);
    ping[16] = f.month;
    ping[17] = f.day;
    ping[18] = f.hour;
    ping[19] = f.minute;
    ping[20] = f.second;
    ping[21] = f.hundredths;
    Put16(ping, 22, f.dayOfYear);
    Put32(ping, 28, f.pingNumber);
    PutF32(ping, 152, f.speed);
    PutF64(ping, 160, f.latitude);
    PutF64(ping, 168, f.longitude);
    PutF32(ping, 192, f.depth);
    PutF32(ping, 196, f.altitude);
    PutF32(ping, 204, f.pitch);
    PutF32(ping, 208, f.roll);
    PutF32(ping, 212, f.heading);
}

// The slant range (m) and time span (s) of channel k of a ping whose samples are width bytes wide.
inline void SetChannelSpan(std::vector<unsigned char>& ping, int k, int width, float slantRange,
                           float timeDuration)
{
    size_t at = 256;
    for (int i = 0; i < k; ++i)
    {
        const uint32_t count = uint32_t(ping[at + 42]) | uint32_t(ping[at + 43]) << 8 |
                               uint32_t(ping[at + 44]) << 16 | uint32_t(ping[at + 45]) << 24;
        at += 64 + size_t(count) * size_t(width);
    }
    PutF32(ping, at + 4, slantRange);
    PutF32(ping, at + 16, timeDuration);
}

// Any other packet (navigation, attitude, ...): type and some body bytes.
inline std::vector<unsigned char> OtherPacket(uint8_t type, size_t bodyBytes)
{
    std::vector<unsigned char> p = PacketStart(type);
    p.resize(14 + bodyBytes, 0x5A);
    Seal(p);
    return p;
}

inline bool Write(const QString& path, const std::vector<std::vector<unsigned char>>& parts)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const auto& part : parts)
        f.write(reinterpret_cast<const char*>(part.data()), qint64(part.size()));
    return true;
}
} // namespace xtffixture
