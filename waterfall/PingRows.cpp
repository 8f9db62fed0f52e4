/*
 * Keeps the rows in a ring: a push steps m_top back one slot and overwrites what is there, so no
 * row is ever moved.
 */
#include "waterfall/PingRows.h"

#include <algorithm>

CPingRows::CPingRows(uint32_t capacity) : m_rows(std::max<uint32_t>(capacity, 1)) {}

void CPingRows::Push(const SonarPing* ping, uint32_t lineLength)
{
    const uint32_t n = uint32_t(m_rows.size());
    // With 4 slots m_top goes 0, 3, 2; row 1 is then (2 + 1) % 4, slot 3.
    m_top = m_top == 0 ? n - 1 : m_top - 1;
    Row& row = m_rows[m_top];
    row.known = ping != nullptr;
    row.ping = ping ? *ping : SonarPing{};
    row.lineLength = lineLength;
    m_count = std::min(m_count + 1, n);
}

void CPingRows::KeepNewest(uint32_t shown)
{
    m_count = std::min(m_count, shown);
}

void CPingRows::Clear()
{
    m_count = 0;
}

const CPingRows::Row* CPingRows::At(uint32_t r) const
{
    if (r >= m_count)
        return nullptr;
    const Row& row = m_rows[(m_top + r) % m_rows.size()];
    return row.known ? &row : nullptr;
}
