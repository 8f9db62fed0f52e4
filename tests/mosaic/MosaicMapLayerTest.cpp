#include "mosaic/MosaicMapLayer.h"
#include "map/SurveyFrame.h"
#include "mosaic/MosaicSurvey.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace mosaictest;

namespace
{
// A map that records what its layers ask of it.
class CFakeHost : public IMapLayerHost
{
public:
    std::vector<IMapLayer*> layers;
    int changed = 0;
    CSurveyFrame frame;
    void AddLayer(IMapLayer* layer) override { layers.push_back(layer); }
    void RemoveLayer(IMapLayer* layer) override { std::erase(layers, layer); }
    void LayerChanged(IMapLayer*, const FrameArea&) override { ++changed; }
    const CSurveyFrame& Frame() const override { return frame; }
};
} // namespace

TEST(MosaicMapLayerTest, JoinsTheMapTellsItOfNewPicturesAndDrawsOnlyInTheMapsFrame)
{
    MosaicSurveyOptions o;
    o.mosaic.cellSize = 0.1;
    CMosaicSurvey survey(o);
    auto pictures = std::make_shared<CMosaicPictures>();
    CFakeHost host;
    {
        CMosaicMapLayer layer(pictures, CMosaicPictures::Hf, host);
        ASSERT_EQ(host.layers.size(), 1u);
        EXPECT_EQ(layer.LayerName(), "Mosaic HF");
        Ping p(1000, 150);
        for (int k = 0; k <= 50; ++k)
        {
            p.SetTime(100.0 + 0.1 * k);
            survey.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
        }
        pictures->Publish(survey);
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.changed > 0; }, 2000))
            << "new pictures: the map draws again";

        double e = 0, n = 0;
        Place(survey.Frame(), PoseAt(0.0, 5.0), 0.0, 10.0, e, n);
        QImage image(200, 200, QImage::Format_RGB32);
        const auto paint = [&]
        {
            image.fill(Qt::black);
            QPainter painter(&image);
            layer.PaintLayer(painter, MapViewport{e, n, 0.1, 200, 200});
        };
        paint();
        EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 0)) << "the map has no frame yet: nothing drawn";
        ASSERT_TRUE(host.frame.Set(29, true));
        paint();
        EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 0)) << "another zone than the mosaic's: nothing drawn";
        ASSERT_TRUE(host.frame.Set(30, true));
        paint();
        EXPECT_EQ(image.pixel(100, 100), qRgb(150, 150, 150));
        EXPECT_EQ(layer.ReadoutAt(e, n), "Mosaic 150");

        const int before = host.changed;
        layer.SetShown(false);
        EXPECT_GT(host.changed, before);
        paint();
        EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 0));
        EXPECT_EQ(layer.ReadoutAt(e, n), "");
    }
    EXPECT_TRUE(host.layers.empty()) << "a layer leaves the map as it goes";
}
