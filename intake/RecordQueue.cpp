#include "intake/RecordQueue.h"

#include <cstring>
#include <new>

namespace
{
// Each record: its length and flags (two 32-bit words), then its bytes, padded to 8.
constexpr uint64_t EntryHeader = 8;
// A length that marks the end of the used ring: the next record is at the start.
constexpr uint32_t WrapMark = 0xFFFFFFFFu;
// What the fixed-slot queue spent on its table, one length and one address per slot; the ring spends
// it on its headers, so its whole storage is no larger than the slots and their table were.
constexpr uint64_t SlotTableBytes = 16;

uint64_t EntrySize(uint32_t length)
{
    return EntryHeader + ((uint64_t(length) + 7) & ~uint64_t(7));
}
} // namespace

CRecordQueue::~CRecordQueue()
{
    Free();
}

void CRecordQueue::Free()
{
    delete[] m_storage;
    m_storage = nullptr;
    m_capacity = m_head = m_tail = 0;
    m_count = m_maxRecord = 0;
    m_lost = 0;
}

bool CRecordQueue::Init(uint32_t slotSize, uint32_t slotCount)
{
    Free();
    const uint64_t total = (uint64_t(slotSize) + SlotTableBytes) * slotCount;
    if (slotSize == 0 || slotCount == 0 || total > SIZE_MAX)
        return false;
    // Not cleared: a page the ring never reaches costs nothing, and a record is only read as written.
    m_storage = new (std::nothrow) unsigned char[size_t(total)];
    if (!m_storage)
        return false;
    m_capacity = total;
    m_maxRecord = slotSize;
    return true;
}

uint32_t CRecordQueue::LengthAt(uint64_t at) const
{
    uint32_t length;
    std::memcpy(&length, m_storage + at, sizeof length);
    return length;
}

bool CRecordQueue::Room(uint64_t need, uint64_t& at)
{
    if (m_count == 0)
    {
        // An empty ring starts over, so a consumer that keeps up keeps the queue in the same few pages.
        m_head = m_tail = 0;
        at = 0;
        return need <= m_capacity;
    }
    if (m_head > m_tail)
    {
        // Waiting: [tail, head). Free: the end, then the start up to the tail.
        if (m_capacity - m_head >= need)
        {
            at = m_head;
            return true;
        }
        if (m_tail >= need)
        {
            if (m_capacity - m_head >= EntryHeader)
                std::memcpy(m_storage + m_head, &WrapMark, sizeof WrapMark);
            at = 0;
            return true;
        }
        return false;
    }
    // Waiting: [tail, the wrap) and [0, head); free between them (none when they meet).
    if (m_tail - m_head >= need)
    {
        at = m_head;
        return true;
    }
    return false;
}

void CRecordQueue::SettleTail()
{
    if (m_count == 0)
        m_head = m_tail = 0;
    else if (m_capacity - m_tail < EntryHeader || LengthAt(m_tail) == WrapMark)
        m_tail = 0;
}

void CRecordQueue::DropOldest()
{
    m_tail += EntrySize(LengthAt(m_tail));
    --m_count;
    ++m_lost;
    SettleTail();
}

bool CRecordQueue::Push(const unsigned char* bytes, uint32_t length, uint32_t flags)
{
    if (!m_storage || !bytes || length == 0)
        return false;
    if (length > m_maxRecord)
    {
        ++m_lost;
        return false;
    }
    const uint64_t need = EntrySize(length);
    uint64_t at = 0;
    while (!Room(need, at))
        DropOldest();
    std::memcpy(m_storage + at, &length, sizeof length);
    std::memcpy(m_storage + at + 4, &flags, sizeof flags);
    std::memcpy(m_storage + at + EntryHeader, bytes, length);
    m_head = at + need;
    ++m_count;
    return true;
}

bool CRecordQueue::Pop(const unsigned char*& bytes, uint32_t& length, uint32_t* flags)
{
    if (m_count == 0)
        return false;
    length = LengthAt(m_tail);
    if (flags)
        std::memcpy(flags, m_storage + m_tail + 4, sizeof *flags);
    bytes = m_storage + m_tail + EntryHeader;
    m_tail += EntrySize(length);
    --m_count;
    SettleTail();
    return true;
}
