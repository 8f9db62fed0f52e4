/*
 * Drives waterfall windows and their paint surface as real Qt widgets, and reads the outcome from
 * the picture buffers, menus, dialog, painted pixels and settings file. The fixture owns one
 * CSettings and the open windows: Open builds a window on the settings in memory, while Reopen
 * closes, saves, clears and loads, so that values must pass through the file. Input goes in as
 * AddLine calls, menu triggers or mouse and key events. Painting and the end of a move or resize
 * come later, so a test runs the event loop, waits some frames or flushes the watcher before it
 * checks them.
 */
#include "waterfall/WaterfallDisplay.h"
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "displays/WindowPlace.h"
#include "platform/MoveResizeWatcher.h"
#include "settings/Settings.h"
#include "support/SavedSettings.h"
#include "support/TestEnvironment.h"
#include "waterfall/SbpDisplay.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <array>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
class WaterfallWindows : public ::testing::Test
{
protected:
    // Some tests also call this inside a loop, to begin each case with no file and cleared
    // settings. Windows opened before the call stay open.
    void SetUp() override
    {
        // The path is the same for each test, so a file left behind would be loaded by the next
        // Reopen.
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
        config.Store().Clear();
    }
    void TearDown() override
    {
        // A window hands its settings over as it is destroyed, so the windows go before the file
        // is removed.
        windows.clear();
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    }

    // The fixture keeps ownership; the pointer is good until windows is cleared, by Reopen or at
    // the end of the test. Opening a second window moves the unique_ptrs inside the vector but not
    // the windows, so earlier pointers stay valid.
    CWaterfallDisplay* Open(int index)
    {
        // Index 2 is the sub-bottom window, a class derived from the side-scan one; 0 and 1 share
        // the base class and differ by index and settings slot.
        windows.push_back(index == 2 ? std::make_unique<CSbpDisplay>(config.Waterfall(2))
                                     : std::make_unique<CWaterfallDisplay>(index, config.Waterfall(index)));
        return windows.back().get();
    }
    // A restart: the window goes (and keeps its settings), they are saved, and a new one opens from the
    // file.
    CWaterfallDisplay* Reopen(int index)
    {
        // Pointers from earlier Open calls dangle from here on, so callers assign the result back
        // to their variable.
        windows.clear();
        config.Flush();
        // With the memory emptied between the save and the load, a value found afterwards can only
        // have come from the file.
        config.Store().Clear();
        config.Load();
        return Open(index);
    }
    ConfigRecord FileRecord() { return testenv::SavedRecord(config); }

    // Each line holds one value throughout. Stretching or averaging equal samples gives that value
    // back, so a test can read a single pixel of the row whatever the window's width.
    static void AddLines(CWaterfallDisplay* w, int lines, uint8_t value, int count = 64)
    {
        std::vector<uint8_t> line(count, value);
        for (int i = 0; i < lines; ++i)
            w->AddLine(line.data(), count);
    }

    // The result is in the order of ids, so comparing it with a one-element vector proves both
    // that this item is marked and that no other in the list is. The ids must belong to the
    // window's own menu, because MenuAction gives null for an item the menu lacks.
    static std::vector<int> CheckedPalettes(CWaterfallDisplay* w, const std::vector<int>& ids)
    {
        std::vector<int> checked;
        for (int id : ids)
            if (w->MenuAction(id)->isChecked())
                checked.push_back(id);
        return checked;
    }

    // Declared before the windows, and so destroyed after them: the windows are built on parts of
    // it and write to it when they go.
    CSettings config;
    std::vector<std::unique_ptr<CWaterfallDisplay>> windows;
};

// Greyscale stays first in both lists; the palette test takes front() as the item marked by
// default.
const std::vector<int> SideScanPalettes = {CWaterfallDisplay::IdGreyscale, CWaterfallDisplay::IdInverseGrey,
                                           CWaterfallDisplay::IdRed,       CWaterfallDisplay::IdGreen,
                                           CWaterfallDisplay::IdBlue,      CWaterfallDisplay::IdRust,
                                           CWaterfallDisplay::IdMoss,      CWaterfallDisplay::IdSoil};
const std::vector<int> SbpPalettes = {CSbpDisplay::IdSbpGreyscale, CSbpDisplay::IdSbpInverseGrey,
                                      CSbpDisplay::IdSbpRed,       CSbpDisplay::IdSbpGreen,
                                      CSbpDisplay::IdSbpBlue,      CSbpDisplay::IdSbpRust,
                                      CSbpDisplay::IdSbpMoss,      CSbpDisplay::IdSbpSoil};
