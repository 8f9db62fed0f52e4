#include "waterfall/WaterfallImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{
// The sliders' step, kept in single precision: 25 % then gives 63, not 64.
constexpr float PercentStep = 0.01f;

struct Rgb
{
    int r, g, b;
};

uint8_t Truncated(double v)
{
    const int i = int(v); // toward zero
    return uint8_t(std::clamp(i, 0, 255));
}

// Two straight segments through three colour stops; each step is rounded to single precision before it
// is multiplied by the index, so the exact products decide the truncation.
void FillTwoSegments(CDibBuffer& target, Rgb a, Rgb b, Rgb c)
{
    const float abR = float((b.r - a.r) / 126.0), abG = float((b.g - a.g) / 126.0),
                abB = float((b.b - a.b) / 126.0);
    const float bcR = float((c.r - b.r) / 127.0), bcG = float((c.g - b.g) / 127.0),
                bcB = float((c.b - b.b) / 127.0);
    for (int i = 0; i <= 126; ++i)
        target.SetColour(i, Truncated(a.r + i * double(abR)), Truncated(a.g + i * double(abG)),
                         Truncated(a.b + i * double(abB)));
    for (int e = 127; e <= 254; ++e)
    {
        const int j = e - 127;
        target.SetColour(e, Truncated(b.r + j * double(bcR)), Truncated(b.g + j * double(bcG)),
                         Truncated(b.b + j * double(bcB)));
    }
    const uint32_t last = target.ColourRgb(254);
    target.SetColour(255, uint8_t(last >> 16), uint8_t(last >> 8), uint8_t(last));
}
// One pass per rule keeps the rule's test out of the per-sample loop. edge[k] .. edge[k + 1] are the
// samples of output pixel k, q or q + 1 of them: the loop runs q times for every bin, so its branch is
// the same each time, and the extra sample is folded in without a branch (s[q - 1 + extra] is the bin's
// last sample when there is none, counted with weight 0). Q, when not 0, is q fixed at compile time;
// with 0 the loop over a bin is one the compiler vectorises. The line, the bins, the rows and the table
// never overlap.
template <int Rule, bool Map, uint32_t Q>
void ReduceBins(const uint8_t* __restrict samples, const uint32_t* __restrict edge, uint32_t q,
                uint8_t* __restrict raw, uint8_t* __restrict shown, const uint8_t* __restrict levels,
                uint32_t width)

{
    if constexpr (Q != 0)
        q = Q;
    // The truncated mean without a division: the half added keeps an exact quotient from falling below
    // its integer, and lies far below the step between two quotients.
    const double inverse[2] = {1.0 / q, 1.0 / (q + 1)};
    for (uint32_t k = 0; k < width; ++k)
    {
        const uint8_t* s = samples + edge[k];
        const uint32_t extra = edge[k + 1] - edge[k] - q;
        const uint32_t last = s[q - 1 + extra];
        uint32_t value;
        if constexpr (Rule == CWaterfallImage::Peak)
        {
            uint32_t peak = last;
            for (uint32_t i = 0; i < q; ++i)
                peak = s[i] > peak ? s[i] : peak;
            value = peak;
        }
        else if constexpr (Rule == CWaterfallImage::Rms)
        {
            uint64_t sum = last * last * extra;
            for (uint32_t i = 0; i < q; ++i)
                sum += uint32_t(s[i]) * s[i];
            value = uint32_t(std::sqrt(double(sum) / (q + extra)));
        }
        else
        {
            uint32_t sum = last * extra;
            for (uint32_t i = 0; i < q; ++i)
                sum += s[i];
            value = uint32_t((double(sum) + 0.5) * inverse[extra]);
        }
        raw[k] = uint8_t(value);
        if constexpr (Map)
            shown[k] = levels[value];
    }
}

// Bins of fewer than FixedBins samples take a pass whose q is fixed at compile time: a vectorised loop
// over a bin of a few samples costs more than it saves.
constexpr size_t FixedBins = 16;
template <int Rule, bool Map, size_t... Q> constexpr auto BinPasses(std::index_sequence<Q...>)
{
    return std::array{&ReduceBins<Rule, Map, uint32_t(Q)>...};
}

template <int Rule, bool Map>
void ReduceMapped(const uint8_t* samples, const uint32_t* edge, uint32_t q, uint8_t* raw, uint8_t* shown,
                  const uint8_t* levels, uint32_t width)
{
    static constexpr auto passes = BinPasses<Rule, Map>(std::make_index_sequence<FixedBins>{});
    passes[q < FixedBins ? q : 0](samples, edge, q, raw, shown, levels, width);
}

template <bool Map>
void Stretch(const uint8_t* __restrict samples, const uint32_t* __restrict source, uint8_t* __restrict raw,
             uint8_t* __restrict shown, const uint8_t* __restrict levels, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x)
    {
        const uint8_t v = samples[source[x]];
        raw[x] = v;
        if constexpr (Map)
            shown[x] = levels[v];
    }
}

