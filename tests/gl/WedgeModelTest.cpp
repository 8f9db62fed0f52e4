/*
 * Checks the numbers a sonar wedge is drawn from: arc points, texture coordinates, projection box,
 * palette texels, bottom points and grid. Tests and table cases start from a new model, because
 * the wedge's top and bottom carry over from one set of angles to the next. Where geometry matters
 * the angles go in first; vertex counts, bottom points, the grid and whether an image may be drawn
 * then follow from them. Expected values are worked out in degrees beside the checks, from three
 * arc steps per beam interval and a texture 512 texels wide and 1024 high.
 */
#include "gl/WedgeModel.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double Pi = 3.141592653589793;
constexpr double Deg = Pi / 180.0;

// n beams evenly from first down to last degrees, as the beam geometry road delivers them.
std::vector<float> Fan(unsigned n, double firstDeg, double lastDeg)
{
    std::vector<float> a(n);
    // n must be at least 2: with one beam n - 1 is zero and the only angle becomes 0/0, a NaN.
    // Fan(4, 300, 240) steps by -20 and gives 300, 280, 260, 240.
    for (unsigned i = 0; i < n; ++i)
        a[i] = float((firstDeg + (lastDeg - firstDeg) * i / (n - 1)) * Deg);
    return a;
}

std::unique_ptr<CWedgeModel> Model()
{
    // The expectations below depend on these switches. With the beam order reversed, beam 0 takes
    // the last image column and bottom point slot 0 takes the last beam's time.
    auto m = std::make_unique<CWedgeModel>();
    m->SetBeamOrderReversed(true);
    m->SetGridOn(true);
    m->SetBottomPointsOn(true);
    return m;
}

// Passes the vector's own ends as first and last angle, so it must not be empty. A count of 0
// names no number of beams in use, and the angles given then decide it.
bool Angles(CWedgeModel& m, const std::vector<float>& a, unsigned count = 0)
{
    return m.SetBeamAngles(unsigned(a.size()), a.front(), a.back(), a.data(), count);
}

// Each interval between neighbouring beams is cut in three: 330 to 270 gives 330, 310, 290, and
// the next interval supplies 270. The closing beam adds one point, so n beams make 3(n - 1) + 1 =
// 3n - 2 points. In the wrapping case 12 to 357 has to be taken as a step of -15 degrees, not
// +345, which puts the points at 12, 7, 2, -3.
TEST(WedgeModel, ArcPointsThreePerIntervalAndTheLastBeam)
{
    struct Case
    {
        const char* what;
        std::vector<double> degrees;
        std::vector<double> arc; // expected arc angles, degrees
        double aperture;
    } cases[] = {
        {"a fan pointing down", {330, 270, 210}, {330, 310, 290, 270, 250, 230, 210}, 120},
        {"uneven steps", {300, 285, 240}, {300, 295, 290, 285, 270, 255, 240}, 60},
        {"wrapping through 2 pi", {12, 357, 342}, {12, 7, 2, -3, -8, -13, -18}, 30},
        {"two beams", {280, 260}, {280, 273.3333333, 266.6666667, 260}, 20},
    };
    for (const Case& c : cases)
    {
        auto m = Model();
        std::vector<float> a;
        for (double d : c.degrees)
            a.push_back(float(d * Deg));
        ASSERT_TRUE(Angles(*m, a)) << c.what;
        // Stops the test on a mismatch, since the loop below indexes c.arc by the model's own
        // vertex count.
        ASSERT_EQ(m->VertexCount(), c.arc.size()) << c.what;
        EXPECT_EQ(m->VertexCount(), 3 * a.size() - 2);
        for (unsigned v = 0; v < m->VertexCount(); ++v)
        {
            // Comparing cosine and sine instead of angles lets -3 and 357 degrees count as the
            // same point.
            EXPECT_NEAR(m->ArcX(v), std::cos(c.arc[v] * Deg), 1e-6) << c.what << " point " << v;
            EXPECT_NEAR(m->ArcY(v), std::sin(c.arc[v] * Deg), 1e-6) << c.what << " point " << v;
        }
        EXPECT_NEAR(m->Aperture(), c.aperture * Deg, 1e-6) << c.what;
    }
}

