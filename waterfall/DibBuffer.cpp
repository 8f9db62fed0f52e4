/*
 * Holds an 8-bit image as a ring of rows, with a bitmap header and a 256-entry palette in a
 * separate block. Create sizes the rows, and ScrollOneRow recycles them by turning m_top instead
 * of moving pixels. Free drops both blocks; until Create allocates the header again, setting a
 * colour has no effect.
 */
#include "waterfall/DibBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
} // namespace

void CDibBuffer::FreeDeleter::operator()(uint8_t* p) const
{
    std::free(p);
}

CDibBuffer::CDibBuffer() : m_header(static_cast<uint8_t*>(std::calloc(1, HeaderBlockSize)))
{
    SetGreyRamp();
    WriteHeader();
}

CDibBuffer::~CDibBuffer() = default;

bool CDibBuffer::Create(int32_t areaWidth, int32_t areaHeight, int orientation)
{
    // The old pixels go before the new are allocated, so a failed Create leaves an empty buffer,
    // not the old image.
    m_bits.reset();
    m_stride = m_rows = m_top = 0;
    m_orientation = orientation;
    if (!m_header)
    {
        m_header.reset(static_cast<uint8_t*>(std::calloc(1, HeaderBlockSize)));
        // Only a newly allocated header gets the grey ramp; otherwise the colours survive a
        // Create.
        SetGreyRamp();
    }
    if (areaWidth < 0)
        areaWidth = 0;
    if (areaHeight < 0)
        areaHeight = 0;
    const bool lineAcross = orientation < 2;
    const uint32_t lineAxis = uint32_t(lineAcross ? areaWidth : areaHeight);
    const uint32_t rows = uint32_t(lineAcross ? areaHeight : areaWidth);
    // Rounded up to a multiple of 4: 101 becomes 104.
    const uint32_t stride = (lineAxis + 3u) & ~3u;
    bool ok = true;
    // An empty area is no failure: no pixels, and true is returned.
    if (stride > 0 && rows > 0)
    {
        m_bits.reset(new (std::nothrow) uint8_t[size_t(stride) * rows]());
        if (m_bits)
        {
            m_stride = stride;
            m_rows = rows;
        }
        else
            ok = false;
    }
    WriteHeader();
    return ok;
}

void CDibBuffer::Free()
{
    m_bits.reset();
    m_header.reset();
    m_stride = m_rows = m_top = 0;
    ++m_paletteVersion;
}

void CDibBuffer::ScrollOneRow()
{
    if (!m_bits || m_rows == 0)
        return;
    // The oldest row becomes the newest.
    m_top = m_top == 0 ? m_rows - 1 : m_top - 1;
    // Must follow the move of m_top, so that Row(0) is the recycled row. With 4 rows m_top runs 0,
    // 3, 2, 1.
    std::memset(Row(0), 0, m_stride);
}

void CDibBuffer::SetColour(int index, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!m_header || index < 0 || index > 255)
        return;
    uint8_t* e = m_header.get() + HeaderSize + index * 4;
    e[0] = blue;
    e[1] = green;
    e[2] = red;
    e[3] = 0;
    ++m_paletteVersion;
}

void CDibBuffer::SetGreyRamp()
{
    for (int i = 0; i < 256; ++i)
        SetColour(i, uint8_t(i), uint8_t(i), uint8_t(i));
}

uint32_t CDibBuffer::ColourRgb(int index) const
{
    if (!m_header || index < 0 || index > 255)
        return 0;
    const uint8_t* e = m_header.get() + HeaderSize + index * 4;
    return uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
}

void CDibBuffer::WriteHeader()
{
    if (!m_header)
        return;
    uint8_t* h = m_header.get();
    // Only the header is cleared; the palette behind it stays.
    std::memset(h, 0, HeaderSize);
    Put32(h + 0, HeaderSize);
    // The width written is the stride, padding included.
    Put32(h + 4, m_stride);
    // Orientation 0 keeps its rows top-down, the others bottom-up: a negative height says top-down.
    const int32_t height = m_orientation == 0 ? -int32_t(m_rows) : int32_t(m_rows);
    Put32(h + 8, uint32_t(height));
    Put16(h + 12, 1);
    Put16(h + 14, 8);
}
