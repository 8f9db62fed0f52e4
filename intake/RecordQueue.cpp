#include "intake/RecordQueue.h"

#include <cstring>
#include <new>

CRecordQueue::~CRecordQueue()
{
    Free();
}

void CRecordQueue::Free()
{
    delete[] m_storage;
    m_storage = nullptr;
    m_slots.clear();
    m_writeIndex = m_count = m_slotCount = m_slotSize = 0;
}

bool CRecordQueue::Init(uint32_t slotSize, uint32_t slotCount)
{
    Free();
    const uint64_t total = uint64_t(slotSize) * slotCount;
    if (total == 0 || total > SIZE_MAX)
        return false;
    m_storage = new (std::nothrow) unsigned char[size_t(total)];
    if (!m_storage)
        return false;
    try
    {
        m_slots.resize(slotCount);
    }
    catch (const std::bad_alloc&)
    {
        Free();
        return false;
    }
    for (uint32_t i = 0; i < slotCount; ++i)
        m_slots[i] = Slot{0, m_storage + size_t(i) * slotSize};
    m_slotSize = slotSize;
    m_slotCount = slotCount;
    return true;
}

int CRecordQueue::Push(const unsigned char* bytes, uint32_t length)
{
    if (!m_storage || !bytes || length == 0 || length > m_slotSize)
        return -1;
    const uint32_t index = m_writeIndex;
    Slot& slot = m_slots[index];
    if (slot.length != 0)
        std::memset(slot.storage, 0, slot.length);
    std::memcpy(slot.storage, bytes, length);
    slot.length = length;
    if (m_count < m_slotCount)
        ++m_count;
    m_writeIndex = (m_writeIndex + 1) % m_slotCount;
    return int(index);
}

bool CRecordQueue::Pop(const unsigned char*& bytes, uint32_t& length)
{
    if (m_count == 0)
        return false;
    const uint32_t index = (m_writeIndex + m_slotCount - m_count) % m_slotCount;
    bytes = m_slots[index].storage;
    length = m_slots[index].length;
    --m_count;
    return true;
}