// One display frame of a window's screen, ms.
int FrameOf(QWidget* w)
{
    // A widget without a screen counts as rate 0, which falls outside the accepted range below.
    const double rate = w->screen() ? w->screen()->refreshRate() : 0.0;
    // The division is cut and one added, so the wait is not shorter than a frame: 60 Hz gives 16 +
    // 1 = 17 ms, 144 Hz gives 6 + 1 = 7 ms. A rate outside 10 to 500 is taken as 60 Hz.
    return rate >= 10.0 && rate <= 500.0 ? int(1000.0 / rate) + 1 : 17;
}
} // namespace

TEST(WidgetSurface, PaintsEachOrientationTheRightWayRound)
{
    struct Case
    {
        int orientation;
        QPoint newest;  // where row 0 shows
        QPoint sample0; // where sample 0 of the older rows shows
    };
    // Row 0 shows at the top, bottom, left and right for orientations 0 to 3; sample 0 is at the
    // left in the first two and at the top in the others. An 8 x 8 picture on 80 x 80 gives each
    // picture pixel a 10 x 10 block, so y = 75 lies in the last row of blocks and 4 in the first.
    const Case cases[] = {
        {0, {40, 4}, {4, 40}}, {1, {40, 75}, {4, 40}}, {2, {4, 40}, {40, 4}}, {3, {75, 40}, {40, 4}}};
    for (const Case& c : cases)
    {
        CDibBuffer picture;
        ASSERT_TRUE(picture.Create(8, 8, c.orientation));
        for (uint32_t r = 0; r < picture.Rows(); ++r)
        {
            // Three grey levels tell the parts apart: 200 for the newest row, 100 for sample 0 of
            // the older rows and 0 for the rest. The centre must therefore come out as 0.
            std::fill(picture.Row(r), picture.Row(r) + picture.Stride(), uint8_t(r == 0 ? 200 : 0));
            if (r > 0)
                picture.Row(r)[0] = 100;
        }
        QImage out(80, 80, QImage::Format_RGB32);
        // Magenta has a qGray of 127, which matches none of the three levels, so an unpainted
        // point fails those checks as well.
        out.fill(Qt::magenta);
        QWidget host;
        CWidgetSurface surface(&host);
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&out);
            surface.Paint(painter, picture, c.orientation, QRect(0, 0, 80, 80));
        }
        EXPECT_EQ(qGray(out.pixel(c.newest)), 200) << "orientation " << c.orientation;
        EXPECT_EQ(qGray(out.pixel(c.sample0)), 100) << "orientation " << c.orientation;
        EXPECT_EQ(qGray(out.pixel(40, 40)), 0) << "orientation " << c.orientation;
        EXPECT_NE(out.pixel(79, 79), QColor(Qt::magenta).rgb()) << "the whole area is covered";
    }
}

// The ring of rows, however far it has turned, puts the same pixels on screen as the picture laid out in
// order and drawn whole, for every orientation, a turn of the ring at either end or between, and areas that
// stretch, shrink or match the picture.
TEST(WidgetSurface, TheRingPaintsAsThePictureInOrder)
{
    struct Area
    {
        int width, height;
    };
    // The areas stretch evenly, stretch by uneven factors, shrink one axis while stretching the
    // other, match the size given to Create, and stretch far.
    const Area areas[] = {{80, 80}, {453, 390}, {37, 121}, {40, 24}, {1900, 1100}};
    // A fixed seed makes a failing combination repeat on the next run.
    std::mt19937 rng(5);
    for (int orientation = 0; orientation < 4; ++orientation)
        for (const Area& a : areas)
        {
            // A picture of 40 x 24 (or 24 x 40 turned): random rows, laid out in order and in a ring.
            CDibBuffer inOrder, ring;
            ASSERT_TRUE(inOrder.Create(40, 24, orientation));
            const uint32_t rows = inOrder.Rows(), stride = inOrder.Stride();
            // Turn 0 leaves the ring in order, 1 and rows - 1 put the break next to an end, and
            // rows / 2 puts it in the middle.
            for (uint32_t turn : {0u, 1u, rows / 2, rows - 1})
            {
                // Created afresh for each turn so that its top row starts at 0 again; inOrder is
                // never scrolled and needs creating once.
                ASSERT_TRUE(ring.Create(40, 24, orientation));
                for (uint32_t i = 0; i < turn; ++i)
                    ring.ScrollOneRow();
                // Each scroll moves the top back by one row in memory and wraps below 0. With 24
                // rows, one scroll gives 23; no scroll gives 24 % 24 = 0.
                ASSERT_EQ(ring.TopRow(), (rows - turn) % rows);
                // Row takes a picture row, not a place in memory, so writing the same r in both
                // buffers gives equal pictures with different layouts.
                for (uint32_t r = 0; r < rows; ++r)
                    for (uint32_t x = 0; x < stride; ++x)
                        inOrder.Row(r)[x] = ring.Row(r)[x] = uint8_t(rng());
                // The second image starts as a copy of the first, so the two can differ only by
                // what Paint draws.
                QImage expected(a.width, a.height, QImage::Format_RGB32), actual = expected;
                QWidget host;
                CWidgetSurface surface(&host);
                {
                    QPainter painter(&expected);
                    surface.Paint(painter, inOrder, orientation, QRect(0, 0, a.width, a.height));
                }
                {
                    QPainter painter(&actual);
                    surface.Paint(painter, ring, orientation, QRect(0, 0, a.width, a.height));
                }
                ASSERT_EQ(actual, expected) << "orientation " << orientation << ", area " << a.width << " x "
                                            << a.height << ", turned " << turn;
            }
        }
}

