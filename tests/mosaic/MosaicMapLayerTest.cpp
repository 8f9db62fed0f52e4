/*
 * Drives the mosaic's map layer, and the bar that controls such layers, with synthetic side-scan
 * pings, and checks the resulting pixels, readouts, settings and files. Pings go into a survey or
 * a session and are published into shared pictures; a layer draws from those and tells its host
 * when they change. The layer test publishes by hand and changes the fake host's frame between
 * paints. The bar test drains its session before it builds the bar, so the status text has all the
 * pings to count.
 */
#include "mosaic/MosaicMapLayer.h"
#include "map/SurveyFrame.h"
#include "mosaic/MosaicMapBar.h"
#include "mosaic/MosaicSession.h"
#include "mosaic/MosaicSurvey.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxService.h"
#include "settings/Settings.h"
#include "tests/contacts/NavFixes.h"
#include "tests/mosaic/MosaicFixture.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace mosaictest;

namespace
{
// A map that records what its layers ask of it.
class CFakeHost : public IMapLayerHost
{
public:
    // Plain pointers, not owned: a layer has to take itself out before it is destroyed, or this
    // list would keep a dangling entry.
    std::vector<IMapLayer*> layers;
    int changed = 0;
    // Frame() hands this out by reference, so setting it in a test changes what a layer is given
    // at its next paint.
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
        // The inner scope destroys the layer while the host is still alive, so the empty list can
        // be checked after the closing brace.
        CMosaicMapLayer layer(pictures, CMosaicPictures::Hf, host);
        ASSERT_EQ(host.layers.size(), 1u);
        EXPECT_EQ(layer.LayerName(), "Mosaic HF");
        Ping p(1000, 150);
        // 51 pings 0.2 m apart make a 10 m track. The place looked at below lies 5 m along it and
        // 10 m to the east, so there are pings on both sides of it.
        for (int k = 0; k <= 50; ++k)
        {
            p.SetTime(100.0 + 0.1 * k);
            survey.SideScan(p.Line(), PoseAt(0.0, 0.2 * k));
        }
        pictures->Publish(survey);
        // qWaitFor keeps the event loop running while it waits, so a notice that is delivered
        // through the loop can arrive too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.changed > 0; }, 2000))
            << "new pictures: the map draws again";

        double e = 0, n = 0;
        Place(survey.Frame(), PoseAt(0.0, 5.0), 0.0, 10.0, e, n);
        QImage image(200, 200, QImage::Format_RGB32);
        const auto paint = [&]
        {
            // Cleared before each paint, so a black centre means that nothing was drawn this time.
            // The view is centred on e, n, which puts that place at pixel 100, 100 of the 200.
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

        // Publishing has already raised the count, so hiding the layer is measured against its
        // value at this point.
        const int before = host.changed;
        layer.SetShown(false);
        EXPECT_GT(host.changed, before);
        paint();
        EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 0));
        EXPECT_EQ(layer.ReadoutAt(e, n), "");
    }
    EXPECT_TRUE(host.layers.empty()) << "a layer leaves the map as it goes";
}

// The row under the map: its switches reach the layers and the settings, an export goes to the file the
// operator names and a failed one is told.
TEST(MosaicMapBarTest, SwitchesTheLayersKeepsThemAndExportsOnTheWorker)
{
    // Declared first and so destroyed last: the folder goes after the session that keeps its store
    // there.
    QTemporaryDir dir;
    MosaicSurveyOptions o;
    o.mosaic.cellSize = 0.1;
    CMosaicSession session(o, dir.path().toStdString());
    CRecordSinks sinks;
    session.SubscribeTo(sinks);
    RoadLine(sinks, 51, navfixes::Nav, navfixes::TimeOfDay);
    session.Drain();

    CFakeHost host;
    CMosaicMapLayer hf(session.Pictures(), CMosaicPictures::Hf, host),
        lf(session.Pictures(), CMosaicPictures::Lf, host),
        depth(session.Pictures(), CMosaicPictures::Depth, host);
    CSettings settings;
    CScriptedMessageBox boxes;
    CMosaicMapBar bar(session, hf, lf, depth, settings.Mosaic(), boxes);
    EXPECT_TRUE(hf.Shown());
    EXPECT_FALSE(lf.Shown());
    EXPECT_TRUE(depth.Shown());
    EXPECT_EQ(bar.StatusText(), "HF mosaic: 51 pings, 0 left out");

    // One sonar is shown at a time: switching LF on also hides HF, while the depth button works on
    // its own.
    QTest::mouseClick(bar.Control(CMosaicMapBar::IdLf), Qt::LeftButton);
    QTest::mouseClick(bar.Control(CMosaicMapBar::IdDepth), Qt::LeftButton);
    // The slider counts in percent: 30 is kept as 30 in the settings and reaches the layer as an
    // opacity of 0.3.
    static_cast<QSlider*>(bar.Control(CMosaicMapBar::IdOpacity))->setValue(30);
    EXPECT_FALSE(hf.Shown());
    EXPECT_TRUE(lf.Shown());
    EXPECT_FALSE(depth.Shown());
    EXPECT_DOUBLE_EQ(depth.Opacity(), 0.3);
    const MosaicSettings kept = settings.Mosaic().Get();
    EXPECT_EQ(kept.sonar, 1);
    EXPECT_FALSE(kept.showDepth);
    EXPECT_EQ(kept.depthOpacity, 30);
    QTest::mouseClick(bar.Control(CMosaicMapBar::IdLf), Qt::LeftButton); // back to the HF's

    CScriptedFileDialog files;
    // The dialogs are installed for the whole process through a pointer to a local, so they must
    // be taken out again before the test returns. The checks in between are EXPECTs, which do not
    // leave early.
    platform::SetFileDialogs(&files);
    const QString out = dir.filePath("hf.tif");
    files.answers.push_back({out});
    QTest::mouseClick(bar.Control(CMosaicMapBar::IdExportMosaic), Qt::LeftButton);
    EXPECT_EQ(files.lastProposed, "mosaic-hf.tif");
    // The export runs on the worker; its button being enabled again is the sign that the file is
    // finished.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return bar.Control(CMosaicMapBar::IdExportMosaic)->isEnabled(); }, 10000));
    EXPECT_TRUE(QFileInfo(out).size() > 0);
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // No multibeam: the depth grid has nothing to write, and the operator is told.
    files.answers.push_back({dir.filePath("depth.tif")});
    QTest::mouseClick(bar.Control(CMosaicMapBar::IdExportDepth), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.Texts().isEmpty(); }, 10000));
    // value(0) gives an empty string when the list is empty, so a wait that timed out fails this
    // check instead of indexing past the end.
    EXPECT_TRUE(boxes.Texts().value(0).contains("nothing to export yet"))
        << boxes.Texts().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("depth.tif")));
    platform::SetFileDialogs(nullptr);
}
