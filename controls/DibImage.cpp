/*
 * Keeps palette images in a bottom-up buffer with padded rows, and turns the 8-bit ones into
 * top-down QImages for painting.
 */
#include "controls/DibImage.h"

#include "platform/ColourRef.h"

int CDibImage::NormaliseBits(int bits)
{
    if (bits <= 1)
        return 1;
    if (bits <= 4)
        return 4;
    if (bits <= 8)
        return 8;
    return 24;
}

int CDibImage::PaletteSizeFor(int bits)
{
    switch (NormaliseBits(bits))
    {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

bool CDibImage::Create(int width, int height, int bits)
{
    // Clearing first means a refused size leaves an empty image, not the previous picture.
    Clear();
    if (width <= 0 || height <= 0)
        return false;
    m_width = width;
    m_height = height;
    m_bits = NormaliseBits(bits);
    // Rows fill whole 32-bit words: 5 pixels at 8 bits give (40 + 31) / 32 * 4 = 8 bytes.
    m_rowSize = RowSizeFor(width, m_bits);
    m_palette.assign(std::size_t(PaletteSizeFor(m_bits)), 0u);
    m_pixels.assign(std::size_t(m_rowSize) * std::size_t(height), 0);
    return true;
}

void CDibImage::Clear()
{
    m_width = m_height = m_bits = m_rowSize = 0;
    m_palette.clear();
    m_pixels.clear();
}

QImage CDibImage::ToQImage() const
{
    if (IsEmpty() || m_bits != 8)
        return QImage();
    QImage img(m_width, m_height, QImage::Format_Indexed8);
    QList<QRgb> table;
    table.reserve(256);
    for (std::uint32_t c : m_palette)
        table.append(qRgb(colour::Red(c), colour::Green(c), colour::Blue(c)));
    img.setColorTable(table);
    // Rows are copied in reverse order, and just m_width bytes of each, because the padding of the
    // two buffers need not match.
    for (int y = 0; y < m_height; ++y)
        std::copy_n(Row(m_height - y - 1), m_width, img.scanLine(y));
    return img;
}
