/*
 * Reads a command payload field by field after its code and id. A read that would pass the end
 * sets m_failed, and from then on numbers read as zero and texts as empty.
 */
#include "netutils/QvCommand.h"

#include <bit>

CQvCommandReader::CQvCommandReader(const unsigned char* payload, size_t length)
    : m_p(payload), m_length(payload ? length : 0)
{
    if (m_length >= 8)
    {
        m_code = QvGetU32(m_p);
        m_id = QvGetU32(m_p + 4);
        m_valid = true;
    }
    else
    {
        m_pos = m_length;
        m_failed = true;
    }
}

uint32_t CQvCommandReader::U32()
{
    if (m_failed || m_length - m_pos < 4)
    {
        m_failed = true;
        return 0;
    }
    uint32_t v = QvGetU32(m_p + m_pos);
    m_pos += 4;
    return v;
}

int32_t CQvCommandReader::I32()
{
    return int32_t(U32());
}

float CQvCommandReader::F32()
{
    return std::bit_cast<float>(U32());
}

std::string CQvCommandReader::Text()
{
    uint32_t n = U32();
    // Comparing n with the bytes left, instead of adding it to m_pos, keeps a huge length from
    // wrapping.
    if (m_failed || n > QV_MAX_COMMAND_TEXT || n > m_length - m_pos)
    {
        m_failed = true;
        return {};
    }
    std::string s(reinterpret_cast<const char*>(m_p + m_pos), n);
    m_pos += n;
    return s;
}
