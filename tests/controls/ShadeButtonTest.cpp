#include "controls/ShadeButton.h"
#include "platform/ColourRef.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Plain colours so palette entries can be worked out by hand.
const ShadeColours kColours{colour::Rgb(0, 0, 0), colour::Rgb(128, 128, 128), colour::Rgb(255, 255, 255),
                            colour::Rgb(0, 0, 255)};

ShadeRandom Constant(int v)
{
    return [v]() { return v; };
}

ShadeImages Compute(int w, int h, int type, int g, int highlight = 40, int colouring = 0,
                    std::uint32_t tint = 0, ShadeRandom rnd = Constant(0), int inset = 4)
{
    ShadeImages out;
    ComputeShadeImages(out, w, h, inset, type, g, highlight, colouring, tint, kColours, rnd);
    return out;
}

// Row r counted from the bottom, as the faces are computed.
int PixelBottomUp(const CDibImage& img, int x, int r)
{
    return img.Row(r)[x];
}

void Enter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

// A mouse move with the left button held.
void DragTo(QWidget* w, QPoint pos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(ShadeImagesTest, Type4BaseRunsFromDarkBottomToLightTop)
{
    EXPECT_EQ(ShadeType4Base(0, 20, 8), 11);
    EXPECT_EQ(ShadeType4Base(10, 20, 8), 128);
    EXPECT_EQ(ShadeType4Base(19, 20, 8), 214);

    // With no noise every pixel of a row is base - g; with the largest noise (32767 / 2047 = 16), base + 8.
    const ShadeImages quiet = Compute(30, 20, 4, 8);
    const ShadeImages loud = Compute(30, 20, 4, 8, 40, 0, 0, Constant(32767));
    for (int x : {0, 15, 29})
    {
        EXPECT_EQ(PixelBottomUp(quiet.normal, x, 0), 11 - 8);
        EXPECT_EQ(PixelBottomUp(quiet.normal, x, 19), 214 - 8);
        EXPECT_EQ(PixelBottomUp(loud.normal, x, 0), 11 + 8);
        EXPECT_EQ(PixelBottomUp(loud.normal, x, 19), 214 + 8);
    }
    // Stored bottom-up: the top row of the picture is the last row in memory.
    EXPECT_EQ(quiet.normal.PixelAt(0, 0), 214 - 8);
    EXPECT_EQ(quiet.normal.PixelAt(0, 19), 11 - 8);
}

TEST(ShadeImagesTest, Type7HasLightLeftAndDarkRightCrescents)
{
    // w 60 gives d = 10; at mid-height the crescents are d pixels wide.
    const ShadeImages img = Compute(60, 20, 7, 8);
    const int mid = 10;
    EXPECT_EQ(PixelBottomUp(img.normal, 0, mid), (255 - 8) - 0 - 8);
    EXPECT_EQ(PixelBottomUp(img.normal, 5, mid), (255 - 8) - (128 * 5) / 10 - 8);
    EXPECT_EQ(PixelBottomUp(img.normal, 59, mid), (128 * 1) / 10 + 8 - 8);
    // Between the crescents: the bump's base (128 at mid-height) less g twice.
    EXPECT_EQ(PixelBottomUp(img.normal, 30, mid), 128 - 8 - 8);
}

TEST(ShadeImagesTest, Type8IsADiagonalGradientUnderTheStrokes)
{
    // A zero random gives strokes of length 0, so only the gradient is left: K = (215 - 16) / 2 = 99.
    const int w = 40, h = 20, K = 99;
    const ShadeImages img = Compute(w, h, 8, 8);
    for (auto [x, r] : {std::pair{0, 0}, {39, 0}, {0, 19}, {39, 19}, {20, 10}})
        EXPECT_EQ(PixelBottomUp(img.normal, x, r), (K * (w - x)) / w + (K * r) / h) << x << "," << r;
}

TEST(ShadeImagesTest, PalettesShadeFromShadowToHighlightAndTint)
{
    const ShadeImages img = Compute(30, 20, 4, 8, 40, 50, colour::Rgb(255, 0, 0));
    const CDibImage& dots = img.horizontalDots;
    EXPECT_EQ(dots.PaletteEntry(0), colour::Rgb(0, 0, 0));
    EXPECT_EQ(dots.PaletteEntry(64), colour::Rgb(64, 64, 64));
    // 128 is written last by the upper half: (127 x 128 + 255) / 128.
    EXPECT_EQ(dots.PaletteEntry(128), colour::Rgb(128, 128, 128));
    EXPECT_EQ(dots.PaletteEntry(192), colour::Rgb((63 * 128 + 65 * 255) / 128, (63 * 128 + 65 * 255) / 128,
                                                  (63 * 128 + 65 * 255) / 128));
    EXPECT_EQ(dots.PaletteEntry(255), colour::Rgb(255, 255, 255));
    EXPECT_EQ(img.verticalDots.PaletteEntry(255), colour::Rgb(255, 255, 255));

    // The face is tinted 50 % towards red; entry 0 (black) becomes half red.
    EXPECT_EQ(img.normal.PaletteEntry(0), colour::Rgb(127, 0, 0));
    EXPECT_EQ(img.normal.PaletteEntry(255), colour::Rgb(255, 127, 127));
    EXPECT_EQ(img.disabled.PaletteEntry(255), img.normal.PaletteEntry(255));
    // Hover and pressed: the face tinted again, 40 % towards the selection colour (blue).
    EXPECT_EQ(img.hover.PaletteEntry(0), colour::Rgb(127 * 60 / 100, 0, 255 * 40 / 100));
    EXPECT_EQ(img.pressed.PaletteEntry(0), img.hover.PaletteEntry(0));
    EXPECT_EQ(img.pressed.PixelAt(3, 3), img.normal.PixelAt(3, 3));
}

TEST(ShadeImagesTest, FocusDotsAlternateAndKeepAtLeastOnePixel)
{
    const ShadeImages narrow = Compute(10, 30, 4, 8);
    EXPECT_EQ(narrow.horizontalDots.Width(), 1);
    EXPECT_EQ(narrow.horizontalDots.Height(), 1);
    EXPECT_EQ(narrow.verticalDots.Height(), 30 - 8);

    const ShadeImages wide = Compute(40, 9, 4, 8);
    EXPECT_EQ(wide.horizontalDots.Width(), 40 - 8 - 1);
    EXPECT_EQ(wide.verticalDots.Height(), 1);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(wide.horizontalDots.Row(0)[x], (x % 2) ? 255 : 0);
    EXPECT_EQ(wide.horizontalDots.RowSize(), 32); // 31 pixels padded to a multiple of 4
}

TEST(ShadeImagesTest, TinyAndOddSizesBuildEveryFace)
{
    // Narrow and one-row buttons would divide by zero in the crescent and stroke arithmetic; strokes
    // that start on the right or top edge would write outside the picture.
    for (int type : {4, 7, 8})
        for (auto [w, h] : {std::pair{1, 1}, {5, 1}, {1, 40}, {7, 3}, {200, 17}, {33000, 2}})
            for (int rnd : {0, 32767})
            {
                const ShadeImages img = Compute(w, h, type, 8, 40, 4, 0, Constant(rnd));
                ASSERT_EQ(img.normal.Width(), w);
                ASSERT_EQ(img.normal.Height(), h);
                ASSERT_FALSE(img.hover.IsEmpty());
                ASSERT_FALSE(img.pressed.IsEmpty());
                ASSERT_FALSE(img.disabled.IsEmpty());
            }
}

TEST(DibImageTest, BitsRowsAndPalettes)
{
    struct Case
    {
        int bits, width, normalised, row, palette;
    } cases[] = {{1, 10, 1, 4, 2},  {2, 10, 4, 8, 16},  {4, 9, 4, 8, 16}, {5, 3, 8, 4, 256},
                 {8, 5, 8, 8, 256}, {16, 3, 24, 12, 0}, {24, 2, 24, 8, 0}};
    for (const Case& c : cases)
    {
        CDibImage img;
        ASSERT_TRUE(img.Create(c.width, 2, c.bits));
        EXPECT_EQ(img.Bits(), c.normalised) << c.bits;
        EXPECT_EQ(img.RowSize(), c.row) << c.bits;
        EXPECT_EQ(img.PaletteSize(), c.palette) << c.bits;
        EXPECT_EQ(img.ImageSize(), c.row * 2);
    }
    CDibImage empty;
    EXPECT_FALSE(empty.Create(0, 5, 8));
    EXPECT_TRUE(empty.IsEmpty());
}

class ShadeButtonTest : public ::testing::Test
{
protected:
    QWidget host;
    CShadeButton* Make(const QString& text, CShadeButton::Kind kind = CShadeButton::Push)
    {
        auto* b = new CShadeButton(text, &host, kind);
        b->setGeometry(0, 0, 80, 30);
        b->SetRandom(Constant(0));
        b->SetShade(4, 8, 40, 20, colour::Rgb(55, 255, 55));
        return b;
    }
};

TEST_F(ShadeButtonTest, FaceFollowsHoverPressAndDisabled)
{
    host.show();
    CShadeButton* b = Make("Record");
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Normal);
    Enter(b);
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Hover);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_TRUE(b->IsTrackingPress());
    EXPECT_FALSE(b->IsMouseOver()); // a press clears the hover mark
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Pressed);
    // While the press is held the pressed look follows the cursor.
    DragTo(b, QPoint(200, 15));
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Normal);
    DragTo(b, QPoint(40, 15));
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Pressed);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_FALSE(b->IsTrackingPress());
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Hover); // let go with the cursor still over it
    Leave(b);
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Normal);

    b->setEnabled(false);
    Enter(b);
    EXPECT_EQ(b->CurrentFace(), CShadeButton::Face::Disabled);
}

