#pragma once

#include <cstdint>
#include <memory>

// An 8-bit palettised bitmap in the device-independent bitmap layout: a 1,064-byte header block (the
// 40-byte information header and 256 colour entries of blue, green, red, 0) and a pixel block of
// stride x rows bytes. The block is a ring of rows: picture row 0, the newest line, is the block's row
// TopRow(), picture row r the block's row (TopRow() + r) mod rows. A new line only moves that offset,
// so it costs one row whatever the picture's height; a drawing surface puts the two pieces on screen
// one after the other.
class CDibBuffer
{
public:
    static constexpr int HeaderSize = 40;
    static constexpr int HeaderBlockSize = HeaderSize + 256 * 4;

    CDibBuffer();
    virtual ~CDibBuffer();
    CDibBuffer(const CDibBuffer&) = delete;
    CDibBuffer& operator=(const CDibBuffer&) = delete;

    // Sizes the pixel block to a drawing area of width x height pixels for an orientation (0..3): the line
    // axis is horizontal for 0 and 1, vertical for 2 and 3. The pixels are cleared; the colour table stays.
    // False when the pixel block cannot be had (the buffer is then empty).
    bool Create(int32_t areaWidth, int32_t areaHeight, int orientation);
    // Frees the pixel block and the header block.
    void Free();

    // The whole pixel block, its rows in ring order (see TopRow).
    uint8_t* Bits() { return m_bits.get(); }
    const uint8_t* Bits() const { return m_bits.get(); }
    // Picture row r (0 the newest), r below Rows().
    uint8_t* Row(uint32_t r) { return m_bits.get() + size_t(BlockRow(r)) * m_stride; }
    const uint8_t* Row(uint32_t r) const { return m_bits.get() + size_t(BlockRow(r)) * m_stride; }
    // The block row that holds picture row 0.
    uint32_t TopRow() const { return m_top; }
    uint32_t Stride() const { return m_stride; }
    uint32_t Rows() const { return m_rows; }
    int Orientation() const { return m_orientation; }
    bool Empty() const { return !m_bits; }

    // Every picture row moves one down, the last falls off, row 0 is cleared: the ring turns one row.
    void ScrollOneRow();

    void SetColour(int index, uint8_t red, uint8_t green, uint8_t blue);
    void SetGreyRamp();
    // Colour entry as 0x00RRGGBB.
    uint32_t ColourRgb(int index) const;
    // The 256 colour entries, 4 bytes each (blue, green, red, 0); null once freed.
    const uint8_t* ColourTable() const { return m_header ? m_header.get() + HeaderSize : nullptr; }
    const uint8_t* Header() const { return m_header.get(); }
    // Changes whenever the colour table does, so a drawing surface can keep its converted copy.
    uint32_t PaletteVersion() const { return m_paletteVersion; }

private:
    struct FreeDeleter
    {
        void operator()(uint8_t* p) const;
    };
    void WriteHeader();
    uint32_t BlockRow(uint32_t r) const
    {
        const uint32_t b = m_top + r;
        return b >= m_rows ? b - m_rows : b;
    }

    std::unique_ptr<uint8_t, FreeDeleter> m_header;
    std::unique_ptr<uint8_t[]> m_bits;
    uint32_t m_stride = 0;
    uint32_t m_rows = 0;
    uint32_t m_top = 0;
    int m_orientation = 0;
    uint32_t m_paletteVersion = 0;
};
