#include "netutils/QvStreamFramer.h"

#include <cstring>

namespace
{
// The buffer grows with what a record needs (at most one slot and a read beside it) and is given back once
// it is empty again, so an idle link holds little and a large record costs only while it passes.
constexpr size_t kKeep = 256 * 1024;
const unsigned char kMagic[4] = {0x51, 0x56, 0x52, 0x34};
} // namespace

CQvStreamFramer::CQvStreamFramer() = default;

void CQvStreamFramer::Reset()
{
    m_begin = m_end = 0;
}

void CQvStreamFramer::Compact(size_t room)
{
    if (m_begin == m_end && m_buffer.size() > kKeep)
    {
        // Nothing waits in it (a record handed out is valid only until this call).
        std::vector<unsigned char>().swap(m_buffer);
        m_begin = m_end = 0;
    }
    if (m_buffer.size() - m_end >= room)
        return;
    if (m_begin > 0)
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    if (m_buffer.size() - m_end < room)
        m_buffer.resize(m_end + room);
}

unsigned char* CQvStreamFramer::WriteArea(size_t n)
{
    Compact(n);
    return m_buffer.data() + m_end;
}

void CQvStreamFramer::Commit(size_t n)
{
    if (n > m_buffer.size() - m_end)
        n = m_buffer.size() - m_end;
    m_end += n;
}

void CQvStreamFramer::Append(const unsigned char* bytes, size_t n)
{
    if (bytes == nullptr || n == 0)
        return;
    Compact(n);
    std::memcpy(m_buffer.data() + m_end, bytes, n);
    m_end += n;
}

void CQvStreamFramer::Skip(size_t n)
{
    m_begin += n;
    m_dropped += n;
}

bool CQvStreamFramer::Waiting() const
{
    const size_t have = m_end - m_begin;
    uint32_t total = 0;
    return have >= 4 && CQvProtocol::CheckHeader(m_buffer.data() + m_begin, have, &total) == QvCheck::Ok &&
           have < total;
}

void CQvStreamFramer::LinkQuiet()
{
    if (Waiting())
        Skip(1);
}

bool CQvStreamFramer::Next(const unsigned char*& record, size_t& length)
{
    for (;;)
    {
        const size_t have = m_end - m_begin;
        if (have < 4)
            return false;
        const unsigned char* p = m_buffer.data() + m_begin;
        if (std::memcmp(p, kMagic, 4) != 0)
        {
            // Skip to the next byte that may start a magic.
            const void* hit = std::memchr(p + 1, kMagic[0], have - 1);
            Skip(hit ? size_t(static_cast<const unsigned char*>(hit) - p) : have);
            continue;
        }
        uint32_t total = 0;
        const QvCheck check = CQvProtocol::CheckHeader(p, have, &total);
        if (check == QvCheck::TooShort)
            return false; // the header is not all here yet
        if (check != QvCheck::Ok)
        {
            Skip(1);
            continue;
        }
        // A record's own bytes may hold what looks like a whole record; only its CRC can tell, so wait for
        // the length claimed (at most one slot) or for the reader to say the link went quiet.
        if (have < total)
            return false;
        if (CQvProtocol::Check(p, total) != QvCheck::Ok)
        {
            Skip(1); // records inside a lying length are found on the way
            continue;
        }
        record = p;
        length = total;
        m_begin += total;
        ++m_records;
        if (m_begin == m_end)
            m_begin = m_end = 0; // the record stays valid: nothing is written until the next call
        return true;
    }
}