TEST_F(ShadeButtonTest, PaintsTheFaceImageOfItsState)
{
    host.show();
    CShadeButton* b = Make(QString());
    // A point clear of the edges, the text and the focus frame.
    const QPoint at(10, 3);
    auto painted = [&]() { return QColor(b->grab().toImage().pixel(at)); };
    auto expected = [&](const CDibImage& img)
    { return colour::ToQColor(img.PaletteEntry(img.PixelAt(at.x(), at.y()))); };

    EXPECT_EQ(painted(), expected(b->Images().normal));
    Enter(b);
    EXPECT_EQ(painted(), expected(b->Images().hover));
    EXPECT_NE(expected(b->Images().hover), expected(b->Images().normal));
    Leave(b);
    b->setEnabled(false);
    EXPECT_EQ(painted(), expected(b->Images().disabled));
}

TEST_F(ShadeButtonTest, ResizeRebuildsTheFaces)
{
    host.show();
    CShadeButton* b = Make("X");
    b->show();
    b->resize(50, 44);
    EXPECT_EQ(b->Images().normal.Width(), 50);
    EXPECT_EQ(b->Images().normal.Height(), 44);
}

TEST_F(ShadeButtonTest, CheckBoxTogglesOnReleaseOverItAndOnSpace)
{
    host.show();
    CShadeButton* box = Make("Sync", CShadeButton::CheckBox);
    EXPECT_FALSE(box->IsEdged());
    int seenInClick = -1;
    QObject::connect(box, &QPushButton::clicked, [&]() { seenInClick = box->GetCheck(); });

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(box->GetCheck(), 1);
    EXPECT_EQ(seenInClick, 1); // the new state is there when the click is reported
    EXPECT_EQ(box->CurrentFace(), CShadeButton::Face::Pressed);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(box->GetCheck(), 0);

    // Pressed on it but let go elsewhere: no toggle.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(box->GetCheck(), 0);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->GetCheck(), 1);
}

