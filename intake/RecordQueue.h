#pragma once

#include <cstdint>
#include <vector>

// A queue of whole records in fixed slots, filled from the client library's thread and emptied on
// the GUI thread; the caller holds the intake lock around every call. When all slots wait, the
// newest record takes the place of the oldest.
class CRecordQueue
{
public:
    CRecordQueue() = default;
    virtual ~CRecordQueue();

    CRecordQueue(const CRecordQueue&) = delete;
    CRecordQueue& operator=(const CRecordQueue&) = delete;

    // False when slotSize x slotCount is 0 or the storage cannot be had.
    bool Init(uint32_t slotSize, uint32_t slotCount);

    // Stores one record and returns its slot. A record longer than a slot is dropped whole rather
    // than cut, since a cut record would fail its checksum anyway; -1 then, and for an empty record
    // or an uninitialised queue.
    int Push(const unsigned char* bytes, uint32_t length);

    // The oldest waiting record, removed from the queue; its bytes stay valid until the next Push.
    bool Pop(const unsigned char*& bytes, uint32_t& length);

    uint32_t Count() const { return m_count; }
    uint32_t SlotCount() const { return m_slotCount; }
    uint32_t SlotSize() const { return m_slotSize; }

private:
    struct Slot
    {
        uint32_t length;
        unsigned char* storage;
    };

    void Free();

    std::vector<Slot> m_slots;
    unsigned char* m_storage = nullptr;
    uint32_t m_writeIndex = 0;
    uint32_t m_count = 0;
    uint32_t m_slotCount = 0;
    uint32_t m_slotSize = 0;
};
