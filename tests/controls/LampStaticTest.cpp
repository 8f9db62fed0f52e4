/*
 * Checks how the lamp picks a 16 by 16 cell from its artwork, where it draws it, and how blinking
 * and flashing change its state over time. Most timing tests call the timer handler directly and
 * collect the state after each tick, which makes the sequences exact and independent of the clock.
 * One last test lets real timers run. Drawing is checked by grabbing a host widget of known colour
 * and comparing single pixels.
 */
#include "controls/LampStatic.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Returns the state after each tick. No events are processed in between, so the real timer cannot
// slip in extra ticks.
std::vector<int> Tick(CLampStatic& lamp, int timer, int times)
{
    std::vector<int> states;
    for (int i = 0; i < times; ++i)
    {
        lamp.OnTimer(timer);
        states.push_back(lamp.State());
    }
    return states;
}

// A host with a known ground, so what the lamp leaves see-through can be seen.
struct Host : QWidget
{
    Host()
    {
        // Makes the host paint its palette colour, which then shows wherever a child lamp draws
        // nothing.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(10, 20, 30));
        setPalette(pal);
        resize(100, 100);
    }
};
} // namespace

TEST(LampStaticTest, StartsRedDarkCircularWithTheArtworkLoaded)
{
    CLampStatic lamp;
    EXPECT_EQ(lamp.ColourOffset(), CLampStatic::Red);
    EXPECT_EQ(lamp.State(), CLampStatic::Dark);
    EXPECT_EQ(lamp.ShapeOffset(), CLampStatic::Circular);
    EXPECT_FALSE(lamp.IsBlinking());
    // Three cells across for the states and eight down, enough for four colours in two shapes at
    // 16 pixels each.
    ASSERT_EQ(lamp.Images().size(), QSize(48, 128));
    // Magenta corners are see-through; the middle of a cell is not.
    EXPECT_EQ(qAlpha(lamp.Images().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(lamp.Images().pixel(8, 8)), 255);
}

TEST(LampStaticTest, CellsFollowColourStateAndShape)
{
    CLampStatic lamp;
    const QImage& art = lamp.Images();
    struct Case
    {
        int colour, state, shape;
    } cases[] = {{CLampStatic::Red, CLampStatic::Lit, CLampStatic::Circular},
                 {CLampStatic::Green, CLampStatic::Dark, CLampStatic::Square},
                 {CLampStatic::Yellow, CLampStatic::Grey, CLampStatic::Circular},
                 {CLampStatic::Blue, CLampStatic::Lit, CLampStatic::Square}};
    for (const Case& c : cases)
    {
        lamp.SetLamp(c.colour, c.state, c.shape);
        const QImage cell = lamp.Cell().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(cell.size(), QSize(16, 16));
        // State is a column number and is multiplied by 16, while colour and shape are already
        // pixel offsets and are simply added. The 10 picks a point well inside the cell.
        const QRgb want = art.pixel(c.state * 16 + 10, c.colour + c.shape + 10);
        EXPECT_EQ(cell.pixel(10, 10), want) << c.colour << " " << c.state << " " << c.shape;
    }
    // The lit cells are the bright ones: green lit has more green than green dark.
    EXPECT_GT(qGreen(art.pixel(10, 16 + 10)), qGreen(art.pixel(16 + 10, 16 + 10)) + 60);
}

TEST(LampStaticTest, DrawsCentredOrFromTheCornerAndLeavesMagentaSeeThrough)
{
    Host host;
    auto* big = new CLampStatic(&host);
    // Larger than a cell, so the lamp is centred: (30 - 16) / 2 = 7 and (24 - 16) / 2 = 4.
    big->setGeometry(0, 0, 30, 24);
    big->SetLamp(CLampStatic::Green, CLampStatic::Lit, CLampStatic::Square);
    auto* small = new CLampStatic(&host);
    // Smaller than a cell both ways. Centring would give a negative origin, such as (10 - 16) / 2
    // = -3, so drawing starts at 0, 0 instead.
    small->setGeometry(50, 50, 10, 12);
    small->SetLamp(CLampStatic::Red, CLampStatic::Lit, CLampStatic::Circular);
    host.show();

    EXPECT_EQ(big->LampOrigin(), QPoint(7, 4));
    EXPECT_EQ(small->LampOrigin(), QPoint(0, 0));

    const QImage shot = host.grab().toImage();
    const QImage bigCell = big->Cell().toImage();
    EXPECT_EQ(QColor(shot.pixel(7 + 8, 4 + 8)), QColor(bigCell.pixel(8, 8)));
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(10, 20, 30)); // outside the lamp: the host's ground
    // The circle's magenta corner shows the host; the clipped small lamp starts at its corner.
    const QImage smallCell = small->Cell().toImage();
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(10, 20, 30));
    EXPECT_EQ(QColor(shot.pixel(50 + 6, 50 + 6)), QColor(smallCell.pixel(6, 6)));
    EXPECT_EQ(QColor(shot.pixel(50 + 11, 50 + 6)), QColor(10, 20, 30)); // clipped at the control's edge
}