TEST_F(ShadeButtonTest, PushButtonsHaveNoCheckState)
{
    CShadeButton* b = Make("Stop");
    b->SetCheck(1);
    EXPECT_EQ(b->GetCheck(), 0);
    EXPECT_TRUE(b->HasPressOffset());
    EXPECT_TRUE(b->IsEdged());
}

TEST_F(ShadeButtonTest, SettingARadioButtonClearsTheOthersOfItsGroup)
{
    host.show();
    CShadeButton* a = Make("A", CShadeButton::Radio);
    CShadeButton* b = Make("B", CShadeButton::Radio);
    CShadeButton* c = Make("C", CShadeButton::Radio);
    CShadeButton* other = Make("Other group", CShadeButton::Radio);
    other->SetGroupNumber(1);
    for (auto* x : {a, b, c})
        x->SetGroupNumber(0);

    other->SetCheck(1);
    a->SetCheck(1);
    QApplication::sendPostedEvents();
    EXPECT_EQ(a->GetCheck(), 1);
    EXPECT_EQ(other->GetCheck(), 1);

    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::sendPostedEvents();
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(c->GetCheck(), 0);
    EXPECT_EQ(other->GetCheck(), 1);

    c->setFocus();
    QTest::keyClick(c, Qt::Key_Space);
    QApplication::sendPostedEvents();
    EXPECT_EQ(b->GetCheck(), 0);
    EXPECT_EQ(c->GetCheck(), 1);
}

