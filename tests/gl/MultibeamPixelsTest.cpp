// The two multibeam pictures read back from Mesa: soundings at the pixels their scaling predicts in
// their palette colours, and an image's bright beam on its own spoke of the fan.
#include "gl/BathyDisplay.h"
#include "gl/WedgeDisplay.h"
#include "support/TestEnvironment.h"
#include "tests/gl/GLTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using namespace gltest;
constexpr double Pi = 3.141592653589793;
constexpr double Rad = Pi / 180.0;

// Where a point of the bathymetry plot lands: the unit square 1.2 in front of the eye, in a 61.93 degree
// perspective (tan of the half angle 0.6) over a viewport one pixel larger than the window. Image rows
// run top down.
void BathyPixel(double x, double y, int width, int height, double& px, double& row)
{
    const double aspect = double(width) / height;
    const double ndcX = (x - 0.5) / (1.2 * 0.6 * aspect), ndcY = (y - 0.5) / (1.2 * 0.6);
    px = (ndcX + 1.0) / 2.0 * (width + 1);
    row = height - (ndcY + 1.0) / 2.0 * (height + 1);
}

// The colour a depth palette slot is drawn in: each component at (component div 2) / 127.
QRgb Displayed(const RampColour& c)
{
    auto level = [](int v) { return int(std::lround((v / 2) / 127.0 * 255.0)); };
    return qRgb(level(c.r), level(c.g), level(c.b));
}

class BathyPixels : public ::testing::Test
{
protected:
    static constexpr int W = 400, H = 300;
    CBathyDisplay display;
    void SetUp() override
    {
        display.resize(W, H);
        display.SetDepthPalette();
        display.Profile().SetSoundSpeed(1500.0);
        display.Profile().SetBeamSpacing(10.0); // five beams at 20, 10, 0, 10, 20 degrees
        ASSERT_TRUE(ShowAndSettle(display, display));
        ASSERT_TRUE(display.IsReady());
    }
    void Ping(const std::vector<double>& depths)
    {
        const double angles[] = {20, 10, 0, 10, 20};
        std::vector<float> t;
        for (size_t i = 0; i < depths.size(); ++i)
            t.push_back(float(2.0 * depths[i] / std::cos(angles[i] * Rad) / 1500.0));
        display.OnPing(t.data(), unsigned(t.size()));
    }
};

TEST_F(BathyPixels, SoundingsLandWhereTheScalingPutsThemInTheirDepthColours)
{
    const std::vector<double> depth = {20, 21.5, 22.2, 29.5, 30.3};
    Ping(depth);
    const QImage picture = display.grabFramebuffer();
    ASSERT_EQ(picture.width(), W);

    // The first ping sets the depth axis to its own shallowest and deepest; across, each beam lies at
    // its horizontal distance, the swath running from beam 1 to beam 4.
    const double across[] = {-20 * std::tan(20 * Rad), -21.5 * std::tan(10 * Rad), 0.0,
                             29.5 * std::tan(10 * Rad), 30.3 * std::tan(20 * Rad)};
    const double swathFrom = across[1], swath = across[4] - across[1];
    const int wantedSlot[] = {255, 231, 207, 39, 15}; // 24 slots a metre below 20 m
    for (int i = 1; i < 5; ++i)
    {
        const double x = 0.1 + 0.8 * (across[i] - swathFrom) / swath;
        const double y = 0.9 - 0.8 * (depth[size_t(i)] - 20.0) / (30.3 - 20.0);
        double px, row;
        BathyPixel(x, y, W, H, px, row);
        const QRgb want = Displayed(display.DepthPalette()[size_t(wantedSlot[i])]);
        double cx = 0, cy = 0;
        ASSERT_TRUE(Centroid(
            picture, int(px), int(row), 5,
            [&](QRgb p) { return Near(p, qRed(want), qGreen(want), qBlue(want), 3); }, cx, cy))
            << "sounding " << i << " not found near " << px << "," << row;
        EXPECT_NEAR(cx, px - 0.5, 1.0) << "sounding " << i;
        EXPECT_NEAR(cy, row - 0.5, 1.0) << "sounding " << i;
    }
    // The depth axis is white at its middle; the red markers sit on it at the ping's extremes.
    double px, row;
    BathyPixel(0.0, 0.5, W, H, px, row);
    EXPECT_TRUE(Near(picture.pixel(int(px), int(row)), 255, 255, 255, 60));
    BathyPixel(0.01, 0.1, W, H, px, row);
    double cx, cy;
    EXPECT_TRUE(Centroid(
        picture, int(px), int(row), 2, [](QRgb p) { return Near(p, 255, 0, 0, 40); }, cx, cy))
        << "deepest marker";
}