template <int Rule>
void Reduce(const uint8_t* samples, const uint32_t* edge, uint32_t q, uint8_t* raw, uint8_t* shown,
            const uint8_t* levels, uint32_t width)
{
    if (shown)
        ReduceMapped<Rule, true>(samples, edge, q, raw, shown, levels, width);
    else
        ReduceMapped<Rule, false>(samples, edge, q, raw, shown, levels, width);
}
} // namespace

CWaterfallImage::~CWaterfallImage() = default;

int CWaterfallImage::BrightnessFromPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    return int(std::floor(percent * double(PercentStep) * 256.0));
}

int CWaterfallImage::ContrastFromPercent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    return int(std::floor(percent * double(PercentStep) * 127.0));
}

void CWaterfallImage::FillPalette(CDibBuffer& target, int paletteCode)
{
    switch (paletteCode)
    {
    case InverseGrey:
        for (int i = 0; i < 256; ++i)
            target.SetColour(i, uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i));
        break;
    case Red:
    case 2:
        for (int i = 0; i < 256; ++i)
            target.SetColour(i, uint8_t(i), 0, 0);
        break;
    case Green:
    case 3:
        for (int i = 0; i < 256; ++i)
            target.SetColour(i, 0, uint8_t(i), 0);
        break;
    case Blue:
    case 4:
        FillTwoSegments(target, {29, 62, 88}, {0, 124, 195}, {255, 255, 255});
        break;
    case Rust:
        FillTwoSegments(target, {0, 0, 0}, {161, 45, 4}, {255, 255, 0});
        break;
    case Soil:
        FillTwoSegments(target, {90, 65, 44}, {192, 162, 100}, {255, 203, 201});
        break;
    case Moss:
    {
        const float r = float(121.0 / 127.0), g = float(116.0 / 127.0), b = float(67.5 / 127.0);
        for (int i = 0; i < 256; ++i)
            target.SetColour(i, Truncated(i * double(r)), Truncated(i * double(g)), Truncated(i * double(b)));
        break;
    }
    default:
        target.SetGreyRamp();
        break;
    }
}

void CWaterfallImage::Init(const ImageRect& area, uint32_t maxLineBytes, uint32_t historyLines,
                           uint32_t drawInterval, int orientation)
{
    m_initialised = true;
    m_paintDue = false;
    m_area = area;
    m_maxLineBytes = maxLineBytes;
    m_drawInterval = drawInterval;
    m_linesSinceDraw = 0;
    m_linesAdded = 0;
    m_orientation = (orientation >= 0 && orientation <= 3) ? orientation : 0;
    m_raw.SetGreyRamp();
    m_shown.SetGreyRamp();
    SizeBuffers();
    // Without its history the image still scrolls and draws; only a resize then starts from blank.
    m_history.Allocate(maxLineBytes, historyLines);
    BuildLevels();
}

void CWaterfallImage::SizeBuffers()
{
    // Both buffers or neither: a half-sized pair would map rows of one into the other out of step.
    if (!m_raw.Create(m_area.Width(), m_area.Height(), m_orientation) ||
        !m_shown.Create(m_area.Width(), m_area.Height(), m_orientation))
    {
        m_raw.Create(0, 0, m_orientation);
        m_shown.Create(0, 0, m_orientation);
    }
    // The bins are had with the buffers, never per line.
    const uint32_t width = m_raw.Stride();
    m_binsCount = 0;
    if (width != m_binsWidth || !m_bins)
    {
        m_bins.reset(new (std::nothrow) uint32_t[size_t(width) + 1]);
        m_binsWidth = m_bins ? width : 0;
    }
}

bool CWaterfallImage::AddLine(const unsigned char* samples, int count)
{
    if (!samples || count <= 0 || !m_initialised)
        return false;
    const CLineHistory::Slot* slot = m_history.Store(samples, uint32_t(count));
    const uint8_t* line = slot ? slot->bytes : samples;
    uint32_t length = slot ? slot->length : uint32_t(count);
    if (!slot && m_maxLineBytes > 0 && length > m_maxLineBytes)
        length = m_maxLineBytes;
    m_raw.ScrollOneRow();
    m_shown.ScrollOneRow();
    if (!m_raw.Empty() && !m_shown.Empty())
        ResampleInto(line, length, m_raw.Row(0), m_shown.Row(0));
    ++m_linesAdded;
    if (m_linesSinceDraw == m_drawInterval)
    {
        m_paintDue = true;
        m_linesSinceDraw = 0;
    }
    ++m_linesSinceDraw;
    return true;
}

