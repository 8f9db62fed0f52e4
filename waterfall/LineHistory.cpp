/*
 * Keeps the newest lines in a ring of equal slots cut from one block. Store writes at m_writeIndex
 * and moves it on, and Line counts back from there. Nothing is kept until Allocate has succeeded,
 * and Free returns to that empty state.
 */
#include "waterfall/LineHistory.h"

#include <cstring>
#include <new>

CLineHistory::~CLineHistory() = default;

bool CLineHistory::Allocate(uint32_t maxLineBytes, uint32_t historyLines)
{
    Free();
    if (maxLineBytes == 0 || historyLines == 0)
        return false;
    // Two 32-bit factors cannot overflow 64 bits, so the test against SIZE_MAX sees the true size.
    const uint64_t total = uint64_t(maxLineBytes) * historyLines;
    if (total > SIZE_MAX)
        return false;
    m_block.reset(new (std::nothrow) uint8_t[size_t(total)]());
    m_ring.reset(new (std::nothrow) Slot[historyLines]);
    if (!m_block || !m_ring)
    {
        Free();
        return false;
    }
    for (uint32_t i = 0; i < historyLines; ++i)
        m_ring[i] = Slot{0, m_block.get() + size_t(i) * maxLineBytes};
    m_maxLineBytes = maxLineBytes;
    m_historyLines = historyLines;
    return true;
}

void CLineHistory::Free()
{
    m_block.reset();
    m_ring.reset();
    m_writeIndex = m_count = m_maxLineBytes = m_historyLines = 0;
}

const CLineHistory::Slot* CLineHistory::Store(const uint8_t* samples, uint32_t count)
{
    if (!m_ring || !samples)
        return nullptr;
    Slot& slot = m_ring[m_writeIndex];
    // A line longer than a slot keeps its first maxLineBytes samples.
    const uint32_t kept = count < m_maxLineBytes ? count : m_maxLineBytes;
    std::memcpy(slot.bytes, samples, kept);
    // Only the tail the old line held beyond the new one needs clearing; the copy covers the rest.
    const uint32_t old = slot.length < m_maxLineBytes ? slot.length : m_maxLineBytes;
    if (old > kept)
        std::memset(slot.bytes + kept, 0, old - kept);
    slot.length = kept;
    if (m_count < m_historyLines)
        ++m_count;
    if (++m_writeIndex >= m_historyLines)
        m_writeIndex = 0;
    return &slot;
}

const CLineHistory::Slot* CLineHistory::Line(uint32_t i) const
{
    if (!m_ring || i >= m_count)
        return nullptr;
    const int64_t j = int64_t(m_writeIndex) - int64_t(i) - 1;
    return &m_ring[j >= 0 ? size_t(j) : size_t(int64_t(m_count) + j)];
}