TEST(WedgeModel, TwoHundredFiftySixBeamsGive766ArcPointsAndTheFirstSpokeShowsColumn255)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(256, 330, 210)));
    EXPECT_EQ(m->VertexCount(), 766u);
    EXPECT_EQ(m->BeamCount(), 256u);
    // Each arc point at its column's centre: the first beam shows the last column, the last the first.
    EXPECT_NEAR(m->TextureS(0) * 512, 255.5, 1e-9);
    EXPECT_NEAR(m->TextureS(765) * 512, 0.5, 1e-9);
    // Beam b sits on vertex 3b. Reversal sends beam 100 to column 255 - 100 = 155, and the added
    // half is that column's centre.
    EXPECT_NEAR(m->TextureS(3 * 100) * 512, 255 - 100 + 0.5, 1e-9) << "beam 100 on column 155";
    // The fan reaches straight down and stays below the horizontal.
    EXPECT_NEAR(m->WedgeBottom(), -1.0, 1e-6);
    // Both ends of this fan have a sine of -0.5, so the top stays at 0 and does not drop to the
    // highest arc point. Nothing is computed into it, hence the exact comparison.
    EXPECT_EQ(m->WedgeTop(), 0.0);
}

TEST(WedgeModel, BeamsInUseStartAtTheFirstNonZeroAngle)
{
    // Slots 0 and 1 hold zero and are skipped, so the three beams in use are slots 2 to 4.
    auto m = Model();
    std::vector<float> a(10, 0.0f);
    a[2] = float(300 * Deg);
    a[3] = float(270 * Deg);
    a[4] = float(240 * Deg);
    ASSERT_TRUE(m->SetBeamAngles(10, a[2], a[4], a.data(), 3));
    EXPECT_EQ(m->FirstValidBeam(), 2u);
    EXPECT_EQ(m->BeamCount(), 3u);
    EXPECT_EQ(m->VertexCount(), 7u);
    // Vertex 3 is the second beam in use, the one at 270 degrees.
    EXPECT_NEAR(m->ArcY(3), -1.0, 1e-6);
    // A count that runs past the angles is held to those there are.
    ASSERT_TRUE(m->SetBeamAngles(10, a[2], a[4], a.data(), 50));
    // Ten angles less the two skipped leave 8 beams and 3 * 8 - 2 = 22 points. The zeros after
    // slot 4 do count; only leading ones are passed over.
    EXPECT_EQ(m->BeamCount(), 8u);
    EXPECT_EQ(m->VertexCount(), 22u);
}

TEST(WedgeModel, BadAngleInputsKeepTheGeometry)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(64, 330, 210)));
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    // withInf is copied before the NaN goes in, so each vector carries exactly one bad value.
    std::vector<float> withNan = Fan(64, 330, 210), withInf = withNan;
    withNan[10] = float(nan);
    withInf[63] = float(-inf);
    EXPECT_FALSE(Angles(*m, withNan));
    EXPECT_FALSE(Angles(*m, withInf));
    EXPECT_FALSE(m->SetBeamAngles(64, nan, 1.0, Fan(64, 330, 210).data(), 0));
    EXPECT_FALSE(m->SetBeamAngles(0, 1.0, 1.0, withNan.data(), 0));
    EXPECT_FALSE(m->SetBeamAngles(5, 1.0, 1.0, nullptr, 0));
    // A refused call must leave the earlier 64 beams whole, with 3 * 64 - 2 = 190 points; the
    // refusals come from a NaN, an infinity, a bad end angle, a zero count and a null pointer.
    EXPECT_EQ(m->BeamCount(), 64u);
    EXPECT_EQ(m->VertexCount(), 190u);
    EXPECT_NEAR(m->WedgeBottom(), -1.0, 1e-3);
}

TEST(WedgeModel, BeamCountsAtAndPastTheLimit)
{
    struct Case
    {
        unsigned n;
        unsigned beams;
    } cases[] = {{1, 1}, {1024, 1024}, {1025, 1024}, {0xFFFFFFFFu, 1024}};
    // The array holds 1025 angles while the last case claims 0xFFFFFFFF, so the model has to cut
    // the count to 1024 before it reads them.
    const std::vector<float> a = Fan(1025, 330, 210);
    for (const Case& c : cases)
    {
        auto m = Model();
        // The last angle passed is that of the last beam kept: index 1023 for the counts 1024 and
        // above, index 0 for a single beam.
        ASSERT_TRUE(m->SetBeamAngles(c.n, a[0], a[std::min<unsigned>(c.n, 1024) - 1], a.data(), 0)) << c.n;
        EXPECT_EQ(m->BeamCount(), c.beams) << c.n;
        EXPECT_EQ(m->VertexCount(), 3 * c.beams - 2) << c.n;
    }
    // One beam: no fan to draw and no grid.
    auto m = Model();
    ASSERT_TRUE(m->SetBeamAngles(1, a[0], a[0], a.data(), 0));
    EXPECT_FALSE(m->GridDrawn());
    const std::vector<uint8_t> image(1, 200);
    EXPECT_TRUE(m->TakeImage(image.data(), 1, 1));
    EXPECT_FALSE(m->CanDrawImage()) << "a single spoke has no width";
}