TEST(WidgetSurface, ColourEntriesKeepRedAndBlueApart)
{
    CDibBuffer picture;
    ASSERT_TRUE(picture.Create(8, 8, 0));
    std::fill(picture.Bits(), picture.Bits() + picture.Stride() * picture.Rows(), uint8_t(200));
    QWidget host;
    CWidgetSurface surface(&host);
    // Both palettes are strong in red and weak in blue at entry 200, so swapped channels would
    // turn the output blue. A grey palette would hide the swap.
    for (int code : {CWaterfallImage::Red, CWaterfallImage::Rust})
    {
        CWaterfallImage::FillPalette(picture, code);
        QImage out(16, 16, QImage::Format_RGB32);
        {
            QPainter painter(&out);
            surface.Paint(painter, picture, 0, QRect(0, 0, 16, 16));
        }
        const uint32_t expected = picture.ColourRgb(200);
        // The mask drops the top byte, which an RGB32 image fills with 0xFF, while ColourRgb gives
        // 24 bits of colour.
        EXPECT_EQ(out.pixel(8, 8) & 0xFFFFFF, expected) << "palette " << code;
    }
}

TEST_F(WaterfallWindows, NoSettingsFileOpensGreyscaleShowingTheRawPicture)
{
    CWaterfallDisplay* w = Open(0);
    EXPECT_EQ(w->MenuResourceId(), 151);
    EXPECT_EQ(w->PaletteCode(), 0);
    EXPECT_EQ(w->BrightnessPercent(), 0);
    EXPECT_EQ(w->ContrastPercent(), 0);
    EXPECT_EQ(CheckedPalettes(w, SideScanPalettes), std::vector<int>{CWaterfallDisplay::IdGreyscale});
    EXPECT_EQ(w->minimumSize(), QSize(200, 225));
    const uint8_t ramp[4] = {3, 90, 180, 250};
    // Four samples are stretched over the whole row; the test compares the two pictures with each
    // other and so needs no knowledge of the window's width.
    w->AddLine(ramp, 4);
    const CDibBuffer& raw = w->Image().RawImage();
    const CDibBuffer& shown = w->Image().ShownImage();
    // With a stride of 0 the comparison below would pass without looking at a single pixel.
    ASSERT_GT(raw.Stride(), 0u);
    EXPECT_TRUE(std::equal(raw.Row(0), raw.Row(0) + raw.Stride(), shown.Row(0)));
    // Grey has equal channels: 90 is 0x5A.
    EXPECT_EQ(shown.ColourRgb(90), 0x5A5A5Au);
    EXPECT_EQ(w->Image().Orientation(), 0);
    EXPECT_EQ(w->Image().History().MaxLineBytes(), 65536u);
    EXPECT_EQ(w->Image().History().HistoryLines(), 100u);
}