TEST_F(ShadeButtonTest, IconPlacement)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    const QIcon icon(pm);
    struct Case
    {
        int placement;
        QRect rect;
    } cases[] = {{CShadeButton::IconLeft, QRect(4, 12, 16, 16)},
                 {CShadeButton::IconRight, QRect(60 - 4 - 16, 12, 16, 16)},
                 {CShadeButton::IconAbove, QRect(22, 4, 16, 16)},
                 {0, QRect(22, 4, 16, 16)}};
    for (const Case& c : cases)
    {
        CShadeButton b(QString(), &host);
        b.setGeometry(0, 0, 60, 40);
        b.SetIcon(icon, c.placement);
        EXPECT_EQ(b.IconRect(), c.rect) << c.placement;
    }
    // A short button keeps an icon above the centre inside its top edge.
    CShadeButton low(QString(), &host);
    low.setGeometry(0, 0, 60, 20);
    low.SetIcon(icon, CShadeButton::IconAbove);
    EXPECT_EQ(low.IconRect().top(), 0);

    // The icon is really painted, greyed or not.
    host.show();
    CShadeButton shown(QString(), &host);
    shown.setGeometry(0, 0, 60, 40);
    shown.SetIcon(icon, CShadeButton::IconLeft);
    EXPECT_EQ(QColor(shown.grab().toImage().pixel(12, 20)), QColor(Qt::red));
}

TEST_F(ShadeButtonTest, FocusFrameIsDottedAtTheInset)
{
    host.show();
    QApplication::setActiveWindow(&host);
    CShadeButton* b = Make(QString());
    b->show();
    const CDibImage& dots = b->Images().horizontalDots;
    const QColor dark = colour::ToQColor(dots.PaletteEntry(0));
    const QColor light = colour::ToQColor(dots.PaletteEntry(255));
    ASSERT_NE(dark, light);

    QImage shot = b->grab().toImage();
    const QColor before(shot.pixel(5, 4));
    b->setFocus();
    ASSERT_TRUE(b->hasFocus());
    shot = b->grab().toImage();
    // Top line from one pixel right of the inset corner, alternating; left line one pixel below it.
    EXPECT_EQ(QColor(shot.pixel(5, 4)), dark);
    EXPECT_EQ(QColor(shot.pixel(6, 4)), light);
    const QColor left5(shot.pixel(4, 5)), left6(shot.pixel(4, 6));
    EXPECT_TRUE((left5 == dark && left6 == light) || (left5 == light && left6 == dark));
    EXPECT_EQ(QColor(shot.pixel(5, 30 - 4 - 1)), dark);
    EXPECT_EQ(QColor(shot.pixel(6, 30 - 4 - 1)), light);
    EXPECT_NE(before, dark); // without the focus the face shows there
}