TEST_F(BathyPixels, AFlatPingIsAllRed)
{
    Ping({25, 25, 25, 25, 25});
    const QImage picture = display.grabFramebuffer();
    // Inside the plot, right of the marker labels: only red soundings, nothing of another palette colour.
    int red = 0, other = 0;
    double x0, r0, x1, r1;
    BathyPixel(0.12, 0.95, W, H, x0, r0);
    BathyPixel(0.95, 0.05, W, H, x1, r1);
    for (int j = int(r0); j < int(r1); ++j)
        for (int i = int(x0); i < int(x1); ++i)
        {
            const QRgb p = picture.pixel(i, j);
            if (Near(p, 255, 0, 0, 3))
                ++red;
            else if (!Black(p) && !(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)))
                ++other;
        }
    EXPECT_GE(red, 3 * 9) << "beams 2 to 4, 3 x 3 pixels each";
    EXPECT_EQ(other, 0);
}

TEST_F(BathyPixels, APingOfOneBeamDrawsTheAxesAlone)
{
    Ping({25, 25, 25, 25, 25});
    const float one = 0.04f;
    display.OnPing(&one, 1);
    const QImage picture = display.grabFramebuffer();
    auto coloured = [](QRgb p) { return !(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)); };
    EXPECT_EQ(CountPixels(picture, coloured), 0) << "no soundings, no markers";
    EXPECT_GT(CountPixels(picture, [](QRgb p) { return qRed(p) > 200; }), 300) << "the white axes and labels";

    // Bad times leave the last picture as it was.
    const float bad[] = {0.03f, std::numeric_limits<float>::quiet_NaN()};
    display.OnPing(bad, 2);
    EXPECT_EQ(display.grabFramebuffer(), picture);
}

TEST(BathyWaiting, BeforeTheSonarsDescriptionTheAxesAndTheWaitAreDrawnAndNoSounding)
{
    constexpr int W = 400, H = 300;
    CBathyDisplay display;
    display.resize(W, H);
    display.SetDepthPalette();
    ASSERT_TRUE(ShowAndSettle(display, display));
    const std::vector<float> flat(5, float(2 * 12.0 / 1490.0));
    display.OnPing(flat.data(), 5);
    const QImage waiting = display.grabFramebuffer();
    auto coloured = [](QRgb p) { return !(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)); };
    EXPECT_EQ(CountPixels(waiting, coloured), 0) << "no soundings, no markers";
    // The words across the middle of the plot, grey on black.
    double x0, r0, x1, r1;
    BathyPixel(0.2, 0.56, W, H, x0, r0);
    BathyPixel(0.8, 0.46, W, H, x1, r1);
    auto text = [&](const QImage& picture)
    {
        int lit = 0;
        for (int j = int(r0); j < int(r1); ++j)
            for (int i = int(x0); i < int(x1); ++i)
                lit += Near(picture.pixel(i, j), 204, 204, 204, 30) ? 1 : 0;
        return lit;
    };
    EXPECT_GT(text(waiting), 100);

    display.Profile().SetBeamSpacing(10.0);
    display.OnPing(flat.data(), 5);
    const QImage drawn = display.grabFramebuffer();
    EXPECT_GT(CountPixels(drawn, coloured), 9) << "the soundings, once the spacing is known";
    EXPECT_EQ(text(drawn), 0) << "and the wait is over";
}

