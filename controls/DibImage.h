#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

// A small device-independent image with its own palette, stored bottom-up as the button faces
// are computed: row 0 in memory is the bottom row of the picture. Colours are 0x00BBGGRR.
class CDibImage
{
public:
    CDibImage() = default;

    // bits 1 stays 1, 2..4 become 4, 5..8 become 8, more become 24. A zero size leaves it empty.
    bool Create(int width, int height, int bits);
    void Clear();

    bool IsEmpty() const { return m_pixels.empty(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Bits() const { return m_bits; }
    int RowSize() const { return m_rowSize; }
    int PaletteSize() const { return int(m_palette.size()); }
    int ImageSize() const { return m_rowSize * m_height; }

    static int RowSizeFor(int width, int bits) { return ((bits * width + 31) / 32) * 4; }
    static int NormaliseBits(int bits);
    static int PaletteSizeFor(int bits);

    std::uint32_t PaletteEntry(int i) const { return m_palette[std::size_t(i)]; }
    void SetPaletteEntry(int i, std::uint32_t colour) { m_palette[std::size_t(i)] = colour; }

    // 8-bit images only. Row r counts from the bottom.
    std::uint8_t* Row(int r) { return m_pixels.data() + std::size_t(r) * std::size_t(m_rowSize); }
    const std::uint8_t* Row(int r) const { return m_pixels.data() + std::size_t(r) * std::size_t(m_rowSize); }
    // (x, y) with y counted from the top.
    std::uint8_t PixelAt(int x, int y) const { return Row(m_height - y - 1)[x]; }
    void SetPixelAt(int x, int y, std::uint8_t v) { Row(m_height - y - 1)[x] = v; }

    // The picture the right way up, for painting (8-bit images; others give a null image).
    QImage ToQImage() const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    int m_rowSize = 0;
    std::vector<std::uint32_t> m_palette;
    std::vector<std::uint8_t> m_pixels;
};
