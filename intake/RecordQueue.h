#pragma once

#include <cstdint>

// A queue of whole records, filled from the client library's thread and emptied on the GUI thread; the
// caller holds the intake lock around every call. The records lie back to back in one ring of bytes
// (the bytes of the system's fixed slots and of their table), each behind a small header, so a burst
// of small records takes what their sizes take, not a slot each: thousands of side-scan pings wait
// where 30 slots held 30. Only when the ring has no room left does the newest record take the place
// of the oldest ones; every record that is not kept is counted.
class CRecordQueue
{
public:
    CRecordQueue() = default;
    virtual ~CRecordQueue();

    CRecordQueue(const CRecordQueue&) = delete;
    CRecordQueue& operator=(const CRecordQueue&) = delete;

    // Records of up to slotSize bytes, in the room of slotCount slots. False when slotSize x slotCount
    // is 0 or the storage cannot be had.
    bool Init(uint32_t slotSize, uint32_t slotCount);

    // Stores one record with its flags (handed back by Pop). False for an empty record, an uninitialised
    // queue and a record longer than a slot; the last is dropped whole (a cut record would fail its
    // checksum anyway) and counted as lost.
    bool Push(const unsigned char* bytes, uint32_t length, uint32_t flags = 0);

    // The oldest waiting record, removed from the queue; its bytes stay valid until the next Push.
    bool Pop(const unsigned char*& bytes, uint32_t& length, uint32_t* flags = nullptr);

    uint32_t Count() const { return m_count; }
    uint32_t SlotSize() const { return m_maxRecord; }
    uint64_t Capacity() const { return m_capacity; }
    // Records pushed but never popped: taken over by newer ones, or too long to store.
    uint64_t Lost() const { return m_lost; }

private:
    void Free();
    uint32_t LengthAt(uint64_t at) const;
    // Where a record of need bytes (header included) can go now, or false while the ring is too full.
    bool Room(uint64_t need, uint64_t& at);
    void DropOldest();
    // After the tail moved: past a wrap, or back to the start of an empty ring.
    void SettleTail();

    unsigned char* m_storage = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_head = 0; // where the next record goes
    uint64_t m_tail = 0; // the oldest waiting record
    uint32_t m_count = 0;
    uint32_t m_maxRecord = 0;
    uint64_t m_lost = 0;
};