TEST_F(BathyPixels, TheRedValuesStayRightOfTheTicksAndApartFromEachOther)
{
    double tickEnd, row, tickStart;
    BathyPixel(0.02, 0.5, W, H, tickEnd, row);
    BathyPixel(-0.02, 0.5, W, H, tickStart, row);
    // The rows of red right of the ticks' ends, and the count of red left of the ticks.
    auto red = [&](std::vector<int>& rows)
    {
        const QImage picture = display.grabFramebuffer();
        int left = 0;
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < int(tickEnd) + 40; ++i)
                if (Near(picture.pixel(i, j), 255, 0, 0, 60))
                {
                    left += i < int(tickStart) - 1 ? 1 : 0;
                    if (i > int(tickEnd) + 1)
                        rows.push_back(j);
                }
        return left;
    };
    // Beam 0, drawn left of the swath it is left out of, at a depth coloured far from red.
    Ping({22.5, 20, 25, 21, 24});
    std::vector<int> rows;
    EXPECT_EQ(red(rows), 0) << "nothing red over the tick labels";
    EXPECT_GT(rows.size(), 20u) << "the two values";

    // A flat ping: both markers on one height, their values one above the other.
    Ping({25, 25, 25, 25, 25});
    rows.clear();
    red(rows);
    ASSERT_GT(rows.size(), 20u);
    // Two lines of text with a clear row between them, not one over the other.
    const auto [lo, hi] = std::minmax_element(rows.begin(), rows.end());
    bool gap = false;
    for (int j = *lo; j < *hi && !gap; ++j)
        gap = std::find(rows.begin(), rows.end(), j) == rows.end();
    EXPECT_TRUE(gap) << *lo << " to " << *hi;
}

class WedgePixels : public ::testing::Test
{
protected:
    static constexpr int W = 500, H = 500;
    static constexpr unsigned Beams = 64, Samples = 100;
    CWedgeDisplay display;
    std::vector<float> angles;

    void SetUp() override
    {
        display.resize(W, H);
        CWedgeModel& m = display.Model();
        m.SetBeamOrderReversed(true);
        m.SetGridOn(true);
        m.SetBottomPointsOn(true);
        display.SetPalette(0, 0, 0);
        display.SetDisplayRange(50.0);
        // 120 degrees pointing down, as the road turns the sonar's -60..60 degrees.
        for (unsigned i = 0; i < Beams; ++i)
            angles.push_back(float(4.71238898038469 - (-60.0 + 120.0 * i / (Beams - 1)) * Rad));
        display.SetBeamAngles(Beams, angles.front(), angles.back(), angles.data(), 0);
        ASSERT_TRUE(ShowAndSettle(display, display));
        ASSERT_TRUE(display.IsReady());
        ASSERT_TRUE(display.TextureReady());
    }
    // The image pixel of a point at radius r along beam angle a.
    void Pixel(double r, double a, int& px, int& row) const
    {
        const CWedgeModel::Box b = display.Model().Projection(W, H);
        const double x = r * std::cos(a), y = r * std::sin(a);
        px = int((x - b.left) / (b.right - b.left) * W);
        row = H - 1 - int((y - b.bottom) / (b.top - b.bottom) * H);
    }
};

TEST_F(WedgePixels, ABrightBeamShowsOnItsOwnSpoke)
{
    // Column 20 bright from end to end; the columns pair with the angles in reverse, so it lies on beam
    // 63 - 20 = 43 of the angles.
    std::vector<uint8_t> image(Beams * Samples, 0);
    for (unsigned s = 0; s < Samples; ++s)
        image[s * Beams + 20] = 255;
    display.OnImageData(image.data(), Beams, Samples);
    const QImage picture = display.grabFramebuffer();
    const auto& dark = display.Model().PaletteColour(0);
    for (double r : {0.3, 0.5, 0.7, 0.9})
    {
        int px, row;
        Pixel(r, angles[43], px, row);
        const QRgb on = picture.pixel(px, row);
        EXPECT_GT(qRed(on), 180) << "radius " << r;
        EXPECT_GT(qGreen(on), 180) << "radius " << r;
        EXPECT_LT(qBlue(on), 80) << "radius " << r;
        // The mirrored spoke (beam 20, column 43) and the spokes either side are dark.
        for (unsigned beam : {20u, 40u, 46u})
        {
            Pixel(r, angles[beam], px, row);
            EXPECT_TRUE(Near(picture.pixel(px, row), dark[0], dark[1], dark[2], 12))
                << "radius " << r << " beam " << beam;
        }
    }
    // Outside the fan the background stays black.
    int px, row;
    Pixel(0.5, 90 * Rad, px, row);
    EXPECT_TRUE(Black(picture.pixel(px, row)));
}

