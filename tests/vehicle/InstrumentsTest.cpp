#include "platform/ColourRef.h"
#include "vehicle/DepthProfile.h"
#include "vehicle/DepthWindow.h"
#include "vehicle/HeadingTape.h"
#include "vehicle/HeadingTapeMath.h"

#include <QFontMetrics>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

namespace
{
QRgb Rgb(std::uint32_t c)
{
    return colour::ToQColor(c).rgb();
}

bool IsBlue(QRgb p)
{
    return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
}
bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
}
bool IsDark(QRgb p)
{
    return qGray(p) < 80;
}

// Length of the dark run from the top edge down at column x.
int TopTick(const QImage& img, int x)
{
    int y = 0;
    while (y < img.height() && IsDark(img.pixel(x, y)))
        ++y;
    return y;
}
} // namespace

TEST(HeadingTapeMath, LayoutOfTheTape)
{
    const struct
    {
        int width, heading;
        int w, p, first, marker; // marker relative to the control's left
    } cases[] = {
        {300, 10, 360, 8, 348, 146},  // the tape of the heading display: 10 - 22 = -12 is 348
        {300, 350, 360, 8, 328, 146}, //
        {300, -10, 360, 8, 328, 146}, // -10 draws as 350
        {300, 22, 360, 8, 0, 146},    //
        {100, 0, 160, 3, 334, 48},    // 160 x 0.0222 = 3.55: 3 pixels a degree, 26 degrees to the marker
        {0, 0, 60, 2, 345, 0},        // never fewer than 2 pixels a degree
        {1000, 90, 1060, 23, 67, 499}};
    for (const auto& c : cases)
    {
        const tape::Layout l = tape::Compute(0, c.width, c.heading);
        EXPECT_EQ(l.w, c.w) << c.width;
        EXPECT_EQ(l.p, c.p) << c.width;
        EXPECT_EQ(l.firstDegree, c.first) << c.width << " " << c.heading;
        EXPECT_EQ(l.markerX, c.marker) << c.width;
        // The marker sits on the tick of the heading itself.
        EXPECT_EQ(tape::WrapDegree(l.firstDegree + (l.markerX + 30) / l.p), tape::WrapDegree(c.heading))
            << c.width << " " << c.heading;
    }
    EXPECT_EQ(tape::Compute(20, 300, 10).markerX, 166) << "from the control's left";
}

TEST(HeadingTapeMath, DegreesWrapAndTicksGrowOnTensAndFives)
{
    const std::pair<long long, int> wraps[] = {
        {-12, 348}, {360, 0},  {719, 359},         {-721, 359},
        {0, 0},     {-360, 0}, {4000000003LL, 43}, {-4000000003LL, 317}};
    for (auto [in, out] : wraps)
        EXPECT_EQ(tape::WrapDegree(in), out) << in;
    // A tape 60 high with 18-pixel labels: 14 on tens, 12 on fives, 7 otherwise.
    EXPECT_EQ(tape::TickLength(350, 60, 18), 14);
    EXPECT_EQ(tape::TickLength(0, 60, 18), 14);
    EXPECT_EQ(tape::TickLength(45, 60, 18), 12);
    EXPECT_EQ(tape::TickLength(7, 60, 18), 7);
    for (int d : {0, 45, 90, 135, 180, 225, 270, 315})
        EXPECT_TRUE(tape::IsRedLabel(d)) << d;
    for (int d : {15, 30, 60, 75, 330})
        EXPECT_FALSE(tape::IsRedLabel(d)) << d;
}

TEST(HeadingTape, TheMarkerSitsOnTheTickOfTheHeading)
{
    CHeadingTape tape;
    tape.SetTickStyle(2);
    tape.SetHeading(10);
    const QImage img = tape.Render(QSize(300, 55));
    const int h = img.height();
    const int t = QFontMetrics(
                      []
                      {
                          QFont f(QStringLiteral("Liberation Sans"));
                          f.setPixelSize(16);
                          return f;
                      }())
                      .height();
    // Ticks every 8 pixels from x = 2; the marker at 146 is the tick of 10, so 0 is at 66 and 5 at 106.
    int blue = 0;
    for (int y = 0; y < h; ++y)
        blue += IsBlue(img.pixel(146, y)) || IsBlue(img.pixel(145, y));
    EXPECT_GE(blue, h - 2) << "the marker runs from top to bottom";
    EXPECT_FALSE(IsBlue(img.pixel(138, h / 2)));
    EXPECT_EQ(TopTick(img, 66), h / 3 - t / 3) << "0: a ten";
    EXPECT_EQ(TopTick(img, 106), h / 5) << "5: a five";
    EXPECT_EQ(TopTick(img, 138), h / 8) << "9";
    EXPECT_EQ(TopTick(img, 142), 0) << "no tick between degrees";
    // The label "0" in red, centred on its tick; "30" (x = 306) is beyond the tape.
    int red = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 58; x <= 74; ++x)
            red += IsRed(img.pixel(x, y));
    EXPECT_GT(red, 5);
}

