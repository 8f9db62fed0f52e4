/*
 * Turns any bytes into a record whose header fields and CRC agree, by padding or cutting to the
 * size limits and overwriting the fixed fields. The remaining bytes stay as the input gave them.
 */
#include "FuzzEntry.h"

#include "netutils/QvProtocol.h"

#include <cstring>

std::vector<unsigned char> FuzzSealed(const uint8_t* data, size_t size, uint32_t recordType)
{
    std::vector<unsigned char> r(data, data + size);
    if (r.size() < QV_MIN_RECORD)
        r.resize(QV_MIN_RECORD, 0);
    if (r.size() > QV_MAX_RECORD)
        r.resize(QV_MAX_RECORD);
    const uint32_t total = uint32_t(r.size());
    const uint32_t payload = total - QV_MIN_RECORD;
    const uint32_t magic = QV_MAGIC;
    const uint16_t version = QV_HEADER_VERSION, headerSize = QV_HEADER_SIZE;
    std::memcpy(&r[0], &magic, 4);
    std::memcpy(&r[4], &version, 2);
    std::memcpy(&r[6], &headerSize, 2);
    std::memcpy(&r[8], &total, 4);
    std::memcpy(&r[12], &payload, 4);
    if (recordType != 0)
        std::memcpy(&r[32], &recordType, 4);
    // Computed last, since it covers the header fields and type written above.
    const uint32_t crc = CQvProtocol::Crc32(r.data(), total - 4);
    std::memcpy(&r[total - 4], &crc, 4);
    return r;
}