TEST(LampStaticTest, BlinkAlternatesAndStopLeavesItDark)
{
    CLampStatic lamp;
    lamp.SetLamp(CLampStatic::Red, CLampStatic::Lit, CLampStatic::Square);
    lamp.StartBlink(50);
    EXPECT_TRUE(lamp.IsBlinking());
    EXPECT_TRUE(lamp.IsTimerRunning(CLampStatic::BlinkTimer));
    EXPECT_EQ(lamp.TimerPeriod(CLampStatic::BlinkTimer), 50);

    // The first tick shows Lit although the lamp was lit already: the sequence follows the blink
    // phase, not the state set before. After an odd number of ticks the phase is on.
    EXPECT_EQ(Tick(lamp, CLampStatic::BlinkTimer, 5),
              (std::vector<int>{CLampStatic::Lit, CLampStatic::Dark, CLampStatic::Lit, CLampStatic::Dark,
                                CLampStatic::Lit}));
    EXPECT_TRUE(lamp.BlinkPhase());

    // Stopping ends the timer, darkens the lamp and resets the phase, but keeps colour and shape.
    lamp.StopBlink();
    EXPECT_FALSE(lamp.IsTimerRunning(CLampStatic::BlinkTimer));
    EXPECT_EQ(lamp.State(), CLampStatic::Dark);
    EXPECT_EQ(lamp.ColourOffset(), CLampStatic::Red);
    EXPECT_EQ(lamp.ShapeOffset(), CLampStatic::Square);
    EXPECT_FALSE(lamp.BlinkPhase());
    EXPECT_TRUE(lamp.IsBlinking()); // the mark stays

    // A later stop still darkens, since the mark stayed.
    lamp.SetLamp(CLampStatic::Green, CLampStatic::Lit, CLampStatic::Square);
    lamp.StopBlink();
    EXPECT_EQ(lamp.State(), CLampStatic::Dark);
}

TEST(LampStaticTest, StopBlinkOnALampThatNeverBlinkedChangesNothing)
{
    CLampStatic lamp;
    lamp.SetLamp(CLampStatic::Green, CLampStatic::Lit, CLampStatic::Square);
    // Unlike a lamp that has blinked, this one has no blink mark, so the stop must not darken it.
    lamp.StopBlink();
    EXPECT_EQ(lamp.State(), CLampStatic::Lit);
    EXPECT_FALSE(lamp.IsBlinking());
}

TEST(LampStaticTest, FlashShowsLitDarkLitDarkLitThenStops)
{
    CLampStatic lamp;
    lamp.SetLamp(CLampStatic::Red, CLampStatic::Dark, CLampStatic::Circular);
    lamp.Flash();
    EXPECT_TRUE(lamp.IsTimerRunning(CLampStatic::FlashTimer));
    EXPECT_EQ(lamp.TimerPeriod(CLampStatic::FlashTimer), 555);
    // Five ticks make up one flash. The fifth stops the timer and sets the count back to 0, and
    // the lamp ends Lit although it began Dark.
    EXPECT_EQ(Tick(lamp, CLampStatic::FlashTimer, 5),
              (std::vector<int>{CLampStatic::Lit, CLampStatic::Dark, CLampStatic::Lit, CLampStatic::Dark,
                                CLampStatic::Lit}));
    EXPECT_FALSE(lamp.IsTimerRunning(CLampStatic::FlashTimer));
    EXPECT_EQ(lamp.FlashCount(), 0);
}

TEST(LampStaticTest, ASecondFlashContinuesTheSameCount)
{
    CLampStatic lamp;
    lamp.Flash();
    Tick(lamp, CLampStatic::FlashTimer, 2);
    // Restarting does not reset the count. Two ticks are already done, so three more complete the
    // five, beginning with Lit as the third.
    lamp.Flash();
    EXPECT_EQ(lamp.FlashCount(), 2);
    EXPECT_EQ(Tick(lamp, CLampStatic::FlashTimer, 3),
              (std::vector<int>{CLampStatic::Lit, CLampStatic::Dark, CLampStatic::Lit}));
    EXPECT_FALSE(lamp.IsTimerRunning(CLampStatic::FlashTimer));
}

TEST(LampStaticTest, TheRealTimersDriveTheSequence)
{
    CLampStatic lamp;
    lamp.SetLamp(CLampStatic::Blue, CLampStatic::Dark, CLampStatic::Circular);
    lamp.StartBlink(5);
    // The lamp starts dark, so seeing it lit proves that the timer fired, and seeing it dark again
    // proves that it repeats. The 5000 ms are only an upper limit; each wait ends as soon as its
    // state is seen.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return lamp.State() == CLampStatic::Lit; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return lamp.State() == CLampStatic::Dark; }, 5000));
    lamp.StopBlink();
}