TEST_F(WedgePixels, ABrightSampleRowIsAnArcAtItsRange)
{
    std::vector<uint8_t> image(Beams * Samples, 0);
    for (unsigned b = 0; b < Beams; ++b)
        image[50 * Beams + b] = 255;
    display.OnImageData(image.data(), Beams, Samples);
    const QImage picture = display.grabFramebuffer();
    int px, row;
    // The arc carries texture row t1 - 0.001, so row 50's centre lies a little further out than 50.5 %.
    const double t1 = Samples / 1024.0 - 0.001, r = (50 + 0.5) / 1024.0 / t1;
    for (unsigned beam : {5u, 31u, 58u})
    {
        Pixel(r, angles[beam], px, row);
        EXPECT_GT(qRed(picture.pixel(px, row)), 150) << "beam " << beam;
        Pixel(0.3, angles[beam], px, row);
        EXPECT_LT(qRed(picture.pixel(px, row)), 20) << "beam " << beam;
    }
}

TEST_F(WedgePixels, BottomDetectionsAreGreenPointsAtTheirRange)
{
    const std::vector<uint8_t> image(Beams * Samples, 0);
    // Every other beam without a detection, as the record gives it: a time of 0, which is no echo from
    // the transducer's face, so nothing is drawn at the apex.
    std::vector<float> times(Beams, 0.0f);
    // Beam 10 of the ping: 25 m at 1500 m/s, half the display range. It pairs with angle 63 - 10.
    times[10] = float(2 * 25.0 / 1500.0);
    display.SetBeamTimes(times.data(), Beams, 1500.0);
    display.OnImageData(image.data(), Beams, Samples);
    const QImage picture = display.grabFramebuffer();
    int px, row;
    Pixel(0.5, angles[53], px, row);
    double cx, cy;
    ASSERT_TRUE(Centroid(
        picture, px, row, 3, [](QRgb p) { return Near(p, 0, 255, 0, 60); }, cx, cy));
    EXPECT_NEAR(cx, px, 1.5);
    EXPECT_NEAR(cy, row, 1.5);
    EXPECT_LT(CountPixels(picture, [](QRgb p) { return Near(p, 0, 255, 0, 60); }), 10) << "one point only";
    Pixel(0.0, 0.0, px, row);
    EXPECT_FALSE(Centroid(
        picture, px, row, 2, [](QRgb p) { return Near(p, 0, 255, 0, 60); }, cx, cy))
        << "no point at the apex";
}

TEST_F(WedgePixels, NothingButBlackUntilTheImageMatchesTheAngles)
{
    const std::vector<uint8_t> image(32 * Samples, 255);
    display.OnImageData(image.data(), 32, Samples);
    auto lit = [](QRgb p) { return !Black(p); };
    EXPECT_EQ(CountPixels(display.grabFramebuffer(), lit), 0) << "32 image beams, 64 angles";
    // Angles of 32 beams make it match: the fan appears with its red grid.
    std::vector<float> a;
    for (unsigned i = 0; i < 32; ++i)
        a.push_back(float(4.71238898038469 - (-60.0 + 120.0 * i / 31) * Rad));
    display.SetBeamAngles(32, a.front(), a.back(), a.data(), 0);
    const QImage picture = display.grabFramebuffer();
    EXPECT_GT(CountPixels(picture, lit), 20000);
    EXPECT_GT(CountPixels(picture, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; }), 200) << "grid";
}
} // namespace
