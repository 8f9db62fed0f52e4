/*
 * Paints published pictures into small images and compares pixels at known places, for the grey
 * side-scan mosaic and for the coloured depth grid. Synthetic pings or soundings go into a survey,
 * Publish turns it into pictures, and the painter draws those for a view given by centre, metres
 * per pixel and size. Painting can also ask for a picture that is not at hand, which a later
 * Publish supplies, so the mosaic test alternates between the two. Readouts, status text and
 * legend are checked on the same data.
 */
#include "mosaic/MosaicPainter.h"
#include "mosaic/MosaicSurvey.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace mosaictest;

namespace
{
// A survey and the pictures published from it. The pictures are shared because painters hold them
// too; a test must fill the survey and publish before it paints.
struct Drawn
{
    std::shared_ptr<CMosaicPictures> pictures = std::make_shared<CMosaicPictures>();
    CMosaicSurvey survey;
    Drawn() : survey(Options()) {}
    static MosaicSurveyOptions Options()
    {
        MosaicSurveyOptions o;
        o.mosaic.cellSize = 0.1;
        o.depthGrid.cellSize = 1.0;
        return o;
    }
    // A line north: 100 near the track, 200 past 20 m ground range to starboard, 40 m long.
    void Line()
    {
        Ping p(1000, 100);
        // Samples 470 to 999 on the starboard side get 200 and the rest keep 100, so a pixel's
        // grey tells which part of the swath it came from.
        p.Mark(+1, 470, 999, 200);
        // 201 pings 0.2 m apart reach 40 m; the tests look at 20 m, halfway along.
        for (int k = 0; k <= 200; ++k)
        {
            p.SetTime(100.0 + 0.1 * k);
            survey.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
        }
        pictures->Publish(survey);
    }
    // The frame place of a point north and east of the line's start.
    void At(double north, double east, double& e, double& n) const
    {
        Place(survey.Frame(), PoseAt(0.0, 0.0), north, east, e, n);
    }
};

QImage Paint(CMosaicPainter& painter, const MosaicView& view)
{
    QImage image(view.width, view.height, QImage::Format_ARGB32_Premultiplied);
    // Magenta cannot be mistaken for the mosaic, whose greys have equal red, green and blue, so a
    // pixel that is still magenta was not painted.
    image.fill(qRgb(255, 0, 255));
    QPainter p(&image);
    painter.Paint(p, view);
    return image;
}
} // namespace

TEST(MosaicPainterTest, DrawsTheMosaicWhereItLiesInGreyAndNothingElsewhere)
{
    Drawn d;
    d.Line();
    CMosaicPainter painter(d.pictures, CMosaicPictures::Hf);
    double e = 0, n = 0;
    d.At(20.0, 0.0, e, n);
    // Near (5 cm a pixel: whole pictures) and far (1 m a pixel: overviews).
    for (double mpp : {0.05, 1.0})
    {
        MosaicView view{e, n, mpp, 400, 300};
        for (int pass = 0; pass < 2; ++pass) // a whole picture asked for arrives with the next publication
        {
            const QImage image = Paint(painter, view);
            const auto pixel = [&](double east, double north)
            {
                double pe = 0, pn = 0;
                d.At(north, east, pe, pn);
                // Columns grow to the east and rows to the south, hence the minus for north. A
                // place 5 m west of the centre is about 100 columns left of it at 0.05 m a pixel,
                // but 5 at 1 m.
                return image.pixel(int(200 + (pe - e) / mpp), int(150 - (pn - n) / mpp));
            };
            if (mpp < 1.0 || pass == 1)
            {
                EXPECT_EQ(pixel(-5.0, 20.0), qRgb(100, 100, 100)) << mpp;
                // The 200 band is tested in the far view: at 0.05 m a pixel, 30 m east would be
                // 600 columns from the centre, outside an image 400 wide.
                EXPECT_EQ(qRed(pixel(mpp < 1.0 ? 5.0 : 30.0, 20.0)), mpp < 1.0 ? 100 : 200) << mpp;
            }
            if (mpp >= 1.0)
            {
                EXPECT_EQ(pixel(60.0, 20.0), qRgb(255, 0, 255)) << "beyond the swath the map shows through";
            }
            d.pictures->Publish(d.survey);
        }
    }
    // Half transparent, the map shows through the mosaic.
    painter.SetOpacity(0.5);
    const QImage image = Paint(painter, {e, n, 0.05, 400, 300});
    const QRgb mixed = image.pixel(200, 150);
    // Half of grey 100 over magenta gives (255 + 100) / 2 = 177 in red and 100 / 2 = 50 in green;
    // the tolerance of 3 allows for rounding in the blend.
    EXPECT_NEAR(qRed(mixed), (255 + 100) / 2, 3);
    EXPECT_NEAR(qGreen(mixed), 100 / 2, 3);

    EXPECT_EQ(painter.ReadoutAt(e, n), "Mosaic 100");
    double far = 0, fn = 0;
    d.At(20.0, 30.0, far, fn);
    EXPECT_EQ(painter.ReadoutAt(far, fn), "Mosaic 200");
    d.At(20.0, 80.0, far, fn);
    EXPECT_EQ(painter.ReadoutAt(far, fn), "");
    EXPECT_EQ(painter.StatusText(), "HF mosaic: 201 pings, 0 left out");
    EXPECT_TRUE(painter.LegendSize().isEmpty());
}

