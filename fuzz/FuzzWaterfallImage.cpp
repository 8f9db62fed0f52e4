// Drives a waterfall image with lines of any length and content, resizes to any area, and palette,
// scaling, brightness and contrast values from outside their ranges.
#include "waterfall/WaterfallImage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    int32_t I32() { return int32_t(uint32_t(U16()) | uint32_t(U16()) << 16); }
    // Up to n bytes of the input, as many as are left.
    const uint8_t* Take(size_t& n)
    {
        if (n > m_size - m_pos)
            n = m_size - m_pos;
        const uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads every pixel the picture claims to have, as a paint would, so a wrong size shows as a bad read.
unsigned Paint(const CWaterfallImage& image)
{
    const CDibBuffer& picture = image.ShownImage();
    unsigned sum = 0;
    const size_t n = size_t(picture.Stride()) * picture.Rows();
    for (size_t i = 0; i < n; ++i)
        sum += picture.Bits()[i];
    const uint8_t* table = picture.ColourTable();
    for (int i = 0; table && i < 1024; ++i)
        sum += table[i];
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReader in(data, size);
    ImageRect area{0, 0, in.U8() % 200, in.U8() % 200};
    const uint32_t maxLine = 1 + in.U8();
    const uint32_t history = 1 + in.U8() % 20;
    const uint32_t interval = in.U8() % 4;
    const int orientation = in.U8() % 5; // 4 is out of range on purpose
    CWaterfallImage image;
    image.Init(area, maxLine, history, interval, orientation);
    unsigned painted = 0;
    std::vector<uint8_t> line;
    while (!in.Empty())
    {
        switch (in.U8() % 8)
        {
        case 0:
        case 1:
        case 2:
        {
            size_t n = in.U16() % 1024;
            const uint8_t* p = in.Take(n);
            line.assign(p, p + n);
            image.AddLine(line.empty() ? nullptr : line.data(), int(line.size()));
            break;
        }
        case 3:
            area = ImageRect{int32_t(in.U8()) - 20, int32_t(in.U8()) - 20, in.U8(), in.U8()};
            image.Resize(area);
            break;
        case 4:
            image.SetPalette(in.I32());
            break;
        case 5:
            image.SetScaling(in.I32());
            break;
        case 6:
            image.SetBrightness(in.I32());
            break;
        default:
            image.SetContrast(in.I32());
            break;
        }
        if (image.TakePaint())
            painted += Paint(image);
    }
    painted += Paint(image);
    image.Release();
    (void)painted;
    return 0;
}
