#pragma once

#include "waterfall/DibBuffer.h"
#include "waterfall/LineHistory.h"

#include <cstdint>
#include <memory>

// A drawing area in a window's client coordinates; right and bottom are exclusive.
struct ImageRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// The scrolling, palettised waterfall picture: keeps the last lines, resamples each new one to the picture
// row, applies brightness and contrast and maps it through one of the palettes. It knows no window: the
// window sizes it to its drawing area, asks it after each change whether the screen is due a paint
// (every drawInterval lines, and at once for a new palette, brightness, contrast or size), and its paint
// event draws ShownImage(). GUI thread only.
class CWaterfallImage
{
public:
    enum Scaling
    {
        Mean = 0,
        Peak = 1,
        Rms = 2
    };
    // Palette codes as stored in the settings file; 2, 3 and 4 also name red, green and blue.
    static constexpr int Greyscale = 0;
    static constexpr int InverseGrey = 1;
    static constexpr int Red = 0xFF0000;
    static constexpr int Green = 0x00FF00;
    static constexpr int Blue = 0x0000FF;
    static constexpr int Rust = 5;
    static constexpr int Soil = 6;
    static constexpr int Moss = 7;

    CWaterfallImage() = default;
    virtual ~CWaterfallImage();
    CWaterfallImage(const CWaterfallImage&) = delete;
    CWaterfallImage& operator=(const CWaterfallImage&) = delete;

    // Sizes the picture to the area (orientation 0 and 1: stride across it, rows down it; 2 and 3 the
    // other way) and allocates the history.
    void Init(const ImageRect& area, uint32_t maxLineBytes, uint32_t historyLines, uint32_t drawInterval,
              int orientation);
    // Takes count 8-bit samples, sample 0 first; false for a missing or empty line (nothing changes).
    bool AddLine(const unsigned char* samples, int count);
    void SetPaletteAndScaling(int paletteCode, int scaling);
    void SetPalette(int paletteCode);
    void SetScaling(int mode);
    void SetBrightness(int percent);
    void SetContrast(int percent);
    // Rebuilds the picture for a new area from the history; returns the rows that show a line again.
    uint32_t Resize(const ImageRect& area);
    // True once after the picture has changed as the screen should show: on line drawInterval + 1 and
    // then every drawInterval-th line, and after a new palette, brightness, contrast or size.
    bool TakePaint();
    void Release();

    const CDibBuffer& RawImage() const { return m_raw; }
    const CDibBuffer& ShownImage() const { return m_shown; }
    const CLineHistory& History() const { return m_history; }
    // The area the picture was last sized for.
    const ImageRect& Area() const { return m_area; }
    int PaletteCode() const { return m_paletteCode; }
    int ScalingMode() const { return m_scaling; }
    int Orientation() const { return m_orientation; }
    int BrightnessOffset() const { return m_brightness; }
    int ContrastBand() const { return m_contrast; }
    uint32_t DrawInterval() const { return m_drawInterval; }
    // Lines taken since Init.
    uint64_t LinesAdded() const { return m_linesAdded; }

    // Brightness offset and contrast band from the slider percentages (0..100, others clamped).
    static int BrightnessFromPercent(int percent);
    static int ContrastFromPercent(int percent);
    // Fills a colour table with the palette of a code; unknown codes give the grey ramp.
    static void FillPalette(CDibBuffer& target, int paletteCode);

private:
    void SizeBuffers();
    // Resamples a line into a raw row of the picture's stride and, when shown is given, maps it into
    // the shown row as well.
    void ResampleInto(const uint8_t* samples, uint32_t count, uint8_t* raw, uint8_t* shown);
    // The bins of a line of count samples in a row of the picture's stride, worked out once per length.
    void PrepareBins(uint32_t count);
    void BuildLevels();
    void MapAll();

    bool m_initialised = false;
    bool m_paintDue = false;
    ImageRect m_area;
    uint32_t m_maxLineBytes = 0;
    uint32_t m_drawInterval = 0;
    uint32_t m_linesSinceDraw = 0;
    int m_scaling = Mean;
    int m_paletteCode = Greyscale;
    int m_orientation = 0;
    int m_brightness = 0;
    int m_contrast = 0;
    // Raw value to shown value for the current brightness and contrast. Held to cache lines: where the
    // window object happened to place it, the sub-bottom road once ran 13 % slower (docs/benchmarks.md).
    alignas(64) uint8_t m_levels[256] = {};
    // Per output pixel: the first sample of its bin (a line longer than the row, with one more entry
    // for the end) or the sample it repeats (shorter).
    std::unique_ptr<uint32_t[]> m_bins;
    uint32_t m_binsWidth = 0;
    uint32_t m_binsCount = 0;
    uint64_t m_linesAdded = 0;
    CDibBuffer m_raw;
    CDibBuffer m_shown;
    CLineHistory m_history;
};