TEST_F(WaterfallWindows, PaletteChoiceShowsAtOnceIsStoredAndMarkedOnlyAfterRestart)
{
    struct Case
    {
        int index;
        int item;
        int code;
        // A pointer to member lets one loop check the record field that belongs to each window.
        uint32_t ConfigRecord::*field;
        const std::vector<int>* items;
    };
    const Case cases[] = {
        {0, CWaterfallDisplay::IdRed, 0xFF0000, &ConfigRecord::hfPalette, &SideScanPalettes},
        {1, CWaterfallDisplay::IdSoil, 6, &ConfigRecord::lfPalette, &SideScanPalettes},
        {2, CSbpDisplay::IdSbpSoil, 6, &ConfigRecord::sbpPalette, &SbpPalettes},
        {2, CSbpDisplay::IdSbpMoss, 7, &ConfigRecord::sbpPalette, &SbpPalettes}};
    for (const Case& c : cases)
    {
        SetUp();
        CWaterfallDisplay* w = Open(c.index);
        const int greyItem = c.items->front();
        w->MenuAction(c.item)->trigger();
        EXPECT_EQ(w->Image().PaletteCode(), c.code);
        // The choice reaches the file while the window is still open, without waiting for it to
        // close.
        EXPECT_EQ(FileRecord().*c.field, uint32_t(c.code)) << "index " << c.index;
        // Triggering a checkable QAction toggles its mark, so the mark stays on grey only because
        // the window puts it back.
        EXPECT_EQ(CheckedPalettes(w, *c.items), std::vector<int>{greyItem}) << "the mark does not move";

        w = Reopen(c.index);
        EXPECT_EQ(CheckedPalettes(w, *c.items), std::vector<int>{c.item}) << "index " << c.index;
        EXPECT_EQ(w->Image().PaletteCode(), c.code);
        // This buffer is never created with a size; FillPalette fills its colours all the same,
        // which is enough to compare them.
        CDibBuffer expected;
        CWaterfallImage::FillPalette(expected, c.code);
        // A middle entry tells the palettes apart: 126 is (126, 0, 0) in Red but (192, 161, 100)
        // in Soil.
        EXPECT_EQ(w->Image().ShownImage().ColourRgb(126), expected.ColourRgb(126));
        // The toggle would clear the mark of an item already marked, so this covers the opposite
        // direction from the check before the restart.
        w->MenuAction(c.item)->trigger();
        EXPECT_TRUE(w->MenuAction(c.item)->isChecked()) << "choosing the marked item keeps its mark";
    }
}

TEST_F(WaterfallWindows, UnknownStoredPaletteMarksNothingAndDrawsGrey)
{
    // A value that is none of the palette codes. No window is open yet, so nothing overwrites it
    // before Reopen loads it.
    config.Store().Record().hfPalette = 0x123456;
    config.Store().Save();
    CWaterfallDisplay* w = Reopen(0);
    EXPECT_TRUE(CheckedPalettes(w, SideScanPalettes).empty());
    EXPECT_EQ(w->Image().ShownImage().ColourRgb(77), 0x4D4D4Du);
}

TEST_F(WaterfallWindows, MeanIsInForceAfterEveryStart)
{
    CWaterfallDisplay* w = Open(0);
    w->MenuAction(CWaterfallDisplay::IdPeak)->trigger();
    EXPECT_EQ(w->Image().ScalingMode(), CWaterfallImage::Peak);
    EXPECT_FALSE(w->MenuAction(CWaterfallDisplay::IdPeak)->isCheckable()) << "scaling items carry no mark";
    // The palette survives a restart, but the scaling rule does not: Peak was chosen, and the new
    // window starts with Mean.
    w = Reopen(0);
    EXPECT_EQ(w->Image().ScalingMode(), CWaterfallImage::Mean);
}

TEST_F(WaterfallWindows, StoredPlaceSizeAndLevelsAreRestored)
{
    ConfigRecord& r = config.Store().Record();
    // The fields are left, top, right and bottom with the far edges exclusive, so the size is 620
    // - 120 = 500 by 480 - 80 = 400.
    r.lfRect = ConfigRect{120, 80, 620, 480};
    r.lfBrightness = 40;
    r.lfContrast = 250; // a damaged file: held to the slider's range
    config.Store().Save();
    CWaterfallDisplay* w = Reopen(1);
    EXPECT_EQ(w->geometry(), QRect(120, 80, 500, 400));
    EXPECT_EQ(w->BrightnessPercent(), 40);
    EXPECT_EQ(w->ContrastPercent(), 100);
    // 40 % of 255 is 102, and a contrast held to 100 % gives the widest band, 126.
    EXPECT_EQ(w->Image().BrightnessOffset(), 102);
    EXPECT_EQ(w->Image().ContrastBand(), 126);
    // QRect::right() is the last column inside the frame, so one more places the dialog directly
    // beside the window without overlap.
    EXPECT_EQ(w->PropertiesDlg().pos().x(), w->frameGeometry().right() + 1);
    EXPECT_EQ(static_cast<QSlider*>(w->PropertiesDlg().Control(CDisplayPropertiesDlg::IdBrightness))->value(),
              40);
}

