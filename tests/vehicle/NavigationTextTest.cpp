/*
 * Checks the text the navigation log shows for positions and record times by feeding fixed values
 * through LatitudeText, LongitudeText and TimeText and comparing whole strings. Positions go in as
 * radians and come out in one of three formats, with the sign turned into a hemisphere letter in
 * the two degree formats. Values that make no sense as a position or a time must still give
 * readable text.
 */
#include "vehicle/NavigationText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace navtext;

TEST(NavigationText, PositionsInTheThreeFormats)
{
    const double nan = std::nan("");
    // Seconds of arc are cut, not rounded: 5.486 degrees is 5 degrees and 29.16 minutes, and 0.16
    // minutes is 9.6 seconds, shown as 09. Zero counts as north for a latitude but as west for a
    // longitude.
    const struct
    {
        bool latitude;
        double radians;
        const char* dms;
        const char* decimal;
        const char* raw;
    } cases[] = {
        {true, -0.5, "28 : 38 : 52   S", "28.647890 38.873386  S", "-0.500000"},
        {true, 0.5, "28 : 38 : 52   N", "28.647890 38.873386  N", "0.500000"},
        {true, 0.0, "0 : 00 : 00   N", "0.000000 0.000000  N", "0.000000"},
        {false, 0.0, "0 : 00 : 00   W", "0.000000 0.000000  W", "0.000000"},
        {false, -0.5, "28 : 38 : 52   W", "28.647890 38.873386  W", "-0.500000"},
        {false, 0.5, "28 : 38 : 52   E", "28.647890 38.873386  E", "0.500000"},
        // 56.412 N, 5.486 W: the survey area.
        {true, 56.412 * M_PI / 180.0, "56 : 24 : 43   N", "56.412000 24.719999  N", "0.984575"},
        {false, -5.486 * M_PI / 180.0, "5 : 29 : 09   W", "5.486000 29.160000  W", "-0.095749"},
        // What no position can be is shown as it came, in radians.
        {true, nan, "nan", "nan", "nan"},
        {false, std::numeric_limits<double>::infinity(), "inf", "inf", "inf"},
        {true, 1e300, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        const auto text = [&c](int format)
        { return c.latitude ? LatitudeText(c.radians, format) : LongitudeText(c.radians, format); };
        if (!c.dms)
        {
            // Too large for whole degrees: the radians text in every format.
            EXPECT_EQ(text(DegMinSec), text(Radians));
            EXPECT_EQ(text(DegDecimal), text(Radians));
            continue;
        }
        EXPECT_EQ(text(DegMinSec), QString::fromLatin1(c.dms)) << c.radians;
        EXPECT_EQ(text(DegDecimal), QString::fromLatin1(c.decimal)) << c.radians;
        EXPECT_EQ(text(Radians), QString::fromLatin1(c.raw)) << c.radians;
    }
}

TEST(NavigationText, MinutesAndSecondsAreNeverNegative)
{
    // Steps through both hemispheres, so negative angles with many different fractions are
    // covered; the sign may appear only as the letter, never in front of a figure.
    for (double deg = -89.9; deg < 90.0; deg += 7.31)
    {
        const QString dms = LatitudeText(deg * M_PI / 180.0, DegMinSec);
        EXPECT_FALSE(dms.contains('-')) << dms.toStdString();
        const QString decimal = LatitudeText(deg * M_PI / 180.0, DegDecimal);
        EXPECT_FALSE(decimal.contains('-')) << decimal.toStdString();
    }
}

TEST(NavigationText, TheTimeColumnWritesThreeDigitsOfMilliseconds)
{
    // QvTime lists its seconds before hour and minute, so {2004, 7, 5.006f, 3, 4} reads
    // 03:04:05.006. The 59.999 row must not round up to 60.
    const struct
    {
        QvTime stamp;
        const char* text;
    } cases[] = {
        {{2004, 7, 5.006f, 3, 4}, "2004 7days 03:04:05.006"},
        {{2004, 7, 5.06f, 3, 4}, "2004 7days 03:04:05.060"},
        {{2004, 7, 5.6f, 3, 4}, "2004 7days 03:04:05.600"},
        {{2026, 340, 0.0f, 0, 0}, "2026 340days 00:00:00.000"},
        {{2026, 340, 59.999f, 23, 59}, "2026 340days 23:59:59.999"},
        {{2026, 1, 12.345f, 18, 10}, "2026 1days 18:10:12.345"},
        // Seconds that cannot be a time of day are shown as they came.
        {{2026, 1, std::nanf(""), 18, 10}, "2026 1days 18:10:nan"},
        {{2026, 1, -1.5f, 18, 10}, "2026 1days 18:10:-1.5"},
        {{2026, 1, 1e30f, 18, 10}, "2026 1days 18:10:1e+30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeText(c.stamp), QString::fromLatin1(c.text)) << c.text;
}
