/*
 * Tests the waterfall picture without a window: lines go into a history, are resampled to the row
 * length, land at row 0 of a ring and are mapped to a second, shown buffer. The expected values
 * are short rows worked by hand, and in the last part a slow, plain model that moves each row and
 * must agree with the ring. The Waterfall helper joins an image with its area, so a test can
 * resize, or rebuild at the same size, and then read both buffers. Picture rows count from the
 * newest, and the paint request is cleared by reading it.
 */
#include "waterfall/WaterfallImage.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

namespace
{
// Copies the full stride, so pixels added by rounding the width up to a multiple of 4 are compared
// too. r counts picture rows from the newest, wherever the ring holds them.
std::vector<uint8_t> RowOf(const CDibBuffer& b, uint32_t r)
{
    return std::vector<uint8_t>(b.Row(r), b.Row(r) + b.Stride());
}

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb EntryOf(const CDibBuffer& b, int i)
{
    const uint32_t c = b.ColourRgb(i);
    // The colour is packed as 0xRRGGBB, with red in bits 16 to 23.
    return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
}

// GoogleTest finds this by argument type and uses it to print the colour when a comparison fails.
void PrintTo(const Rgb& c, std::ostream* os)
{
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A side-scan sized image (orientation 0) for a window's drawing area.
struct Waterfall
{
    // The defaults are the side-scan numbers: lines of up to 65536 bytes, 100 kept, and a paint
    // for every second line.
    Waterfall(int width, int height, uint32_t maxLine = 65536, uint32_t history = 100, uint32_t interval = 2,
              int orientation = 0)
        : area{0, 0, width, height}
    {
        image.Init(area, maxLine, history, interval, orientation);
    }
    // The window's area changed and its resize ended.
    uint32_t Resize(int width, int height)
    {
        // The area is kept so that a test can call image.Resize(w.area) to rebuild from the
        // history at an unchanged size.
        area = ImageRect{0, 0, width, height};
        // The result is the number of lines drawn again from the history.
        return image.Resize(area);
    }
    ImageRect area;
    CWaterfallImage image;
};
} // namespace

TEST(LineHistory, StoresReadsNewestFirstAndWraps)
{
    CLineHistory h;
    // Three slots of 8 bytes each; five lines are stored, so the last two overwrite the first two.
    ASSERT_TRUE(h.Allocate(8, 3));
    for (uint8_t v = 1; v <= 5; ++v)
    {
        const uint8_t line[2] = {v, v};
        h.Store(line, 2);
    }
    EXPECT_EQ(h.Count(), 3u);
    // The next slot to write is 5 % 3 = 2, which holds the value 3, the oldest line left.
    EXPECT_EQ(h.WriteIndex(), 2u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_NE(h.Line(i), nullptr);
        // Line counts back from the newest: 0, 1 and 2 give 5, 4 and 3.
        EXPECT_EQ(h.Line(i)->bytes[0], 5 - i) << "line " << i;
    }
    // An index at or past the count gives null rather than an older slot.
    EXPECT_EQ(h.Line(3), nullptr);
}

TEST(LineHistory, LongLineIsCutToTheSlotAndReusedSlotIsCleared)
{
    CLineHistory h;
    ASSERT_TRUE(h.Allocate(16, 2));
    std::vector<uint8_t> longLine(40, 0xAA);
    // A full slot of sevens beside the long line shows whether the 24 bytes too many spill over.
    const uint8_t marker[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    h.Store(longLine.data(), 40);
    h.Store(marker, 16);
    // The long line is now the older of the two, so it has index 1; 40 bytes were cut to 16.
    EXPECT_EQ(h.Line(1)->length, 16u);
    // The neighbouring slot is untouched by the long line.
    EXPECT_EQ(std::vector<uint8_t>(h.Line(0)->bytes, h.Line(0)->bytes + 16), std::vector<uint8_t>(16, 7));

    const uint8_t shortLine[3] = {1, 2, 3};
    h.Store(shortLine, 3); // reuses the long line's slot
    const CLineHistory::Slot* s = h.Line(0);
    EXPECT_EQ(s->length, 3u);
    // The 13 bytes behind the short line must be zero; without clearing they would still hold 0xAA
    // from the earlier line.
    EXPECT_EQ(std::vector<uint8_t>(s->bytes, s->bytes + 16),
              (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The expected row has the length of the stride, which can exceed areaWidth: a width of 6 gives
// rows of 8.
struct ResampleCase
{
    const char* name;
    int areaWidth;
    int scaling;
    std::vector<uint8_t> line;
    std::vector<uint8_t> row;
};

void PrintTo(const ResampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Resampling : public ::testing::TestWithParam<ResampleCase>
{
};

TEST_P(Resampling, FillsRowZero)
{
    const ResampleCase& c = GetParam();
    // The picture is fresh for each case, and the scaling rule is set before the line because it
    // applies at the moment a line is added.
    Waterfall w(c.areaWidth, 4);
    w.image.SetScaling(c.scaling);
    ASSERT_TRUE(w.image.AddLine(c.line.data(), int(c.line.size())));
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), c.row);
    EXPECT_EQ(RowOf(w.image.ShownImage(), 0), c.row)
        << "brightness and contrast at 0 % leave the row as it is";
}

// Ten samples into four pixels group as {0,1,2}, {3,4}, {5,6,7}, {8,9}.
const std::vector<uint8_t> Ten = {10, 200, 31, 7, 8, 255, 0, 100, 50, 51};

// Results are cut, not rounded. The first group of Ten, {10, 200, 31}, has mean 241 / 3 = 80 and
// root mean square sqrt(41061 / 3) = 116.99, giving 116. Stretching 3 into 8 adds 3 per pixel and
// moves to the next sample when the total reaches 8: it does so after pixels 3, 6 and 8, so the
// samples cover 3, 3 and 2 pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resampling,
    ::testing::Values(ResampleCase{"Copy", 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
                      ResampleCase{"StretchDoubles", 8, 0, {9, 20, 30, 40}, {9, 9, 20, 20, 30, 30, 40, 40}},
                      ResampleCase{"StretchThreeIntoEight", 8, 0, {5, 6, 7}, {5, 5, 5, 6, 6, 6, 7, 7}},
                      // An area 6 wide gives rows of 8: an 8-sample line is copied.
                      ResampleCase{
                          "StrideRoundedUp", 6, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
                      ResampleCase{"MeanTenIntoFour", 4, CWaterfallImage::Mean, Ten, {80, 7, 118, 50}},
                      ResampleCase{"PeakTenIntoFour", 4, CWaterfallImage::Peak, Ten, {200, 8, 255, 51}},
                      ResampleCase{"RmsTenIntoFour", 4, CWaterfallImage::Rms, Ten, {116, 7, 158, 50}},
                      ResampleCase{"UnknownRuleIsMean", 4, 9, Ten, {80, 7, 118, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaterfallImage, NewestLineAtRowZeroOlderLinesMoveDown)
{
    // Three rows for four lines, so the ring has to reuse the row of the first line.
    Waterfall w(4, 3);
    for (uint8_t v = 1; v <= 4; ++v)
    {
        const uint8_t line[4] = {v, v, v, v};
        w.image.AddLine(line, 4);
    }
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), std::vector<uint8_t>(4, 4));
    EXPECT_EQ(RowOf(w.image.RawImage(), 1), std::vector<uint8_t>(4, 3));
    EXPECT_EQ(RowOf(w.image.RawImage(), 2), std::vector<uint8_t>(4, 2)); // line 1 has fallen off
}

TEST(WaterfallImage, RefusesMissingOrEmptyLinesWithoutChange)
{
    Waterfall w(4, 3);
    const uint8_t line[4] = {9, 9, 9, 9};
    ASSERT_TRUE(w.image.AddLine(line, 4));
    EXPECT_FALSE(w.image.AddLine(nullptr, 4));
    EXPECT_FALSE(w.image.AddLine(line, 0));
    EXPECT_FALSE(w.image.AddLine(line, -5));
    // A refused line must leave the history as it was and must not turn the ring either, or row 0
    // would lose the nines checked next.
    EXPECT_EQ(w.image.History().Count(), 1u);
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), std::vector<uint8_t>(4, 9));
    EXPECT_EQ(RowOf(w.image.RawImage(), 1), std::vector<uint8_t>(4, 0));
}

TEST(WaterfallImage, LineLongerThanSlotIsResampledFromTheSlot)
{
    Waterfall w(4, 2, /*maxLine*/ 8);
    // The tail is 250 so that a sample taken from beyond the 8-byte slot would raise the means
    // visibly.
    std::vector<uint8_t> line(20, 250);
    for (int i = 0; i < 8; ++i)
        line[i] = uint8_t(10 * i);
    ASSERT_TRUE(w.image.AddLine(line.data(), 20));
    EXPECT_EQ(w.image.History().Line(0)->length, 8u);
    // Only the first 8 samples count: means of pairs.
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), (std::vector<uint8_t>{5, 25, 45, 65}));
}

TEST(WaterfallImage, FirstDrawComesOnLineIntervalPlusOne)
{
    for (uint32_t interval : {2u, 5u})
    {
        Waterfall w(8, 8, 65536, 100, interval);
        const uint8_t line[8] = {};
        std::vector<int> drawnAt;
        for (int n = 1; n <= 12; ++n)
        {
            w.image.AddLine(line, 8);
            // Reading the request clears it, so a line is listed only if it made a new one itself.
            if (w.image.TakePaint())
                drawnAt.push_back(n);
        }
        if (interval == 2)
            EXPECT_EQ(drawnAt, (std::vector<int>{3, 5, 7, 9, 11}));
        else
            EXPECT_EQ(drawnAt, (std::vector<int>{6, 11}));
    }
}

TEST(BrightnessContrast, PercentagesUseTheSinglePrecisionStep)
{
    // The offset is the percentage of 255 cut to a whole number: 25 % is 63.75 and gives 63, 75 %
    // is 191.25 and gives 191.
    const std::pair<int, int> brightness[] = {{0, 0}, {25, 63}, {50, 127}, {75, 191}, {100, 255}};
    for (auto [p, b] : brightness)
        EXPECT_EQ(CWaterfallImage::BrightnessFromPercent(p), b) << p << " %";
    EXPECT_EQ(CWaterfallImage::ContrastFromPercent(0), 0);
    EXPECT_EQ(CWaterfallImage::ContrastFromPercent(50), 63);
    // The band is cut off at both ends of the range, so 126 leaves 255 - 2 * 126 = 3 values to
    // stretch. From 128 on, that divisor would be negative.
    EXPECT_EQ(CWaterfallImage::ContrastFromPercent(100), 126);
    // Values from a damaged settings file stay inside the sliders' range.
    EXPECT_EQ(CWaterfallImage::ContrastFromPercent(1000), 126);
    EXPECT_EQ(CWaterfallImage::BrightnessFromPercent(-3), 0);
}

namespace
{
// A picture of 256 pixels per row holding every raw value, two rows deep.
struct Ramp : Waterfall
{
    Ramp() : Waterfall(256, 2)
    {
        // The ramp member is already sized here, since default member initialisers run before the
        // constructor body.
        std::iota(ramp.begin(), ramp.end(), 0);
        image.AddLine(ramp.data(), 256);
        // The same line twice fills both rows, so a change can be checked on an older row as well
        // as on the newest.
        image.AddLine(ramp.data(), 256);
    }
    std::vector<uint8_t> ramp = std::vector<uint8_t>(256);
};
} // namespace

TEST(BrightnessContrast, ZeroLeavesRawFullContrastClipsFullBrightnessSaturates)
{
    Ramp w;
    EXPECT_EQ(RowOf(w.image.ShownImage(), 1), w.ramp);

    w.image.SetContrast(100);
    for (int r = 0; r < 2; ++r) // the whole picture, not only the newest row
    {
        const std::vector<uint8_t> shown = RowOf(w.image.ShownImage(), r);
        for (int v = 0; v < 126; ++v)
            EXPECT_EQ(shown[v], 0) << v;
        // Three values remain between the bands, each worth 255 / 3 = 85: 126 gives 0, 127 gives
        // 85, 128 gives 170, and 129 = 255 - 126 already counts as white.
        EXPECT_EQ(shown[126], 0);
        EXPECT_EQ(shown[127], 85);
        EXPECT_EQ(shown[128], 170);
        for (int v = 129; v < 256; ++v)
            EXPECT_EQ(shown[v], 255) << v;
    }
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), w.ramp) << "the raw picture keeps the values as they arrived";