// The settings file is outside input: a rectangle of any size or place opens the window on the screen and
// no larger than it, and the picture's buffers follow the window, not the file.
TEST_F(WaterfallWindows, StoredRectanglesOfAnyShapeOpenOnTheScreen)
{
    // The available area leaves out what the desktop reserves, such as a task bar, so it can be
    // smaller than the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char* name;
        ConfigRect stored;
        bool keepsSize;
    };
    // The third case is 4,000,000,000 wide and the fourth 4,294,967,295 high, both beyond INT_MAX,
    // 2,147,483,647, so a plain int subtraction would overflow. The last is 400 x 400 with its
    // corner outside the screen: it must be moved, yet keep its size.
    const Case cases[] = {
        {"20000 x 20000", {0, 0, 20000, 20000}, false},
        {"20000 x 20000 far off", {20000, 20000, 40000, 40000}, false},
        {"right - left overflows an int", {-2000000000, 10, 2000000000, 300}, false},
        {"bottom - top overflows an int", {10, INT_MIN, 300, INT_MAX}, false},
        {"partly off the top left", {-100, -80, 300, 320}, true},
    };
    for (const Case& c : cases)
        for (int index = 0; index < 3; ++index)
        {
            SCOPED_TRACE(std::string(c.name) + ", display " + std::to_string(index));
            SetUp();
            // Indexed by display number, in the same order as the member pointers used for reading
            // back below.
            ConfigRect* slot[] = {&config.Store().Record().hfRect, &config.Store().Record().lfRect,
                                  &config.Store().Record().sbpRect};
            *slot[index] = c.stored;
            config.Store().Save();
            CWaterfallDisplay* w = Reopen(index);
            const QRect g = w->geometry();
            EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
            if (c.keepsSize)
            {
                EXPECT_EQ(g.width(), windowplace::Span(c.stored.left, c.stored.right));
                EXPECT_EQ(g.height(), windowplace::Span(c.stored.top, c.stored.bottom));
            }
            AddLines(w, 1, 9);
            // A row is rounded up to a multiple of 4 bytes, which adds at most 3 to the width.
            EXPECT_LE(w->Image().RawImage().Stride(), uint32_t(screen.width() + 3));
            EXPECT_LE(w->Image().RawImage().Rows(), uint32_t(screen.height()));
            // w is dangling after this; g is a copy and stays usable.
            windows.clear(); // saves what the window has
            const ConfigRect saved = FileRecord().*(std::array{&ConfigRecord::hfRect, &ConfigRecord::lfRect,
                                                               &ConfigRecord::sbpRect}[size_t(index)]);
            // The rectangle written back is the corrected one, so the stored extremes do not
            // survive the first close.
            EXPECT_EQ(QRect(saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top), g);
        }
}

namespace
{
QSlider* Bar(CWaterfallDisplay* w, int id)
{
    // The cast is unchecked, so the id must be that of a slider.
    return static_cast<QSlider*>(w->PropertiesDlg().Control(id));
}
QString ReadOut(CWaterfallDisplay* w, int id)
{
    return static_cast<QLineEdit*>(w->PropertiesDlg().Control(id))->text();
}
// The slider let go of by the mouse at a position.
void ReleaseAt(QSlider* bar, int value)
{
    // Moving the slider alone does not reach the picture; the window takes the value at the mouse
    // release that follows.
    bar->setSliderPosition(value);
    QTest::mouseRelease(bar, Qt::LeftButton);
    QApplication::processEvents();
}
uint8_t NewestShown(CWaterfallDisplay* w)
{
    // One pixel stands for the newest line, because AddLines fills a line with one value.
    return w->Image().ShownImage().Row(0)[0];
}
} // namespace