TEST(HeadingTape, WholeTurnsDrawTheSameTape)
{
    CHeadingTape tape;
    tape.SetTickStyle(2);
    auto render = [&tape](int heading)
    {
        tape.SetHeading(heading);
        return tape.Render(QSize(300, 55));
    };
    const QImage at350 = render(350);
    EXPECT_EQ(render(-10), at350);
    EXPECT_EQ(render(710), at350);
    EXPECT_EQ(render(-370), at350);
    EXPECT_NE(render(351), at350);
    EXPECT_EQ(tape.SetHeading(-29), 351) << "the previous heading comes back";
    EXPECT_EQ(tape.SetHeading(0), -29);
}

TEST(HeadingTape, NoLabelIsCutAtEitherEdge)
{
    CHeadingTape tape;
    tape.SetTickStyle(2);
    // At every heading the labels pass the edges: none may show there in part, and some always show.
    for (int width : {300, 397})
        for (int heading = 0; heading < 360; ++heading)
        {
            tape.SetHeading(heading);
            const QImage img = tape.Render(QSize(width, 55));
            // The labels' band across the middle, which no tick reaches.
            auto inked = [&](int x)
            {
                for (int y = 20; y < 36; ++y)
                    if (qGray(img.pixel(x, y)) < 160 || IsRed(img.pixel(x, y)))
                        return true;
                return false;
            };
            // A cut label has ink on the last column inside the frame; a whole one keeps its bearing.
            EXPECT_FALSE(inked(1)) << "left edge, heading " << heading << ", width " << width;
            EXPECT_FALSE(inked(width - 2)) << "right edge, heading " << heading << ", width " << width;
            int labelled = 0;
            for (int x = 3; x < width - 3; ++x)
                labelled += inked(x) ? 1 : 0;
            ASSERT_GT(labelled, 20) << "heading " << heading;
        }
}

TEST(DepthWindow, TheWindowFollowsTheVehicle)
{
    const struct
    {
        std::vector<double> samples;
        int top, bottom;
    } cases[] = {{{10, 20, 30}, 0, 200},
                 {{10, 20, 30, 250}, 250, 450},     // below the window: the vehicle at the top edge
                 {{10, 20, 30, 250, 230}, 30, 230}, // above it: the vehicle at the bottom edge
                 {{10, 20, 30, 250, 100}, 0, 200},  // 100 - 200 is above the surface
                 {{250, 450}, 250, 450},            // the bottom edge itself is inside
                 {{250, 450.5}, 450, 650},          //
                 {{-1000}, 0, 200},                 // above the surface
                 {{1e9}, 1000000000, 1000000200},   //
                 {{1e12}, 1000000000, 1000000200},  // beyond any sane depth: taken as 1e9
                 {{250, std::nan(""), 10}, 0, 200}, // NaN leaves the window; the next sample moves it
                 {{250, std::nan("")}, 250, 450},   //
                 {{std::numeric_limits<double>::infinity()}, 1000000000, 1000000200},
                 {{250, -std::numeric_limits<double>::infinity()}, 0, 200}};
    for (const auto& c : cases)
    {
        CDepthWindow w;
        w.Init(300, 200);
        for (double d : c.samples)
            w.AddSample(d, 12.0);
        EXPECT_EQ(w.TopDepth(), c.top) << c.samples.back();
        EXPECT_EQ(w.BottomDepth(), c.bottom) << c.samples.back();
    }
}

TEST(DepthWindow, KeepsTheNewest1000DepthsNewestFirst)
{
    CDepthWindow w;
    w.Init(300, 200);
    for (int i = 0; i < 1001; ++i)
        w.AddSample(i, 5.0);
    ASSERT_EQ(w.History().size(), 1000u);
    EXPECT_EQ(w.History().front(), 1000.0f);
    EXPECT_EQ(w.History().back(), 1.0f) << "the first depth is gone";
    EXPECT_EQ(w.VehicleX(), 180);

    int row = -1;
    w.Resize(300, 200);
    EXPECT_TRUE(w.TrailRow(float(w.TopDepth()) - 5.0f, row));
    EXPECT_EQ(row, 0) << "above the window";
    EXPECT_TRUE(w.TrailRow(float(w.BottomDepth()) + 5.0f, row));
    EXPECT_EQ(row, 201) << "below the window";
    EXPECT_TRUE(w.TrailRow(float(w.TopDepth()) + 17.6f, row));
    EXPECT_EQ(row, 17);
    EXPECT_FALSE(w.TrailRow(std::nanf(""), row));
}

