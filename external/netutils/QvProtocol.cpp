/*
 * Decides whether a byte range starts with a sound QV record and gives access to its payload.
 * CheckHeader validates the leading fields, Check adds the completeness and CRC tests, and
 * DecodeRecord and TypedPayload build on Check. DecodeChecked skips the CRC for records that
 * already passed it. Returned pointers refer to the caller's bytes; nothing is copied, so they
 * last only as long as that buffer.
 */
#include "netutils/QvProtocol.h"

#include <cstring>
#include <libdeflate.h>

const char* QvCheckText(QvCheck check)
{
    switch (check)
    {
    case QvCheck::Ok:
        return "ok";
    case QvCheck::TooShort:
        return "truncated";
    case QvCheck::BadMagic:
        return "bad magic";
    case QvCheck::BadHeader:
        return "bad header version or size";
    case QvCheck::BadLength:
        return "record length out of range";
    case QvCheck::BadPayloadLength:
        return "payload length does not fit the record length";
    case QvCheck::BadCrc:
        return "bad CRC";
    }
    // Reached only for a value outside the enum.
    return "?";
}

// libdeflate's CRC-32 (the one of zlib and gzip) runs at several times zlib's speed here (bench_codec),
// and every record of the live road is checked once by it.
uint32_t CQvProtocol::Crc32(const unsigned char* bytes, size_t length)
{
    return libdeflate_crc32(0, bytes, length);
}

QvCheck CQvProtocol::CheckHeader(const unsigned char* bytes, size_t length, uint32_t* recordLength)
{
    // Four bytes are enough to judge the magic, so wrong data is reported as BadMagic even before
    // 16 bytes have arrived.
    if (bytes == nullptr || length < 4)
        return QvCheck::TooShort;
    if (QvGetU32(bytes) != QV_MAGIC)
        return QvCheck::BadMagic;
    // The last field tested here ends at byte 16, so Ok does not promise that the full 48-byte
    // header is present.
    if (length < 16)
        return QvCheck::TooShort;
    if (QvGetU16(bytes + 4) != QV_HEADER_VERSION || QvGetU16(bytes + 6) != QV_HEADER_SIZE)
        return QvCheck::BadHeader;
    uint32_t total = QvGetU32(bytes + 8);
    // Must precede the subtraction below, which would wrap for a total under 52. A total of 60
    // requires a payload length of 8.
    if (total < QV_MIN_RECORD || total > QV_MAX_RECORD)
        return QvCheck::BadLength;
    if (QvGetU32(bytes + 12) != total - QV_MIN_RECORD)
        return QvCheck::BadPayloadLength;
    if (recordLength)
        *recordLength = total;
    return QvCheck::Ok;
}

QvCheck CQvProtocol::Check(const unsigned char* bytes, size_t length, uint32_t* recordLength)
{
    uint32_t total = 0;
    QvCheck check = CheckHeader(bytes, length, &total);
    if (check != QvCheck::Ok)
        return check;
    // Set before the remaining tests, so a caller also learns the claimed length when the result
    // is TooShort or BadCrc.
    if (recordLength)
        *recordLength = total;
    if (length < total)
        return QvCheck::TooShort;
    // The CRC is the record's last four bytes and covers everything before them: for a total of 60
    // it is stored at 56 and computed over bytes 0 to 55.
    uint32_t stored = QvGetU32(bytes + total - QV_CRC_SIZE);
    if (Crc32(bytes, total - QV_CRC_SIZE) != stored)
        return QvCheck::BadCrc;
    return QvCheck::Ok;
}

bool CQvProtocol::DecodeRecord(const unsigned char* bytes, const unsigned long& length, const bool& /*flag*/,
                               tagRECORDHEADERQVVERSION4*& header, unsigned char*& data,
                               unsigned long& dataLength)
{
    uint32_t total = 0;
    if (Check(bytes, length, &total) != QvCheck::Ok)
        return false;
    // The interface hands out mutable pointers into the caller's bytes; the caller owns them.
    auto* raw = const_cast<unsigned char*>(bytes);
    header = reinterpret_cast<tagRECORDHEADERQVVERSION4*>(raw);
    data = raw + QV_HEADER_SIZE;
    // Zero for a 52-byte record, which is valid; data then points at the CRC.
    dataLength = total - QV_MIN_RECORD;
    return true;
}

bool CQvProtocol::DecodeChecked(const unsigned char* bytes, unsigned long length,
                                tagRECORDHEADERQVVERSION4*& header, unsigned char*& data,
                                unsigned long& dataLength)
{
    uint32_t total = 0;
    // CheckHeader does not compare length with the total, so that is done here; without it the
    // payload could run past the buffer.
    if (CheckHeader(bytes, length, &total) != QvCheck::Ok || length < total)
        return false;
    auto* raw = const_cast<unsigned char*>(bytes);
    header = reinterpret_cast<tagRECORDHEADERQVVERSION4*>(raw);
    data = raw + QV_HEADER_SIZE;
    dataLength = total - QV_MIN_RECORD;
    return true;
}

const unsigned char* CQvProtocol::TypedPayload(const unsigned char* bytes, size_t length, uint32_t recordType,
                                               size_t minPayload, size_t& payloadLength)
{
    uint32_t total = 0;
    // The order matters: Check has proved that the whole record is there before the type at offset
    // 32 is read. On failure payloadLength is left unchanged.
    if (Check(bytes, length, &total) != QvCheck::Ok || QvGetU32(bytes + 32) != recordType ||
        total - QV_MIN_RECORD < minPayload)
        return nullptr;
    payloadLength = total - QV_MIN_RECORD;
    return bytes + QV_HEADER_SIZE;
}
