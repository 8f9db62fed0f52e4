#pragma once

#include <cstdint>
#include <memory>

// An 8-bit palettised bitmap in the device-independent bitmap layout: a 1,064-byte header block (the
// 40-byte information header and 256 colour entries of blue, green, red, 0) and a pixel block of
// stride x rows bytes. Row 0 of the pixel block always holds the newest line.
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

    uint8_t* Bits() { return m_bits.get(); }
    const uint8_t* Bits() const { return m_bits.get(); }
    uint8_t* Row(uint32_t r) { return m_bits.get() + size_t(r) * m_stride; }
    const uint8_t* Row(uint32_t r) const { return m_bits.get() + size_t(r) * m_stride; }
    uint32_t Stride() const { return m_stride; }
    uint32_t Rows() const { return m_rows; }
    int Orientation() const { return m_orientation; }
    bool Empty() const { return !m_bits; }

    // Every row moves one down, the last falls off, row 0 is cleared.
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

    std::unique_ptr<uint8_t, FreeDeleter> m_header;
    std::unique_ptr<uint8_t[]> m_bits;
    uint32_t m_stride = 0;
    uint32_t m_rows = 0;
    int m_orientation = 0;
    uint32_t m_paletteVersion = 0;
};