TEST(DepthProfile, DrawsTheVehicleItsTrailAndTheScale)
{
    CDepthProfile profile;
    ASSERT_TRUE(profile.Init(nullptr, 0, 0, 400, 300));
    // A steady climb: 0.5 m a sample from 120 m up to 70.5 m.
    for (int i = 0; i < 100; ++i)
        profile.AddSample(120.0 - 0.5 * i, 11.5);
    const QImage& img = profile.Render();
    ASSERT_EQ(img.size(), QSize(400, 300));
    const int x0 = profile.Depths().VehicleX();
    const int r = int(profile.Depths().LastDepth()) - profile.Depths().TopDepth();
    EXPECT_EQ(x0, 280);
    // The hull, in the vehicle colour, just behind the nose.
    EXPECT_EQ(img.pixel(x0 + 20, r), Rgb(profile.VehicleColour()));
    // The trail: sample i (0 the newest) at x0 - 2i, on its own depth row.
    for (int i : {5, 20, 60, 99})
    {
        const int y = int(std::floor(120.0 - 0.5 * (99 - i))) - profile.Depths().TopDepth();
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            found = found || img.pixel(x0 - 2 * i, y + dy) == Rgb(profile.HistoryColour());
        EXPECT_TRUE(found) << "sample " << i;
    }
    // Left of the oldest sample the ground shows.
    EXPECT_EQ(img.pixel(x0 - 2 * 100 - 6, r + 49), Rgb(profile.BackgroundColour()));
    // The axis down the left edge, a tick and a dotted cross line every 25 m.
    EXPECT_EQ(img.pixel(1, 10), Rgb(profile.AxisColour()));
    EXPECT_EQ(img.pixel(5, 100), Rgb(profile.AxisColour()));
    int crossPixels = 0;
    for (int x = 15; x < 400; ++x)
        crossPixels += img.pixel(x, 75) == Rgb(profile.CrossLineColour());
    EXPECT_GT(crossPixels, 50) << "the 75 m line";
    EXPECT_LT(crossPixels, 330) << "dotted";
}

TEST(DepthProfile, DepthsFrom3000MetresShowTheLimitColourAndNoAxis)
{
    CDepthProfile profile;
    ASSERT_TRUE(profile.Init(nullptr, 0, 0, 300, 200));
    profile.AddSample(2950.0, 40.0); // window 2950..3150, the limit at row 50
    const QImage& img = profile.Render();
    EXPECT_EQ(profile.Depths().LimitRow(), 50);
    EXPECT_EQ(img.pixel(150, 120), Rgb(CDepthProfile::LimitColour));
    EXPECT_EQ(img.pixel(1, 51), Rgb(CDepthProfile::LimitColour));
    EXPECT_EQ(img.pixel(299, 199), Rgb(CDepthProfile::LimitColour));
    EXPECT_NE(img.pixel(1, 10), Rgb(profile.AxisColour())) << "no axis line";
    EXPECT_NE(img.pixel(150, 30), Rgb(CDepthProfile::LimitColour));

    profile.AddSample(3100.0, 40.0); // still inside: the whole strip at the limit
    profile.AddSample(2000.0, 40.0); // window 1800..2000
    EXPECT_EQ(profile.Depths().LimitRow(), 200);
    EXPECT_EQ(profile.Render().pixel(1, 10), Rgb(profile.AxisColour()));
}

TEST(DepthProfile, BadDepthsDrawWhatCanBeShownAndTheNextSampleCounts)
{
    CDepthProfile profile;
    ASSERT_TRUE(profile.Init(nullptr, 0, 0, 300, 200));
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    for (double d : {nan, inf, -inf, -1000.0, 1e9, 1e300, -1e300, 55.0, nan})
    {
        profile.AddSample(d, d);
        const QImage& img = profile.Render();
        ASSERT_EQ(img.size(), QSize(300, 200)) << d;
    }
    profile.AddSample(42.0, 12.0);
    EXPECT_EQ(profile.Depths().TopDepth(), 0);
    EXPECT_EQ(profile.Depths().LastDepth(), 42.0f);
    EXPECT_EQ(profile.Render().pixel(profile.Depths().VehicleX() + 20, 42), Rgb(profile.VehicleColour()));
}

TEST(DepthProfile, VehicleColourZeroKeepsTheColourItHas)
{
    CDepthProfile profile;
    profile.SetVehicleColour(0x0000FF);
    profile.SetVehicleColour(0);
    EXPECT_EQ(profile.VehicleColour(), 0x0000FFu);
}