TEST(WedgeModel, WedgeTopAndBottomAreNeverReset)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(16, 330, 210)));
    const double bottom = m->WedgeBottom();
    EXPECT_NEAR(bottom, -1.0, 1e-3);
    // This fan lies wholly above the horizontal. The bottom keeps the first fan's value, while the
    // top rises from 0 to sin 60, about 0.866: the extremes only widen.
    ASSERT_TRUE(Angles(*m, Fan(16, 60, 30)));
    EXPECT_EQ(m->WedgeBottom(), bottom);
    EXPECT_NEAR(m->WedgeTop(), std::sin(60 * Deg), 1e-6);
}

TEST(WedgeModel, ProjectionFitsTheFanIntoTheWindow)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(64, 330, 210))); // 120 degrees, down to about -1, top 0
    // The half width is the sine of half the 120 degree aperture plus a margin of 0.15, about
    // 1.016.
    const double hw = std::sin(60 * Deg) + 0.15, bottom = m->WedgeBottom(), h = -bottom;
    // With 64 beams the arc points are 120/189 degrees apart and none falls on 270. The nearest is
    // about 0.32 degrees off, at a sine near -0.999985, so the tolerance is 1e-4 here.
    EXPECT_NEAR(bottom, -1.0, 1e-4);
    // A wide window: the height fits, the sides take the rest.
    CWedgeModel::Box wide = m->Projection(800, 200);
    // The window is 4 to 1 and h is about 1, so the half width becomes 2, more than the 1.016 the
    // fan needs.
    EXPECT_NEAR(wide.left, -4.0 * h / 2, 1e-9);
    EXPECT_NEAR(wide.right, 4.0 * h / 2, 1e-9);
    EXPECT_EQ(wide.bottom, bottom);
    EXPECT_NEAR(wide.top, 0.0, 1e-6);
    // A square window: the width fits.
    CWedgeModel::Box square = m->Projection(400, 400);
    // Height alone would give a half width of only 0.5, so the width rules and the box grows
    // vertically. Here d is about 1/2.032 - 1 = -0.508, which moves the bottom to about -1.508 and
    // the top to 0.508.
    const double d = h / (2 * hw) - 1.0;
    EXPECT_NEAR(square.left, -hw, 1e-6);
    EXPECT_NEAR(square.right, hw, 1e-6);
    EXPECT_NEAR(square.bottom, bottom + d, 1e-6);
    EXPECT_NEAR(square.top, 0.0 - d, 1e-6);
    // A fan of more than pi has a fixed half width.
    auto w = Model();
    ASSERT_TRUE(Angles(*w, Fan(64, 350, 170)));
    // The literal is 1 plus 0.2f widened to double. A plain 1.2 would be off by 3e-9, far beyond
    // the tolerance.
    EXPECT_NEAR(w->Projection(100, 1000).right, 1.2000000029802322, 1e-12);
    // Before any geometry the box is still finite.
    CWedgeModel empty;
    const CWedgeModel::Box e = empty.Projection(0, 0);
    // One sum covers the four edges, because an infinite or NaN edge leaves the sum non-finite
    // too.
    EXPECT_TRUE(std::isfinite(e.left + e.right + e.bottom + e.top));
}

