#pragma once

#include <cstdint>
#include <memory>

// The last lines as received, in a ring of fixed slots over one block, so a resize can rebuild the picture.
class CLineHistory
{
public:
    struct Slot
    {
        uint32_t length = 0;      // stored bytes
        uint8_t* bytes = nullptr; // maxLineBytes bytes of the block
    };

    CLineHistory() = default;
    virtual ~CLineHistory();
    CLineHistory(const CLineHistory&) = delete;
    CLineHistory& operator=(const CLineHistory&) = delete;

    // Allocates the block and the ring; false (and an empty history) when it cannot be had.
    bool Allocate(uint32_t maxLineBytes, uint32_t historyLines);
    void Free();

    // Stores a line, cut to the slot size, and returns the slot written (null when unallocated).
    const Slot* Store(const uint8_t* samples, uint32_t count);
    // Line i, 0 the newest; null when i is not below Count().
    const Slot* Line(uint32_t i) const;

    uint32_t Count() const { return m_count; }
    uint32_t WriteIndex() const { return m_writeIndex; }
    uint32_t MaxLineBytes() const { return m_maxLineBytes; }
    uint32_t HistoryLines() const { return m_historyLines; }

private:
    std::unique_ptr<uint8_t[]> m_block;
    std::unique_ptr<Slot[]> m_ring;
    uint32_t m_writeIndex = 0;
    uint32_t m_count = 0;
    uint32_t m_maxLineBytes = 0;
    uint32_t m_historyLines = 0;
};