TEST_F(WaterfallWindows, CancelReturnsPictureAndValueOkKeepsAndSaves)
{
    CWaterfallDisplay* w = Open(0);
    AddLines(w, 3, 100);
    w->MenuAction(CWaterfallDisplay::IdProperties)->trigger();
    ASSERT_TRUE(w->PropertiesDlg().isVisible());
    EXPECT_TRUE(w->PropertiesShown());

    ReleaseAt(Bar(w, CDisplayPropertiesDlg::IdBrightness), 50);
    EXPECT_EQ(NewestShown(w), 227) << "100 + 127";
    // A side-scan window takes the value as its own as soon as the slider is released, so Cancel
    // has to restore the percentage as well as the picture.
    EXPECT_EQ(w->BrightnessPercent(), 50);
    EXPECT_EQ(ReadOut(w, CDisplayPropertiesDlg::IdBrightnessText), "50%");

    config.Store().Record().consoleLeft = 777; // unsaved: a write would carry it to the file
    QTest::mouseClick(static_cast<QPushButton*>(w->PropertiesDlg().Control(CDisplayPropertiesDlg::IdCancel)),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(NewestShown(w), 100);
    EXPECT_EQ(w->BrightnessPercent(), 0);
    EXPECT_FALSE(w->PropertiesDlg().isVisible());
    EXPECT_FALSE(w->PropertiesShown());
    EXPECT_EQ(Bar(w, CDisplayPropertiesDlg::IdBrightness)->value(), 0);
    EXPECT_EQ(ReadOut(w, CDisplayPropertiesDlg::IdBrightnessText), "0%");
    EXPECT_NE(testenv::Copy(FileRecord().consoleLeft), 777) << "Cancel writes no settings";

    w->MenuAction(CWaterfallDisplay::IdProperties)->trigger();
    // Cancel has put brightness back to 0, so the sample is still 100 when the band is applied.
    ReleaseAt(Bar(w, CDisplayPropertiesDlg::IdContrast), 100);
    EXPECT_EQ(NewestShown(w), 0) << "100 lies below the band of 126";
    QTest::mouseClick(static_cast<QPushButton*>(w->PropertiesDlg().Control(CDisplayPropertiesDlg::IdOk)),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(w->PropertiesDlg().isVisible());
    EXPECT_EQ(w->ContrastPercent(), 100);
    EXPECT_EQ(NewestShown(w), 0);
    // OK writes the file at once; the window is still open here.
    EXPECT_EQ(testenv::Copy(FileRecord().hfContrast), 100u);

    // Shown again, the dialog starts from the kept values; Cancel now returns to them.
    w->MenuAction(CWaterfallDisplay::IdProperties)->trigger();
    // A lower contrast is applied to the picture first, so that closing has something to undo.
    ReleaseAt(Bar(w, CDisplayPropertiesDlg::IdContrast), 10);
    w->PropertiesDlg().close(); // the close box is a Cancel
    QApplication::processEvents();
    EXPECT_EQ(w->ContrastPercent(), 100);
    EXPECT_EQ(NewestShown(w), 0);
}

TEST_F(WaterfallWindows, KeyboardStepsWaitForTheNextMouseRelease)
{
    CWaterfallDisplay* w = Open(0);
    AddLines(w, 1, 100);
    w->MenuAction(CWaterfallDisplay::IdProperties)->trigger();
    QSlider* bar = Bar(w, CDisplayPropertiesDlg::IdBrightness);
    bar->setFocus();
    // Two presses bring the value from 0 to 4, a step of 2 for each key.
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 4);
    // The slider has moved, but without a mouse release neither the window's percentage, the
    // picture nor the read-out follows.
    EXPECT_EQ(w->BrightnessPercent(), 0);
    EXPECT_EQ(NewestShown(w), 100);
    EXPECT_EQ(ReadOut(w, CDisplayPropertiesDlg::IdBrightnessText), "0%");
    // The read-outs never take the focus.
    EXPECT_EQ(w->PropertiesDlg().Control(CDisplayPropertiesDlg::IdBrightnessText)->focusPolicy(),
              Qt::NoFocus);
}

TEST_F(WaterfallWindows, SubBottomRecordsASliderOnlyOnOk)
{
    CWaterfallDisplay* w = Open(2);
    AddLines(w, 1, 100);
    w->MenuAction(CSbpDisplay::IdSbpProperties)->trigger();
    // 25 % is an offset of 63, so 100 becomes 163. The window's own percentage stays at 0 until
    // OK, unlike in the side-scan windows.
    ReleaseAt(Bar(w, CDisplayPropertiesDlg::IdBrightness), 25);
    EXPECT_EQ(NewestShown(w), 163) << "applied to the picture at once";
    EXPECT_EQ(w->BrightnessPercent(), 0) << "but not yet the window's";
    QTest::mouseClick(static_cast<QPushButton*>(w->PropertiesDlg().Control(CDisplayPropertiesDlg::IdOk)),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w->BrightnessPercent(), 25);
    EXPECT_EQ(testenv::Copy(FileRecord().sbpBrightness), 25u);

    // The menu item shows a hidden dialog and hides a shown one.
    QAction* item = w->MenuAction(CSbpDisplay::IdSbpProperties);
    item->trigger();
    EXPECT_TRUE(w->PropertiesDlg().isVisible());
    item->trigger();
    EXPECT_FALSE(w->PropertiesDlg().isVisible());
    EXPECT_FALSE(w->PropertiesShown());
}

TEST_F(WaterfallWindows, SubBottomOpensFromMemoryAsAColumnWaterfall)
{
    config.Store().Record().sbpPalette = 6;
    // A rectangle of 400 x 300, wider than high, which suits a picture that grows sideways.
    config.Store().Record().sbpRect = ConfigRect{10, 20, 410, 320};
    // Not saved: the window takes the settings in memory.
    CWaterfallDisplay* w = Open(2);
    EXPECT_EQ(w->MenuResourceId(), 173);
    EXPECT_EQ(CheckedPalettes(w, SbpPalettes), std::vector<int>{CSbpDisplay::IdSbpSoil});
    EXPECT_EQ(w->MenuAction(CWaterfallDisplay::IdMean), nullptr) << "no Scaling menu";
    // The side-scan minimum of 200 x 225 with its axes exchanged.
    EXPECT_EQ(w->minimumSize(), QSize(225, 200));
    EXPECT_EQ(w->Image().Orientation(), 3);
    EXPECT_EQ(w->Image().DrawInterval(), 5u);
    EXPECT_EQ(w->Image().History().MaxLineBytes(), 30000u);
    EXPECT_EQ(w->Image().History().HistoryLines(), 50u);
    const CDibBuffer& raw = w->Image().RawImage();
    // In orientation 3 a stored row is a column on screen, so the number of rows follows the
    // canvas width and the row length its height.
    EXPECT_EQ(raw.Rows(), uint32_t(w->Canvas()->width()));
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 297 becomes 300.
    EXPECT_EQ(raw.Stride(), uint32_t((w->Canvas()->height() + 3) & ~3));
}

// However fast pings come, the window asks for one paint a display frame; what came within a frame is
// painted at its end.
TEST_F(WaterfallWindows, PingsFasterThanTheScreenAskForOnePaintAFrame)
{
    CWaterfallDisplay* w = Open(0);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Paints caused by showing the window finish here, and the next request falls into a fresh
    // frame.
    QTest::qWait(2 * FrameOf(w));
    const int before = w->Canvas()->PaintCount();
    AddLines(w, 200, 90); // a hundred paint requests at the side-scan's every second line
    QApplication::processEvents();
    EXPECT_EQ(w->Canvas()->PaintCount(), before + 1) << "the first request is painted at once";
    AddLines(w, 1, 180);
    QTest::qWait(4 * FrameOf(w));
    EXPECT_EQ(w->Canvas()->PaintCount(), before + 2) << "the rest at the end of the frame, once";
    // grab() renders the canvas itself, so it comes after the counts have been compared.
    const QImage shot = w->Canvas()->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(shot.width() / 2, 0)), 180) << "the newest line is on screen";
}