TEST(WedgeModel, ImageRowsBecomePaletteTexelsFromTheTopLeft)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(4, 300, 240)));
    const std::vector<uint8_t> image = {0, 1, 2, 3, 255, 254, 253, 252}; // 4 beams, 2 samples
    ASSERT_TRUE(m->TakeImage(image.data(), 4, 2));
    EXPECT_TRUE(m->CanDrawImage());
    EXPECT_EQ(m->UploadWidth(), 4u);
    EXPECT_EQ(m->UploadRows(), 2u);
    // The used part of the texture's height: 2 rows out of 1024.
    EXPECT_DOUBLE_EQ(m->TextureT(), 2.0 / 1024);
    for (unsigned r = 0; r < 2; ++r)
        for (unsigned c = 0; c < 4; ++c)
        {
            // Texture rows are 512 texels of 4 bytes however narrow the image is. Row 1, column 2
            // is image[6] = 253, and its texel starts at byte (512 + 2) * 4 = 2056.
            const uint8_t* texel = m->Texels() + (r * 512 + c) * 4;
            const auto& want = m->PaletteColour(image[r * 4 + c]);
            EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), std::vector<uint8_t>(want.begin(), want.end()))
                << r << "," << c;
        }
    // Past the image the buffer keeps what it had (filled with 255 at the start).
    EXPECT_EQ(m->Texels()[(0 * 512 + 4) * 4], 255);
    EXPECT_EQ(m->Texels()[(2 * 512 + 0) * 4], 255);
}

TEST(WedgeModel, ImageSizesAndTheTextureLimits)
{
    // The upload width is the beam count rounded up to a multiple of four: 255 gives 256 and 1
    // gives 4. The limits of 512 columns and 1024 samples are inclusive. The column limit applies
    // to the beams in use, so a 600 column row passes when 256 are in use, while 513 columns
    // without a count are refused.
    struct Case
    {
        unsigned beams, samples, countInUse;
        bool taken;
        unsigned imageBeams, uploadWidth;
    } cases[] = {
        {255, 10, 0, true, 255, 256},
        {256, 10, 0, true, 256, 256},
        {1, 1, 0, true, 1, 4},
        {512, 1024, 0, true, 512, 512},
        {513, 10, 0, false, 0, 0},
        {10, 1025, 0, false, 0, 0},
        {0, 10, 0, false, 0, 0},
        {10, 0, 0, false, 0, 0},
        // The beams in use: the first columns of each row, never more than a row has.
        {256, 10, 200, true, 200, 200},
        {256, 10, 300, true, 256, 256},
        {600, 10, 256, true, 256, 256},
    };
    for (const Case& c : cases)
    {
        auto m = Model();
        // Fan needs two beams, so the cases with 0 or 1 beam still get a valid pair of angles.
        const std::vector<float> a = Fan(std::max(2u, c.countInUse ? c.countInUse : c.beams), 330, 210);
        ASSERT_TRUE(m->SetBeamAngles(unsigned(a.size()), a.front(), a.back(), a.data(), c.countInUse));
        // The extra byte keeps the vector from being empty in the zero-sized cases, so their
        // refusal comes from the size and not from a null pointer.
        const std::vector<uint8_t> image(size_t(c.beams) * c.samples + 1, 77);
        EXPECT_EQ(m->TakeImage(image.data(), c.beams, c.samples), c.taken) << c.beams << "x" << c.samples;
        EXPECT_EQ(m->ImageReceived(), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(m->ImageBeams(), c.imageBeams) << c.beams << "x" << c.samples;
            EXPECT_EQ(m->UploadWidth(), c.uploadWidth) << c.beams << "x" << c.samples;
        }
    }
}

TEST(WedgeModel, AnImageOfOtherBeamsWaitsForMatchingAngles)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(64, 330, 210)));
    const std::vector<uint8_t> image(32 * 8, 9);
    // An image is accepted even when its beam count differs from the geometry. Only drawing needs
    // the counts to agree, so the 32 new angles below release the stored image without a second
    // TakeImage.
    ASSERT_TRUE(m->TakeImage(image.data(), 32, 8));
    EXPECT_FALSE(m->CanDrawImage());
    ASSERT_TRUE(Angles(*m, Fan(32, 330, 210)));
    EXPECT_TRUE(m->CanDrawImage());
}

TEST(WedgeModel, PaletteRamps)
{
    // At slots 48, 128 and 208 red is the slot less 32, green equals the slot and blue stays at
    // 80: slot 128 gives 96, 128, 80. The other slots check the ramps on either side.
    CWedgeModel m;
    struct Case
    {
        int slot;
        std::array<uint8_t, 4> rgba;
    } cases[] = {{0, {4, 4, 32, 255}},       {16, {4, 18, 48, 255}},    {32, {4, 32, 64, 255}},
                 {48, {16, 48, 80, 255}},    {128, {96, 128, 80, 255}}, {208, {176, 208, 80, 255}},
                 {240, {240, 240, 48, 255}}, {255, {255, 255, 48, 255}}};
    for (const Case& c : cases)
        EXPECT_EQ(m.PaletteColour(c.slot), c.rgba) << c.slot;
}