TEST(MosaicPainterTest, ColoursTheDepthGridByDepthWithALegend)
{
    Drawn d;
    // Three beams with a two-way time of 40 / 1500 s, which is a slant range of 20 m. Below a
    // vehicle at 30 m the middle beam gives 30 + 20 = 50 m, and the outer ones 30 + 20 cos 45° =
    // 44.14 m, 14.14 m to either side.
    std::vector<float> along(3, 0.0f), across = {float(-45 * Deg), 0.0f, float(45 * Deg)},
                                       times(3, float(2 * 20.0 / 1500));
    BeamGeometry g;
    // The geometry and the ping hold pointers into these vectors, which must stay alive and keep
    // their size while the survey reads them.
    g.along = along.data();
    g.across = across.data();
    g.count = 3;
    // Geometry and sound speed go in before the soundings, since times turn into depths only with
    // both.
    d.survey.Geometry(g);
    d.survey.SoundSpeed(1500.0);
    MultibeamPing ping;
    ping.times = times.data();
    ping.count = 3;
    for (int k = 0; k < 20; ++k)
        d.survey.Bathymetry(ping, PoseAt(0.0, 0.5 * k), {30.0, 0.0, 0.0});
    d.pictures->Publish(d.survey);
    CMosaicPainter painter(d.pictures, CMosaicPictures::Depth);
    double e = 0, n = 0;
    d.At(5.0, 0.0, e, n);
    const QImage image = Paint(painter, {e, n, 0.25, 200, 200});
    // The pixel of the middle of the 1 m cell a place falls in.
    const auto pixel = [&](double pe, double pn)
    {
        // Cells are 1 m and start at whole metres, so a place at 1234.8 is moved to 1234.5. At
        // four pixels a cell this keeps the sample clear of the cell's edges.
        pe = std::floor(pe) + 0.5;
        pn = std::floor(pn) + 0.5;
        return image.pixel(int(100 + (pe - e) / 0.25), int(100 - (pn - n) / 0.25));
    };
    // The nadir soundings are the deepest (dark blue), the ±45° ones the shallowest (red).
    EXPECT_EQ(pixel(e, n), CMosaicPainter::DepthColour(50.0f, 44.14f, 50.0f));
    // The literal colour pins the deep end of the scale, which the comparison with the painter's
    // own function would not notice changing.
    EXPECT_EQ(pixel(e, n), qRgb(0, 0, 64));
    double se = 0, sn = 0;
    d.At(5.0, 14.14, se, sn);
    EXPECT_EQ(pixel(se, sn), qRgb(255, 0, 0));
    // 28 columns at 0.25 m are 7 m, about midway between the soundings at 0 and 14.14 m.
    EXPECT_EQ(image.pixel(100 + 28, 100), qRgb(255, 0, 255)) << "no sounding fell 7 m off the track";
    EXPECT_EQ(painter.ReadoutAt(e, n), "Depth 50.0 m");

    // An empty size would make a null image with nothing to paint on, so the test stops here.
    ASSERT_FALSE(painter.LegendSize().isEmpty());
    QImage legend(painter.LegendSize(), QImage::Format_ARGB32_Premultiplied);
    legend.fill(Qt::transparent);
    QPainter lp(&legend);
    painter.PaintLegend(lp, legend.rect());
    lp.end();
    // The scale, shallowest at the top: red at its top, dark blue at its foot.
    bool red = false, blue = false;
    for (int y = 0; y < legend.height(); ++y)
    {
        // Column 12 runs down through the colour scale. The limits are loose enough for blended
        // shades, yet still take in the deep end's blue of 64.
        const QRgb c = legend.pixel(12, y);
        red = red || (qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40);
        blue = blue || (qBlue(c) >= 60 && qRed(c) < 20 && qGreen(c) < 20);
    }
    EXPECT_TRUE(red) << "red at the shallow end";
    EXPECT_TRUE(blue) << "blue at the deep end";
}