TEST_F(WaterfallWindows, ScreenIsUpdatedEveryFifthSubBottomPingNewestAtTheRight)
{
    CWaterfallDisplay* w = Open(2);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    std::vector<int> paintedAt;
    for (int n = 1; n <= 11; ++n)
    {
        const int before = w->Canvas()->PaintCount();
        // The value names the line: 20 for the first up to 220 for the eleventh, which still fits
        // a byte.
        AddLines(w, 1, uint8_t(20 * n), 500);
        // A line only asks for a paint; the paint itself comes from the event loop.
        EXPECT_EQ(w->Canvas()->PaintCount(), before);
        // Pings a frame apart: each request is answered in its own frame.
        QTest::qWait(2 * FrameOf(w));
        if (w->Canvas()->PaintCount() != before)
            paintedAt.push_back(n);
    }
    EXPECT_EQ(paintedAt, (std::vector<int>{6, 11}));
    const QImage shot = w->Canvas()->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(shot.width() - 1, shot.height() / 2)), 220);
    EXPECT_EQ(qGray(shot.pixel(0, shot.height() / 2)), 0) << "the columns not yet filled stay blank";
}

TEST_F(WaterfallWindows, EndOfResizeRebuildsFromHistoryEndOfMoveOnlyRedraws)
{
    CWaterfallDisplay* w = Open(0);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    // Showing the window may leave a move or resize pending; it is settled first so that the
    // checks below see only their own.
    w->MoveResizeWatcher()->FlushForTest();
    AddLines(w, 100, 1);
    AddLines(w, 1, 200);

    w->move(w->x() + 30, w->y() + 20);
    QApplication::processEvents();
    const uint32_t stride = w->Image().RawImage().Stride();
    ASSERT_TRUE(w->MoveResizeWatcher()->Pending());
    // Runs the step that would otherwise follow once the window has stayed still.
    w->MoveResizeWatcher()->FlushForTest();
    EXPECT_EQ(w->Image().RawImage().Stride(), stride) << "a move keeps the buffers";
    EXPECT_EQ(w->Image().RawImage().Row(0)[0], 200);
    // The end of a move stores the new place in the file as well.
    EXPECT_EQ(testenv::Copy(FileRecord().hfRect.left), w->geometry().left());

    w->resize(w->width() + 100, w->height() + 60);
    QApplication::processEvents();
    EXPECT_TRUE(w->Sizing());
    w->MoveResizeWatcher()->FlushForTest();
    EXPECT_FALSE(w->Sizing());
    const CDibBuffer& raw = w->Image().RawImage();
    EXPECT_EQ(raw.Stride(), uint32_t((w->Canvas()->width() + 3) & ~3));
    EXPECT_EQ(raw.Rows(), uint32_t(w->Canvas()->height()));
    EXPECT_EQ(raw.Row(0)[0], 200);
    // The newest line fills row 0 and 98 ones fill rows 1 to 98; the oldest stored line is left
    // out of the rebuild.
    EXPECT_EQ(raw.Row(98)[0], 1);
    EXPECT_EQ(raw.Row(99)[0], 0) << "99 of the 100 kept lines come back";
    const ConfigRect saved = FileRecord().hfRect;
    EXPECT_EQ(saved.right - saved.left, w->width());
    EXPECT_EQ(saved.bottom - saved.top, w->height());
}