void CWaterfallImage::PrepareBins(uint32_t n)
{
    const uint32_t width = m_binsWidth;
    if (n == m_binsCount || width == 0)
        return;
    m_binsCount = n;
    if (n < width)
    {
        // Stretch: pixel x repeats sample floor(x n / W), the rule's accumulator stepping once a row
        // length has been added up.
        for (uint32_t x = 0; x < width; ++x)
            m_bins[x] = uint32_t(uint64_t(x) * n / width);
        return;
    }
    // Reduce: the accumulator rule closes bin k after sample i when (i + 1) W reaches (k + 1) n, so bin
    // k starts at ceil(k n / W); every bin holds floor(n / W) or one more sample.
    for (uint32_t k = 0; k <= width; ++k)
        m_bins[k] = uint32_t((uint64_t(k) * n + width - 1) / width);
}

void CWaterfallImage::ResampleInto(const uint8_t* samples, uint32_t n, uint8_t* raw, uint8_t* shown)
{
    const uint32_t width = m_raw.Stride();
    if (n == 0 || width == 0 || width != m_binsWidth)
        return;
    if (n == width)
    {
        std::memcpy(raw, samples, n);
        if (shown)
            for (uint32_t x = 0; x < width; ++x)
                shown[x] = m_levels[raw[x]];
        return;
    }
    PrepareBins(n);
    if (n < width)
    {
        if (shown)
            Stretch<true>(samples, m_bins.get(), raw, shown, m_levels, width);
        else
            Stretch<false>(samples, m_bins.get(), raw, shown, m_levels, width);
        return;
    }
    const uint32_t q = n / width;
    switch (m_scaling)
    {
    case Peak:
        Reduce<Peak>(samples, m_bins.get(), q, raw, shown, m_levels, width);
        break;
    case Rms:
        Reduce<Rms>(samples, m_bins.get(), q, raw, shown, m_levels, width);
        break;
    default:
        Reduce<Mean>(samples, m_bins.get(), q, raw, shown, m_levels, width);
        break;
    }
}

void CWaterfallImage::BuildLevels()
{
    // The per-pass factor is rounded to single precision once; a table of the 256 results is that pass.
    const int b = m_brightness, c = m_contrast;
    const float k = float(255.0 / (255 - 2 * c));
    for (int v = 0; v < 256; ++v)
    {
        const int vb = std::min(v + b, 255);
        int shown;
        if (vb < c)
            shown = 0;
        else if (vb >= 255 - c)
            shown = 255;
        else
            shown = int(std::floor((vb - c) * double(k)));
        m_levels[v] = uint8_t(std::clamp(shown, 0, 255));
    }
}

void CWaterfallImage::MapAll()
{
    if (m_raw.Empty() || m_shown.Empty())
        return;
    // Both buffers turn together, so their blocks map byte for byte.
    const size_t n = size_t(m_raw.Stride()) * m_raw.Rows();
    const uint8_t* src = m_raw.Bits();
    uint8_t* dst = m_shown.Bits();
    for (size_t i = 0; i < n; ++i)
        dst[i] = m_levels[src[i]];
}

void CWaterfallImage::SetPaletteAndScaling(int paletteCode, int scaling)
{
    SetPalette(paletteCode);
    SetScaling(scaling);
}

void CWaterfallImage::SetPalette(int paletteCode)
{
    m_paletteCode = paletteCode;
    FillPalette(m_shown, paletteCode);
    m_paintDue = true;
}

void CWaterfallImage::SetScaling(int mode)
{
    m_scaling = (mode == Peak || mode == Rms) ? mode : Mean;
}

void CWaterfallImage::SetBrightness(int percent)
{
    m_brightness = BrightnessFromPercent(percent);
    BuildLevels();
    MapAll();
    m_paintDue = true;
}

void CWaterfallImage::SetContrast(int percent)
{
    m_contrast = ContrastFromPercent(percent);
    BuildLevels();
    MapAll();
    m_paintDue = true;
}

uint32_t CWaterfallImage::Resize(const ImageRect& area)
{
    if (!m_initialised)
        return 0;
    m_area = area;
    SizeBuffers();
    // The oldest stored line is not brought back, so at most count - 1 lines reappear.
    const uint32_t count = m_history.Count();
    const uint32_t lines = count > 0 ? std::min(m_raw.Rows(), count - 1) : 0;
    for (uint32_t i = 0; i < lines; ++i)
    {
        const CLineHistory::Slot* slot = m_history.Line(i);
        if (slot)
            ResampleInto(slot->bytes, slot->length, m_raw.Row(i), nullptr);
    }
    MapAll();
    m_paintDue = true;
    return lines;
}

bool CWaterfallImage::TakePaint()
{
    const bool due = m_paintDue && m_initialised;
    m_paintDue = false;
    return due;
}

void CWaterfallImage::Release()
{
    m_raw.Free();
    m_shown.Free();
    m_history.Free();
    m_bins.reset();
    m_binsWidth = m_binsCount = 0;
    m_initialised = false;
    m_paintDue = false;
}
