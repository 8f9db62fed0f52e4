// The QV record: a 48-byte little-endian header, the payload, and a CRC-32 of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t QV_MAGIC = 0x34525651; // "QVR4" in file order
constexpr uint16_t QV_HEADER_VERSION = 4;
constexpr uint32_t QV_HEADER_SIZE = 48;
constexpr uint32_t QV_CRC_SIZE = 4;
constexpr uint32_t QV_MIN_RECORD = QV_HEADER_SIZE + QV_CRC_SIZE;
constexpr uint32_t QV_MAX_RECORD = 2097380; // one intake queue slot
constexpr uint32_t QV_MAX_PAYLOAD = QV_MAX_RECORD - QV_MIN_RECORD;

// Record types.
namespace QvType
{
constexpr uint32_t SideScan = 3000;
constexpr uint32_t SubBottom = 3001;
constexpr uint32_t Navigation = 3100;
constexpr uint32_t SonarSettings = 7000;
constexpr uint32_t SonarConfig = 7001;
constexpr uint32_t BeamGeometry = 7004;
constexpr uint32_t Bathymetry = 7006;
constexpr uint32_t Imagery = 7011;
constexpr uint32_t RemoteControl = 7500;
constexpr uint32_t RemoteSettings = 7503;
constexpr uint32_t Acknowledge = 11000;
constexpr uint32_t StatusMessage = 11002;
constexpr uint32_t Command = 20000;
} // namespace QvType

// Fixed device numbers; the multibeam's and the vehicle's come from the PLC's run list.
namespace QvDevice
{
constexpr uint32_t System = 0;
constexpr uint32_t Sbp = 11000;
constexpr uint32_t SssLf = 11001;
constexpr uint32_t SssHf = 11002;
} // namespace QvDevice

#pragma pack(push, 1)
// The record time, copied whole as a status message's time stamp.
struct tagQVTIME
{
    uint16_t year;
    uint16_t day; // day of the year, 1..366
    float seconds;
    uint8_t hours;
    uint8_t minutes;
};

struct tagRECORDHEADERQVVERSION4
{
    uint32_t magic;
    uint16_t headerVersion;
    uint16_t headerSize;
    uint32_t recordLength; // header + payload + CRC
    uint32_t payloadLength;
    uint32_t sequence; // per sender
    tagQVTIME time;    // offset 20
    uint16_t reserved1;
    uint32_t recordType; // offset 32
    uint32_t device;     // offset 36
    uint8_t reserved2[8];
};
#pragma pack(pop)
static_assert(sizeof(tagQVTIME) == 10);
static_assert(sizeof(tagRECORDHEADERQVVERSION4) == QV_HEADER_SIZE);
static_assert(offsetof(tagRECORDHEADERQVVERSION4, time) == 20);
static_assert(offsetof(tagRECORDHEADERQVVERSION4, recordType) == 32);
static_assert(offsetof(tagRECORDHEADERQVVERSION4, device) == 36);

// Why a byte range is not a whole, sound record.
enum class QvCheck
{
    Ok,
    TooShort, // fewer bytes than a header, or than the record length claims
    BadMagic,
    BadHeader, // header version or size
    BadLength, // record length below the minimum or above the maximum
    BadPayloadLength,
    BadCrc,
};
const char* QvCheckText(QvCheck check);

class CQvProtocol
{
public:
    // Checks the record at the start of bytes. On true header points at it inside bytes and
    // data/dataLength give its payload; bytes past the record length are ignored. flag is unused.
    bool DecodeRecord(const unsigned char* bytes, const unsigned long& length, const bool& flag,
                      tagRECORDHEADERQVVERSION4*& header, unsigned char*& data, unsigned long& dataLength);

    // As DecodeRecord, for a record whose CRC was checked when it was read (the stream framer's check) and
    // that has only been copied in memory since: header and lengths are checked again, the CRC is not
    // computed a second time.
    bool DecodeChecked(const unsigned char* bytes, unsigned long length, tagRECORDHEADERQVVERSION4*& header,
                       unsigned char*& data, unsigned long& dataLength);

    // The whole check, with the reason; recordLength is set when the header is readable.
    static QvCheck Check(const unsigned char* bytes, size_t length, uint32_t* recordLength = nullptr);
    // Header fields only (no CRC): what the stream framer can tell before the record is in.
    static QvCheck CheckHeader(const unsigned char* bytes, size_t length, uint32_t* recordLength = nullptr);

    static uint32_t Crc32(const unsigned char* bytes, size_t length);

    // The payload of a sound record of the given type with at least minPayload bytes, or null.
    static const unsigned char* TypedPayload(const unsigned char* bytes, size_t length, uint32_t recordType,
                                             size_t minPayload, size_t& payloadLength);
};

// Little-endian field access on raw bytes; callers check the bounds.
inline uint16_t QvGetU16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t QvGetU32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline float QvGetF32(const unsigned char* p)
{
    const uint32_t u = QvGetU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
inline double QvGetF64(const unsigned char* p)
{
    const uint64_t u = uint64_t(QvGetU32(p)) | (uint64_t(QvGetU32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