TEST_F(WaterfallWindows, EscapeIsSwallowedAndTheCloseBoxHides)
{
    CWaterfallDisplay* w = Open(1);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::keyClick(w, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    w->close();
    QApplication::processEvents();
    // Closing hides the window but must not delete it: the fixture still owns it, and it is read
    // here.
    EXPECT_FALSE(w->isVisible());
}

TEST_F(WaterfallWindows, TheProgramsWindowsFillSlotsZeroToTwoAndTakeTheirLinesFromTheRoad)
{
    CDisplayManager manager;
    // These windows belong to the manager, not to the fixture's vector; they share only its
    // settings.
    manager.SetWindowFactory([this](int index) { return MakeProgramDisplay(index, config); });
    manager.CreateDisplays();
    ASSERT_TRUE(manager.IsReady());
    auto* hf = dynamic_cast<CWaterfallDisplay*>(manager.Display(0));
    auto* lf = dynamic_cast<CWaterfallDisplay*>(manager.Display(1));
    auto* sbp = dynamic_cast<CSbpDisplay*>(manager.Display(2));
    // The casts give null for a wrong type as well as for an empty slot, so this checks both.
    ASSERT_TRUE(hf && lf && sbp);
    EXPECT_EQ(hf->windowTitle(), "High Frequency Side Scan Display");
    EXPECT_EQ(sbp->windowTitle(), "Sub Bottom Profiler Display");
    EXPECT_EQ(lf->DisplayIndex(), 1);
    EXPECT_FALSE(hf->isVisible());

    CRecordSinks sinks;
    SubscribeDisplays(sinks, manager);
    const uint8_t line[6] = {1, 2, 3, 4, 5, 6};
    SideScanLine ping;
    // Sonar 1 feeds display 1; the counts below show that the other two windows receive nothing.
    ping.sonar = 1;
    ping.samples = line;
    ping.count = 6;
    ping.ping.rangeMetres = 48;
    sinks.SideScan(ping);
    EXPECT_EQ(lf->Image().History().Count(), 1u);
    EXPECT_EQ(hf->Image().History().Count(), 0u);
    EXPECT_EQ(sbp->Image().History().Count(), 0u);
    sinks.SubBottom({{}, line, 6, 0});
    EXPECT_EQ(sbp->Image().History().Count(), 1u);
    EXPECT_EQ(lf->Image().History().Count(), 1u);

    // Every fifth ping of a window's sonar writes that ping's range in its caption; the other sonar's
    // pings do not count.
    for (int n = 1; n <= 4; ++n)
    {
        ping.sonar = 0;
        ping.ping.rangeMetres = 60 + n;
        sinks.SideScan(ping);
        EXPECT_EQ(lf->windowTitle(), "Low Frequency Side Scan Display") << n;
        ping.sonar = 1;
        ping.ping.rangeMetres = 40 + n;
        sinks.SideScan(ping);
    }
    // The low-frequency window had one ping before the loop, so n = 4 is its fifth, with range 40
    // + 4 = 44. The other sonar has sent four and its caption is unchanged.
    EXPECT_EQ(lf->windowTitle(), "SSS LF    Range = 44m");
    EXPECT_EQ(hf->windowTitle(), "High Frequency Side Scan Display");
    ping.sonar = 0;
    ping.ping.rangeMetres = 70;
    // The fifth ping of sonar 0, so its caption changes now.
    sinks.SideScan(ping);
    EXPECT_EQ(hf->windowTitle(), "SSS HF    Range = 70m");
    lf->MenuAction(CWaterfallDisplay::IdRust)->trigger();
    // The subscriptions end while the displays still exist, so no line can be passed to a
    // destroyed window.
    UnsubscribeDisplays(sinks, manager);
    manager.DestroyDisplays();
    EXPECT_EQ(manager.Display(0), nullptr);
    // 5 is the code of Rust, chosen just before the windows were destroyed.
    EXPECT_EQ(testenv::Copy(FileRecord().lfPalette), 5u) << "the windows save their slots as they go";
}
