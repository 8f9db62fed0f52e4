#include "netutils/QvStreamFramer.h"

#include <cstring>

namespace
{
// Room for the largest record plus a socket read beside it.
constexpr size_t kCapacity = 2 * size_t(QV_MAX_RECORD) + 65536;
const unsigned char kMagic[4] = {0x51, 0x56, 0x52, 0x34};
} // namespace

CQvStreamFramer::CQvStreamFramer() : m_buffer(kCapacity) {}

void CQvStreamFramer::Reset()
{
    m_begin = m_end = 0;
    m_lookahead = 0;
}

void CQvStreamFramer::Compact(size_t room)
{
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
    m_lookahead = 0;
    m_begin += n;
    m_dropped += n;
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
        QvCheck check = CQvProtocol::CheckHeader(p, have, &total);
        if (check == QvCheck::TooShort)
            return false; // the header is not all here yet
        if (check != QvCheck::Ok)
        {
            Skip(1);
            continue;
        }
        if (have < total)
        {
            // While a long record is coming in, a whole sound record found inside its span shows the
            // length lied; without this one bad header could hold the link up for megabytes.
            if (m_lookahead < 1)
                m_lookahead = 1;
            while (m_lookahead + 4 <= have)
            {
                const void* hit = std::memchr(p + m_lookahead, kMagic[0], have - m_lookahead);
                if (hit == nullptr)
                {
                    m_lookahead = have;
                    break;
                }
                const size_t at = size_t(static_cast<const unsigned char*>(hit) - p);
                uint32_t inner = 0;
                QvCheck innerCheck = CQvProtocol::CheckHeader(p + at, have - at, &inner);
                if (innerCheck == QvCheck::TooShort)
                {
                    m_lookahead = at;
                    break;
                }
                if (innerCheck == QvCheck::Ok && at + inner <= have &&
                    CQvProtocol::Check(p + at, have - at) == QvCheck::Ok)
                {
                    Skip(at);
                    break;
                }
                if (innerCheck == QvCheck::Ok && at + inner > have)
                {
                    m_lookahead = at; // look at it again when it is whole
                    break;
                }
                m_lookahead = at + 1;
            }
            if (m_begin != size_t(p - m_buffer.data()))
            {
                m_lookahead = 0;
                continue;
            }
            return false;
        }
        if (CQvProtocol::Check(p, total) != QvCheck::Ok)
        {
            Skip(1); // records inside a lying length are found on the way
            continue;
        }
        record = p;
        length = total;
        m_lookahead = 0;
        m_begin += total;
        ++m_records;
        if (m_begin == m_end)
            m_begin = m_end = 0; // the record stays valid: nothing is written until the next call
        return true;
    }
}
