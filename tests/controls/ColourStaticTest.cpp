/*
 * Draws the coloured label off its own widget and reads colours back, both from its getters and
 * from the pixels of a grabbed image. One test sets explicit text and background colours, the
 * other goes back to the system value and compares with the palette.
 */
#include "controls/ColourStatic.h"
#include "platform/ColourRef.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace
{
// Counts the pixels close to colour c.
int CountNear(const QImage& img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
        {
            const QColor p(img.pixel(x, y));
            // Edges of smoothed letters blend with the background, so a pixel counts when each
            // channel is less than 24 away.
            if (std::abs(p.red() - c.red()) < 24 && std::abs(p.green() - c.green()) < 24 &&
                std::abs(p.blue() - c.blue()) < 24)
                ++n;
        }
    return n;
}
} // namespace

TEST(ColourStaticTest, ClockColoursGiveGreenTextOnADarkGreenField)
{
    CColourStatic clock("12:34:56");
    clock.resize(120, 30);
    clock.SetTextColour(colour::Rgb(0, 255, 55));
    clock.SetBackgroundColour(colour::Rgb(0, 35, 0));
    EXPECT_EQ(clock.TextColour(), QColor(0, 255, 55));
    EXPECT_EQ(clock.BackgroundColour(), QColor(0, 35, 0));

    clock.show();
    const QImage shot = clock.grab().toImage();
    // Points near two opposite corners, clear of the digits, show that the background fills the
    // whole field.
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(0, 35, 0));
    EXPECT_EQ(QColor(shot.pixel(118, 28)), QColor(0, 35, 0));
    EXPECT_GT(CountNear(shot, QColor(0, 255, 55)), 10); // the digits are drawn in the text colour
}

TEST(ColourStaticTest, SystemValueStandsForTheButtonColours)
{
    CColourStatic s("SYSTEM IDLE");
    s.resize(100, 24);
    s.SetTextColour(colour::Rgb(255, 0, 0));
    s.SetBackgroundColour(colour::Rgb(0, 35, 0));
    // Explicit colours came first, so the system value has to replace them.
    s.SetBackgroundColour(colour::System);
    s.SetTextColour(colour::System);
    const QPalette pal = QApplication::palette(&s);
    EXPECT_EQ(s.BackgroundColour(), pal.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(s.TextColour(), pal.color(QPalette::Active, QPalette::ButtonText));
    s.show();
    EXPECT_EQ(QColor(s.grab().toImage().pixel(1, 1)), pal.color(QPalette::Active, QPalette::Button));
}