    // Contrast goes back to 0 first, so that brightness is tested on its own.
    w.image.SetContrast(0);
    w.image.SetBrightness(100);
    EXPECT_EQ(RowOf(w.image.ShownImage(), 1), std::vector<uint8_t>(256, 255));

    w.image.SetBrightness(0);
    // The ramp comes back intact after saturation because the shown picture is mapped from the raw
    // one, not from its own earlier values.
    EXPECT_EQ(RowOf(w.image.ShownImage(), 1), w.ramp);
}

TEST(BrightnessContrast, NewLinesAreMappedWithTheCurrentSettings)
{
    Ramp w;
    // The setting is made before the line arrives, so this tests the mapping of a new row rather
    // than the remapping of the whole picture.
    w.image.SetBrightness(25); // +63
    w.image.AddLine(w.ramp.data(), 256);
    const std::vector<uint8_t> shown = RowOf(w.image.ShownImage(), 0);
    EXPECT_EQ(shown[0], 63);
    EXPECT_EQ(shown[100], 163);
    // 200 + 63 is 263, held at 255 instead of wrapping round to 7.
    EXPECT_EQ(shown[200], 255);
}

struct PaletteCase
{
    const char* name;
    int code;
    // Pairs of palette entry and expected colour, picked where the palettes differ or end.
    std::vector<std::pair<int, Rgb>> rows;
};