TEST(WedgeModel, BottomPointsInsideTheArcPairedInReverse)
{
    auto m = Model();
    const std::vector<float> a = Fan(4, 300, 240);
    ASSERT_TRUE(Angles(*m, a));
    m->SetDisplayRange(50.0);
    // Beam order: times of beams 0..3; slot i takes beam 3 - i. At 1600 m/s, 0.0625 s is 50 m.
    const float times[] = {0.03f, float(0.99 * 0.0625), 0.0625f, 0.02f};
    m->SetBeamTimes(times, 4, 1600.0);
    double x = 0, y = 0;
    ASSERT_TRUE(m->BottomPoint(0, x, y)) << "slot 0 holds beam 3";
    EXPECT_NEAR(std::hypot(x, y), 0.02 * 800 / 50, 1e-6);
    // atan2 answers between -pi and pi, so a beam at 300 degrees comes back as -60 and the stored
    // angle needs a full turn taken off.
    EXPECT_NEAR(std::atan2(y, x), a[0] - 2 * Pi, 1e-6);
    EXPECT_FALSE(m->BottomPoint(1, x, y)) << "exactly at the display range: not drawn";
    ASSERT_TRUE(m->BottomPoint(2, x, y)) << "99 % of it: just inside";
    EXPECT_NEAR(std::hypot(x, y), 0.99, 1e-6);
    ASSERT_TRUE(m->BottomPoint(3, x, y));
    EXPECT_NEAR(std::atan2(y, x), a[3] - 2 * Pi, 1e-6) << "beam 0 on the last angle";
    EXPECT_FALSE(m->BottomPoint(4, x, y));

    // No time, a negative one, or no sound speed yet: no detection to show.
    const float bad[] = {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN()};
    m->SetBeamTimes(bad, 3, 1600.0);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FALSE(m->BottomPoint(i, x, y)) << i;
    m->SetBeamTimes(times, 4, 0.0);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FALSE(m->BottomPoint(i, x, y)) << i;
}

TEST(WedgeModel, GridRingsAndNadirLine)
{
    auto m = Model();
    ASSERT_TRUE(Angles(*m, Fan(64, 330, 210)));
    EXPECT_TRUE(m->GridDrawn());
    // The line runs to exactly -1, although this fan's lowest arc point stops just short of it.
    EXPECT_EQ(m->NadirLow(), -1.0);
    EXPECT_EQ(m->NadirHigh(), 0.0);
    m->SetDisplayRange(50.0);
    const char* labels[] = {"50m", "40m", "30m", "20m", "10m"};
    for (int k = 0; k < 5; ++k)
    {
        char text[32];
        // The radii step down by a float 0.2, so 50 m times ring 1 is slightly under 40. %g rounds
        // to six significant digits and prints 40.
        std::snprintf(text, sizeof text, "%g%s", m->DisplayRange() * CWedgeModel::RingRadius(k), "m");
        EXPECT_STREQ(text, labels[k]);
    }
    EXPECT_EQ(CWedgeModel::RingRadius(1), 1.0 - double(0.2f));
    // The first beam past pi: labels outside the fan's edges at each end of the ring.
    double x1, y1, x2, y2;
    // The right label starts 0.01 beyond the ring's end at x = 0.866. The left one is also moved
    // back by the second argument, 0.1, to about -0.956, so that it ends near the ring instead of
    // running into the fan.
    m->RingLabelPlaces(1.0, 0.1, 0.05, x1, y1, x2, y2);
    EXPECT_NEAR(x1, std::cos(330 * Deg) + 0.01, 1e-6);
    EXPECT_NEAR(y1, std::sin(330 * Deg) + 0.01, 1e-6);
    EXPECT_NEAR(x2, std::cos(210 * Deg) - 0.1 + 0.01, 1e-6);

    // A wedge that stays above -0.95 has no nadir line; one narrower than 0.1 radians has no grid.
    auto shallow = Model();
    // The lowest point is sin 290, about -0.94, which does not reach -0.95.
    ASSERT_TRUE(Angles(*shallow, Fan(8, 330, 290)));
    EXPECT_EQ(shallow->NadirLow(), 0.0);
    auto narrow = Model();
    // 5 degrees are 0.087 radians, just under the 0.1 limit.
    ASSERT_TRUE(Angles(*narrow, Fan(8, 272, 267)));
    EXPECT_FALSE(narrow->GridDrawn());
}
} // namespace
