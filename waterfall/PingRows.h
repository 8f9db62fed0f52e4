#pragma once

#include "intake/RecordSinks.h"

#include <cstdint>
#include <vector>

// What each row of a side-scan picture was made of, row 0 the newest: the ping and the length of the
// line as the picture took it. Rows that came without a ping (or were not restored after a resize)
// have none, so a click there places nothing. GUI thread only.
class CPingRows
{
public:
    struct Row
    {
        bool known = false;
        SonarPing ping;
        uint32_t lineLength = 0; // samples of the line the row shows
    };

    // Rows to keep: at least the picture's height.
    explicit CPingRows(uint32_t capacity = 8192);

    // A new row at the top; ping null for a line that came without one.
    void Push(const SonarPing* ping, uint32_t lineLength);
    // After the picture was rebuilt: only the newest shown rows show a line again.
    void KeepNewest(uint32_t shown);
    void Clear();

    // Row r (0 the newest); null when it has no ping.
    const Row* At(uint32_t r) const;
    uint32_t Count() const { return m_count; }

private:
    std::vector<Row> m_rows;
    uint32_t m_top = 0; // index of row 0
    uint32_t m_count = 0;
};