void PrintTo(const PaletteCase& c, std::ostream* os)
{
    *os << c.name;
}

class Palettes : public ::testing::TestWithParam<PaletteCase>
{
};

TEST_P(Palettes, TellingRows)
{
    Waterfall w(8, 8);
    // Clears any request left from setting up, so the next one can only come from the palette
    // change.
    w.image.TakePaint();
    w.image.SetPalette(GetParam().code);
    EXPECT_TRUE(w.image.TakePaint()) << "a new palette is drawn at once";
    EXPECT_FALSE(w.image.TakePaint()) << "once";
    EXPECT_EQ(w.image.PaletteCode(), GetParam().code);
    for (const auto& [entry, colour] : GetParam().rows)
        EXPECT_EQ(EntryOf(w.image.ShownImage(), entry), colour) << "entry " << entry;
    EXPECT_EQ(EntryOf(w.image.RawImage(), 200), (Rgb{200, 200, 200})) << "the raw picture stays grey";
}

// Red, green and blue can each be chosen by a colour value or by a small number, and both must
// give the same entries. Blue, Rust and Soil repeat entry 254 in entry 255, so their last entries
// are checked as a pair. Inverse grey is 255 minus the entry: 100 gives 155.
INSTANTIATE_TEST_SUITE_P(
    All, Palettes,
    ::testing::Values(
        PaletteCase{"Greyscale", 0, {{0, {0, 0, 0}}, {128, {128, 128, 128}}, {255, {255, 255, 255}}}},
        PaletteCase{"InverseGrey", 1, {{0, {255, 255, 255}}, {100, {155, 155, 155}}, {255, {0, 0, 0}}}},
        PaletteCase{"Red", 0xFF0000, {{0, {0, 0, 0}}, {77, {77, 0, 0}}, {255, {255, 0, 0}}}},
        PaletteCase{"RedAlsoTwo", 2, {{77, {77, 0, 0}}}},
        PaletteCase{"Green", 0x00FF00, {{77, {0, 77, 0}}, {255, {0, 255, 0}}}},
        PaletteCase{"GreenAlsoThree", 3, {{77, {0, 77, 0}}}},
        PaletteCase{"Blue",
                    0x0000FF,
                    {{0, {29, 62, 88}},
                     {126, {0, 124, 194}},
                     {127, {0, 124, 195}},
                     {254, {254, 254, 255}},
                     {255, {254, 254, 255}}}},
        PaletteCase{"BlueAlsoFour", 4, {{126, {0, 124, 194}}, {254, {254, 254, 255}}}},
        PaletteCase{
            "Rust", 5, {{0, {0, 0, 0}}, {126, {161, 45, 4}}, {254, {255, 255, 0}}, {255, {255, 255, 0}}}},
        PaletteCase{
            "Soil",
            6,
            {{0, {90, 65, 44}}, {126, {192, 161, 100}}, {254, {255, 202, 200}}, {255, {255, 202, 200}}}},
        PaletteCase{"Moss", 7, {{0, {0, 0, 0}}, {127, {121, 115, 67}}, {255, {242, 232, 135}}}},
        PaletteCase{"UnknownIsGrey", 0x123456, {{0, {0, 0, 0}}, {200, {200, 200, 200}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Palettes, RustAfterInverseGreyLeavesNoTraceInTheLastEntry)
{
    Waterfall w(8, 8);
    // Inverse grey ends in black, so an entry 255 that Rust failed to fill would show as (0, 0,
    // 0).
    w.image.SetPalette(CWaterfallImage::InverseGrey);
    w.image.SetPalette(CWaterfallImage::Rust);
    EXPECT_EQ(EntryOf(w.image.ShownImage(), 255), (Rgb{255, 255, 0}));
}

namespace
{
// Line n holds the value n, so a row tells which line it came from. Both ends are included, and n
// must stay within 255 to fit a byte.
void AddNumberedLines(CWaterfallImage& image, int first, int last, int width)
{
    std::vector<uint8_t> line(width);
    for (int n = first; n <= last; ++n)
    {
        std::fill(line.begin(), line.end(), uint8_t(n));
        image.AddLine(line.data(), width);
    }
}
} // namespace

TEST(WaterfallImageResize, KeepsAllButTheOldestStoredLine)
{
    Waterfall w(8, 200);
    AddNumberedLines(w.image, 1, 100, 8); // the history holds exactly 100
    // Takes the request left by the added lines; the one found after the resize is then the
    // resize's own.
    w.image.TakePaint();
    EXPECT_EQ(w.Resize(12, 150), 99u);
    EXPECT_TRUE(w.image.TakePaint());
    const CDibBuffer& raw = w.image.RawImage();
    ASSERT_EQ(raw.Stride(), 12u);
    ASSERT_EQ(raw.Rows(), 150u);
    for (uint32_t r = 0; r < 99; ++r)
        ASSERT_EQ(RowOf(raw, r), std::vector<uint8_t>(12, uint8_t(100 - r))) << "row " << r;
    EXPECT_EQ(RowOf(raw, 99), std::vector<uint8_t>(12, 0)) << "the oldest stored line stays out";
}

TEST(WaterfallImageResize, AfterTheHistoryWrapsTheNewest99Return)
{
    Waterfall w(4, 300);
    AddNumberedLines(w.image, 1, 130, 4);
    w.image.Resize(w.area);
    const CDibBuffer& raw = w.image.RawImage();
    EXPECT_EQ(RowOf(raw, 0), std::vector<uint8_t>(4, 130));
    EXPECT_EQ(RowOf(raw, 98), std::vector<uint8_t>(4, 32));
    EXPECT_EQ(RowOf(raw, 99), std::vector<uint8_t>(4, 0));
}

TEST(WaterfallImageResize, RebuildsWithTheCurrentScalingAndContrast)
{
    Waterfall w(4, 10);
    // Each pixel takes one 0 and one 200, so Mean gives 100 and Peak 200.
    const uint8_t line[8] = {0, 200, 0, 200, 0, 200, 0, 200};
    for (int n = 0; n < 5; ++n)
        w.image.AddLine(line, 8);
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), std::vector<uint8_t>(4, 100)) << "added under Mean";
    w.image.SetScaling(CWaterfallImage::Peak);
    // The full band turns 100 into 0 and 200 into 255, so the shown rows reveal which rule
    // produced them.
    w.image.SetContrast(100);
    EXPECT_EQ(RowOf(w.image.ShownImage(), 0), std::vector<uint8_t>(4, 0))
        << "lines in the picture keep their rule";
    // The history keeps the samples as they arrived, so the rebuild can apply Peak to lines first
    // drawn with Mean. Five lines are stored and four come back, leaving row 4 blank.
    w.Resize(4, 20);
    for (uint32_t r = 0; r < 4; ++r)
        EXPECT_EQ(RowOf(w.image.ShownImage(), r), std::vector<uint8_t>(4, 255)) << "row " << r;
    EXPECT_EQ(RowOf(w.image.ShownImage(), 4), std::vector<uint8_t>(4, 0));
}

TEST(WaterfallImageResize, EmptyHistoryAndEmptyAreaAreHarmless)
{
    // With no area there are no pixels to fill, but the line still enters the history.
    Waterfall w(0, 0);
    const uint8_t line[4] = {1, 2, 3, 4};
    EXPECT_TRUE(w.image.AddLine(line, 4)) << "a window with no client area yet still takes lines";
    w.Resize(4, 4);
    EXPECT_EQ(w.image.RawImage().Rows(), 4u);
    EXPECT_EQ(RowOf(w.image.RawImage(), 0), std::vector<uint8_t>(4, 0))
        << "one stored line: none re-rendered";

    Waterfall empty(8, 8);
    empty.image.Resize(empty.area); // nothing stored at all
    EXPECT_EQ(RowOf(empty.image.RawImage(), 0), std::vector<uint8_t>(8, 0));
}

TEST(SubBottomImage, LongPingIsReducedToAColumnByMean)
{
    // The profiler's numbers: 30,000 bytes a line, 50 lines, every 5th line drawn, newest at the right.
    Waterfall w(400, 300, 30000, 50, 5, 3);
    const CDibBuffer& raw = w.image.RawImage();
    ASSERT_EQ(raw.Stride(), 300u) << "the line axis is the area's height";
    ASSERT_EQ(raw.Rows(), 400u);
    const int n = 2000, width = 300;
    // The pattern steps by 37 and wraps at 256, so neighbouring groups have different means and a
    // shifted group border shows up.
    std::vector<uint8_t> ping(n);
    for (int i = 0; i < n; ++i)
        ping[i] = uint8_t((i * 37) % 256);
    ASSERT_TRUE(w.image.AddLine(ping.data(), n));
    // Pixel k takes the samples from ceil(k n / W) to ceil((k + 1) n / W) - 1.
    const std::vector<uint8_t> column = RowOf(raw, 0);
    // Worked by hand: groups of 7, 7, then 6 samples, and the last pixel 1994..1999.
    EXPECT_EQ(column[0], 111);
    // Samples 7 to 13 are 3, 40, 77, 114, 151, 188 and 225: 798 / 7 = 114.
    EXPECT_EQ(column[1], 114);
    // Samples 14 to 19 are 6, 43, 80, 117, 154 and 191: 591 / 6 = 98.5, cut to 98.
    EXPECT_EQ(column[2], 98);
    EXPECT_EQ(column[299], 142);
    for (int k = 0; k < width; ++k)
    {
        // Adding width - 1 before dividing rounds up. For k = 1 this gives from = 2299 / 300 = 7
        // and to = 4299 / 300 = 14, with to exclusive.
        const int from = (k * n + width - 1) / width, to = ((k + 1) * n + width - 1) / width;
        int sum = 0;
        for (int i = from; i < to; ++i)
            sum += ping[i];
        ASSERT_EQ(column[k], sum / (to - from)) << "pixel " << k;
    }
}

TEST(SubBottomImage, DrawsRotatedAndKeeps49Of50OnResize)
{
    Waterfall w(100, 64, 30000, 50, 5, 3);
    int paints = 0;
    for (int n = 1; n <= 50; ++n)
    {
        const std::vector<uint8_t> line(64, uint8_t(n));
        w.image.AddLine(line.data(), 64);
        // TakePaint gives true or false, which adds 1 or 0.
        paints += w.image.TakePaint();
    }
    EXPECT_EQ(paints, 9) << "lines 6, 11, ..., 46";
    EXPECT_EQ(w.image.Orientation(), 3);
    w.image.Resize(w.area);
    const CDibBuffer& raw = w.image.RawImage();
    EXPECT_EQ(RowOf(raw, 0), std::vector<uint8_t>(64, 50));
    EXPECT_EQ(RowOf(raw, 48), std::vector<uint8_t>(64, 2));
    EXPECT_EQ(RowOf(raw, 49), std::vector<uint8_t>(64, 0));
}

TEST(WaterfallImage, AnImageNeverInitialisedOrReleasedIsInert)
{
    CWaterfallImage none;
    const uint8_t line[4] = {1, 2, 3, 4};
    EXPECT_FALSE(none.AddLine(line, 4));
    // Without buffers a palette change must neither fail nor ask for a paint.
    none.SetPalette(5);
    EXPECT_FALSE(none.TakePaint());

    Waterfall w(8, 8);
    EXPECT_TRUE(w.image.AddLine(line, 4));
    w.image.Release();
    EXPECT_FALSE(w.image.AddLine(line, 4));
    w.image.SetPalette(5);
    w.image.SetBrightness(50);
    // A resize does not bring a released image back: no lines are drawn, and the buffers stay
    // empty.
    EXPECT_EQ(w.image.Resize(w.area), 0u);
    EXPECT_FALSE(w.image.TakePaint()) << "a released image asks for no paint";
    EXPECT_TRUE(w.image.RawImage().Empty());
}

namespace
{
// The picture as the system always made it, kept as plainly as it is told: every row moves down a row
// per line, each line resampled by the accumulator rule sample by sample, the shown rows mapped from the
// raw ones; a resize rebuilds from the newest lines but the oldest.
class CReferencePicture
{
public:
    // Starts without rows; Raw supplies zeros for those not yet filled. SetLevels must be called
    // before Shown, because the table has no values until then.
    CReferencePicture(uint32_t stride, uint32_t rows) : m_stride(stride), m_rows(rows) {}
    void SetScaling(int s) { m_scaling = s; }
    void SetLevels(int brightness, int contrast)
    {
        // Stretches what lies between the two bands over the full range: with contrast 126 the
        // factor is 255 / 3 = 85. The contrast must stay below 128 to keep the divisor positive.
        // The factor is held in single precision on purpose of matching the result, then widened
        // for the product.
        const float k = float(255.0 / (255 - 2 * contrast));
        for (int v = 0; v < 256; ++v)
        {
            // Brightness is added and held at 255 before the band is tested, so a bright sample
            // ends up white at any contrast.
            const int vb = std::min(v + brightness, 255);
            m_levels[v] = vb < contrast          ? 0
                          : vb >= 255 - contrast ? 255
                                                 : uint8_t((vb - contrast) * double(k));
        }
    }
    void Add(const std::vector<uint8_t>& line)
    {
        m_lines.insert(m_lines.begin(), line);
        // The row is resampled with the rule in force now; a later SetScaling leaves it alone
        // until Resize builds the rows again.
        m_raw.insert(m_raw.begin(), Resample(line));
        if (m_raw.size() > m_rows)
            m_raw.pop_back();
    }
    void Resize(uint32_t stride, uint32_t rows, size_t historyLines)
    {
        m_stride = stride;
        m_rows = rows;
        m_raw.clear();
        // m_lines keeps every line ever added, so the limit of the real history is applied here.
        const size_t kept = std::min(m_lines.size(), historyLines);
        // Comparing i + 1 with kept leaves out the oldest kept line and also works for an empty
        // history, where kept - 1 would wrap to a huge unsigned number.
        for (size_t i = 0; i + 1 < kept && i < rows; ++i)
            m_raw.push_back(Resample(m_lines[i]));
    }
    std::vector<uint8_t> Raw(uint32_t r) const
    {
        // A row that no line has reached yet is blank.
        return r < m_raw.size() ? m_raw[r] : std::vector<uint8_t>(m_stride, 0);
    }
    std::vector<uint8_t> Shown(uint32_t r) const
    {
        // Blank rows pass through the level table too, just like rows that hold samples.
        std::vector<uint8_t> row = Raw(r);
        for (auto& v : row)
            v = m_levels[v];
        return row;
    }

private:
    std::vector<uint8_t> Resample(const std::vector<uint8_t>& s) const
    {
        // The line must hold at least one sample, since the stretch below reads s[0] at once.
        const uint32_t n = uint32_t(s.size()), w = m_stride;
        std::vector<uint8_t> row(w, 0);
        if (n == w)
            return s;
        if (n < w)
        {
            // Each pixel adds n to the remainder, and reaching w moves on to the next sample. Over
            // w pixels that happens n times, the last time after the final pixel, so s[n] is never
            // read.
            for (uint32_t x = 0, i = 0, a = 0; x < w; ++x)
            {
                row[x] = s[i];
                a += n;
                if (a >= w)
                {
                    a -= w;
                    ++i;
                }
            }
            return row;
        }
        uint64_t sum = 0;
        uint32_t number = 0, peak = 0, out = 0, a = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Each sample adds w, and a pixel is complete when the total reaches n. With 10
            // samples into 4 pixels the total runs 4, 8, 12, leaving 2, then 6, 10, leaving 0:
            // groups of 3 and 2, repeated. The row is exactly full after the last sample.
            a += w;
            sum += m_scaling == CWaterfallImage::Rms ? uint32_t(s[i]) * s[i] : s[i];
            peak = std::max<uint32_t>(peak, s[i]);
            ++number;
            if (a >= n)
            {
                row[out++] =
                    uint8_t(m_scaling == CWaterfallImage::Peak  ? peak
                            : m_scaling == CWaterfallImage::Rms ? uint32_t(std::sqrt(double(sum) / number))
                                                                : uint32_t(sum / number));
                a -= n;
                // The group values start again, while the remainder in a carries over; clearing
                // that too would shift the later group borders.
                sum = number = peak = 0;
            }
        }
        return row;
    }

    uint32_t m_stride, m_rows;
    int m_scaling = CWaterfallImage::Mean;
    uint8_t m_levels[256];
    std::vector<std::vector<uint8_t>> m_lines; // newest first
    std::vector<std::vector<uint8_t>> m_raw;   // picture rows, newest first
};

struct RingCase
{
    const char* name;
    int orientation;
    int width, height; // the window's area
    uint32_t maxLine, history, interval;
    int scaling;
};

void PrintTo(const RingCase& c, std::ostream* os)
{
    *os << c.name;
}

class RingPicture : public ::testing::TestWithParam<RingCase>
{
};
} // namespace

// Lines of every length (longer, shorter and as long as the row), more of them than the picture has rows
// so the ring turns several times, brightness and contrast set, then a resize from the history and more
// lines: picture row by picture row the ring holds what the moving picture held.
TEST_P(RingPicture, GivesThePixelsOfTheMovingPicture)
{
    const RingCase& c = GetParam();
    Waterfall w(c.width, c.height, c.maxLine, c.history, c.interval, c.orientation);
    w.image.SetScaling(c.scaling);
    w.image.SetBrightness(10);
    w.image.SetContrast(20);
    // The sizes come from the image, so the model works with the rounded row length rather than
    // the window's width.
    CReferencePicture ref(w.image.RawImage().Stride(), w.image.RawImage().Rows());
    ref.SetScaling(c.scaling);
    // The model takes the offset and band from the image, so this test covers the mapping but not
    // the conversion from percentages.
    ref.SetLevels(w.image.BrightnessOffset(), w.image.ContrastBand());
    std::mt19937 rng(17);
    // A failed ASSERT leaves only this lambda, so the test runs on and later checks can report
    // failures too.
    auto check = [&](const char* when)
    {
        const CDibBuffer& raw = w.image.RawImage();
        const CDibBuffer& shown = w.image.ShownImage();
        for (uint32_t r = 0; r < raw.Rows(); ++r)
        {
            ASSERT_EQ(RowOf(raw, r), ref.Raw(r)) << when << ", raw row " << r;
            ASSERT_EQ(RowOf(shown, r), ref.Shown(r)) << when << ", shown row " << r;
        }
    };
    auto addLines = [&](int n)
    {
        // Read on each call, so the lengths follow the new row size after the resize.
        const uint32_t stride = w.image.RawImage().Stride();
        for (int i = 0; i < n; ++i)
        {
            // As long as the row, about a third of it, seven times plus 3 so that it does not
            // divide evenly, exactly double, and a random length from 1 to 5000.
            const uint32_t lengths[] = {stride, stride / 3 + 1, stride * 7 + 3, 2 * stride,
                                        uint32_t(1 + rng() % 5000)};
            std::vector<uint8_t> line(lengths[rng() % 5]);
            for (auto& v : line)
                v = uint8_t(rng());
            ASSERT_TRUE(w.image.AddLine(line.data(), int(line.size())));
            // The image cuts a line to its slot before resampling, so the model must be given the
            // same cut. The smallest slot here is 30,000 bytes, well above these lengths.
            line.resize(std::min<size_t>(line.size(), c.maxLine));
            ref.Add(line);
        }
    };
    const uint32_t rows = w.image.RawImage().Rows();
    // For 50 rows this is 157 lines: the ring turns three times, stops part of the way round, and
    // the history overflows as well.
    addLines(int(3 * rows + 7));
    check("after the ring turned");

    // Both axes change. In the sub-bottom case the width gives the rows: 63 of them for the 49
    // lines that return, so blank rows are compared too.
    w.Resize(c.width + 13, c.height - 9);
    ref.Resize(w.image.RawImage().Stride(), w.image.RawImage().Rows(), c.history);
    check("after the resize");
    // Just over half a turn on the rebuilt buffers, which mixes new lines with rows drawn from the
    // history.
    addLines(int(rows / 2 + 3));
    check("after more lines");
}

// Widths 45 and 33 and the sub-bottom height of 61 are not multiples of 4, so their rows are
// longer than the area; 60 needs no rounding.
INSTANTIATE_TEST_SUITE_P(
    Cases, RingPicture,
    ::testing::Values(RingCase{"SideScanMean", 0, 60, 50, 65536, 100, 2, CWaterfallImage::Mean},
                      RingCase{"SideScanPeak", 0, 45, 40, 65536, 100, 2, CWaterfallImage::Peak},
                      RingCase{"SideScanRms", 0, 33, 70, 65536, 100, 2, CWaterfallImage::Rms},
                      RingCase{"SubBottom", 3, 50, 61, 30000, 50, 5, CWaterfallImage::Mean}),
    [](const auto& info) { return std::string(info.param.name); });
