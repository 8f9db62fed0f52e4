/*
 * Damages finished binary records at random and renumbers records without rebuilding them. Apply
 * decides whether a record is hit and draws the kind; Damage alters the bytes, calling Reseal
 * where only the payload should be wrong. All of it relies on one layout: a header with the total
 * size at byte 8, payload size at 12, sequence at 16 and type at 32, then the payload, then the
 * CRC.
 */
#include "plcsim/Faults.h"

#include "netutils/QvProtocol.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace plcsim
{
namespace
{
// Writes the low byte first. A write that would run past the end is dropped, so CountLie may aim
// at offsets a short record lacks.
void PutU32(std::vector<unsigned char>& r, size_t at, uint32_t v)
{
    if (at + 4 <= r.size())
        for (int i = 0; i < 4; ++i)
            r[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetU32(const std::vector<unsigned char>& r, size_t at)
{
    return at + 4 <= r.size() ? QvGetU32(&r[at]) : 0;
}
uint32_t TypeOf(const std::vector<unsigned char>& r)
{
    return GetU32(r, 32);
}
} // namespace

bool IsFramingFault(FaultKind kind)
{
    return kind == FaultKind::BadCrc || kind == FaultKind::Truncated || kind == FaultKind::LongLength ||
           kind == FaultKind::ShortLength || kind == FaultKind::Garbage;
}

void Reseal(std::vector<unsigned char>& r)
{
    if (r.size() < QV_MIN_RECORD)
        return;
    PutU32(r, 8, static_cast<uint32_t>(r.size()));
    PutU32(r, 12, static_cast<uint32_t>(r.size() - QV_MIN_RECORD));
    const size_t body = r.size() - QV_CRC_SIZE;
    // Comes last because the CRC covers the two lengths just written.
    PutU32(r, body, CQvProtocol::Crc32(r.data(), body));
}

void Restamp(std::vector<unsigned char>& r, uint32_t sequence)
{
    // A length field that disagrees with the size, as LongLength leaves it, means the record keeps
    // its old sequence number.
    if (r.size() < QV_MIN_RECORD || GetU32(r, 8) != r.size())
        return;
    const uint32_t delta = GetU32(r, 16) ^ sequence;
    if (delta == 0)
        return;
    // The CRC is affine in the bytes: the change of four header bytes moves it by the CRC of that change,
    // carried past the rest of the record by zlib's combine, without a pass over the payload.
    unsigned char changed[20] = {}, zeros[20] = {};
    for (int i = 0; i < 4; ++i)
        changed[16 + i] = static_cast<unsigned char>(delta >> (8 * i));
    // XOR with the CRC of zeros removes the constant part and leaves the effect of the changed
    // bits alone. Those sit in bytes 16 to 19, so body - 20 bytes remain to be carried past.
    const uint32_t head = static_cast<uint32_t>(crc32(0, changed, 20) ^ crc32(0, zeros, 20));
    const size_t body = r.size() - QV_CRC_SIZE;
    const uint32_t shift = static_cast<uint32_t>(crc32_combine(head, 0, static_cast<z_off_t>(body - 20)));
    PutU32(r, 16, sequence);
    // Shifting the stored CRC instead of computing a new one keeps a wrong CRC wrong, so BadCrc
    // damage survives.
    PutU32(r, body, GetU32(r, body) ^ shift);
}

CFaultInjector::CFaultInjector(uint32_t seed, double probability) : m_rng(seed), m_probability(probability) {}

std::vector<unsigned char> CFaultInjector::Apply(std::vector<unsigned char> record, bool framing,
                                                 FaultKind& kind)
{
    kind = FaultKind::None;
    if (m_uniform(m_rng) >= m_probability)
        return record;
    static const FaultKind framingKinds[] = {FaultKind::BadCrc, FaultKind::Truncated, FaultKind::LongLength,
                                             FaultKind::ShortLength, FaultKind::Garbage};
    static const FaultKind payloadKinds[] = {FaultKind::CountLie, FaultKind::ShortPayload};
    // With framing allowed, each framing kind gets about 0.1 of the damaged records and each
    // payload kind 0.25. Without it only the payload kinds are drawn.
    if (framing && m_uniform(m_rng) < 0.5)
        kind = framingKinds[static_cast<size_t>(m_uniform(m_rng) * 5) % 5];
    else
        kind = payloadKinds[static_cast<size_t>(m_uniform(m_rng) * 2) % 2];
    return Damage(std::move(record), kind);
}

std::vector<unsigned char> CFaultInjector::Damage(std::vector<unsigned char> r, FaultKind kind)
{
    if (r.size() < QV_MIN_RECORD)
        return r;
    const size_t P = QV_HEADER_SIZE;
    const size_t payload = r.size() - QV_MIN_RECORD;
    switch (kind)
    {
    case FaultKind::None:
        break;
    case FaultKind::BadCrc:
        // The stored CRC stays as it was, so it no longer fits the flipped byte. An empty payload
        // has byte P and the last byte flipped instead.
        r[P + (payload ? static_cast<size_t>(m_uniform(m_rng) * payload) % payload : 0)] ^= 0x5A;
        if (payload == 0)
            r[r.size() - 1] ^= 0x5A;
        break;
    case FaultKind::Truncated:
        // Keeps the header whole but loses at least the end of the CRC: with 100 payload bytes, 0
        // to 102 bytes follow the header.
        r.resize(QV_HEADER_SIZE + static_cast<size_t>(m_uniform(m_rng) * (payload + 3)));
        break;
    case FaultKind::LongLength:
        // Lengths and CRC agree with each other, just not with the bytes that follow.
        PutU32(r, 8, static_cast<uint32_t>(r.size() + 64 + static_cast<size_t>(m_uniform(m_rng) * 4000)));
        break;
    case FaultKind::ShortLength:
        // The length names about half the record while the CRC is made over all of it, so a reader
        // going by the length looks for the CRC too early.
        PutU32(r, 8, static_cast<uint32_t>(std::max<size_t>(QV_MIN_RECORD, r.size() / 2)));
        PutU32(r, r.size() - 4, CQvProtocol::Crc32(r.data(), r.size() - 4));
        break;
    case FaultKind::Garbage:
    {
        std::vector<unsigned char> g(16 + static_cast<size_t>(m_uniform(m_rng) * 200));
        for (auto& b : g)
            b = static_cast<unsigned char>(m_uniform(m_rng) * 256);
        // A stray magic in the garbage makes the reader try (and refuse) a false start.
        if (g.size() > 8)
            std::memcpy(g.data() + 4, "QVR4", 4);
        g.insert(g.end(), r.begin(), r.end());
        return g;
    }
    case FaultKind::CountLie:
    {
        switch (TypeOf(r))
        {
        case 3000: // port sample count
        case 3001: // sample count
            // The added constant lifts even a count of 0; 2000 becomes 114000.
            PutU32(r, P + 40, GetU32(r, P + 40) * 7 + 100000);
            break;
        case 7004:
            PutU32(r, P + 8, GetU32(r, P + 8) + 5000);
            break;
        case 7006:
            PutU32(r, P + 14, 0x40000000u);
            break;
        case 7011:
            PutU32(r, P + 6, GetU32(r, P + 6) * 9);
            break;
        case 7001:
            // The text loses its terminator.
            for (size_t i = P + 92; i + QV_CRC_SIZE < r.size(); ++i)
                if (r[i] == 0)
                    r[i] = 'A';
            break;
        case 11002:
            PutU32(r, P + 12, GetU32(r, P + 12) + 4096);
            break;
        default:
            r.resize(QV_HEADER_SIZE + std::min<size_t>(payload, 20) + QV_CRC_SIZE);
            break;
        }
        Reseal(r);
        break;
    }
    case FaultKind::ShortPayload:
        // A payload of 300 bytes keeps its first 100. The new last bytes are leftovers until
        // Reseal writes the CRC over them.
        r.resize(QV_HEADER_SIZE + payload / 3 + QV_CRC_SIZE);
        Reseal(r);
        break;
    }
    return r;
}

} // namespace plcsim
