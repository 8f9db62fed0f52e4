#include "platform/ColourRef.h"
#include "vehicle/ChartMath.h"
#include "vehicle/TimeSeriesPlot.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

QRgb Rgb(std::uint32_t c)
{
    return colour::ToQColor(c).rgb();
}

// A chart on no window, with line 1 drawn in red on white, 400 pixels wide.
struct Chart
{
    CTimeSeriesPlot plot;
    Chart(unsigned history = 2000)
    {
        plot.Init(nullptr, history);
        plot.SetLineEnabled(1, true);
    }
    void Add(const std::vector<float>& values, int line = 1)
    {
        for (float v : values)
            plot.AddValue(v, line);
    }
    const QImage& Paint(int width, int height) { return plot.Paint(0, 0, width, height); }
};

// Rows of column x in the line's colour.
std::vector<int> LineRows(const QImage& image, int x, std::uint32_t colour)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == Rgb(colour))
            rows.push_back(y);
    return rows;
}
} // namespace

TEST(ChartMapping, WholeValuesLandOnTheirAsymmetricRowsAndOthersInBetween)
{
    const struct
    {
        float value;
        double row;
    } cases[] = {// Whole values: 361 for 0, 359 - 2n above, 362 - 2n below.
                 {0.0f, 361},
                 {1.0f, 357},
                 {-1.0f, 364},
                 {2.0f, 355},
                 {-2.0f, 366},
                 {180.0f, -1},
                 {-180.0f, 722},
                 // Between them, in proportion: no value is cut to a whole unit.
                 {0.5f, 359},
                 {-0.5f, 362.5},
                 {0.25f, 360},
                 {1.5f, 356},
                 {-1.5f, 365},
                 {179.5f, 0},
                 {-179.5f, 721},
                 // Nothing to draw, or far off the chart.
                 {NaN, 361},
                 {Inf, 359 - 2000},
                 {-Inf, 362 + 2000},
                 {1e30f, 359 - 2000}};
    for (const auto& c : cases)
        EXPECT_NEAR(chart::Row(c.value), c.row, 1e-4) << c.value;
    // A value crossing zero moves smoothly, and a larger value always lies higher.
    double previous = chart::Row(-3.0f);
    for (int i = -299; i < 300; ++i)
    {
        const float v = i / 100.0f;
        const double row = chart::Row(v);
        EXPECT_LT(row, previous) << v;
        EXPECT_LT(previous - row, 0.05) << v;
        previous = row;
    }
}

TEST(ChartMapping, ScaleBandsStayWithinTheTraceImage)
{
    const struct
    {
        int scale, top, height;
    } cases[] = {{180, 0, 722},
                 {5, 350, 22},
                 {15, 330, 62},
                 {90, 180, 362},
                 {0, 360, 2},
                 // A damaged settings file: no band outside the image.
                 {200, 0, 722},
                 {-5, 360, 2}};
    for (const auto& c : cases)
    {
        const chart::Band b = chart::ScaleBand(c.scale);
        EXPECT_EQ(b.top, c.top) << c.scale;
        EXPECT_EQ(b.height, c.height) << c.scale;
    }
    // Zero sits on the middle of every band shown.
    for (int scale : {5, 15, 30, 45, 90, 180})
    {
        const chart::Band b = chart::ScaleBand(scale);
        EXPECT_EQ(b.top + b.height / 2, chart::CentreRow) << scale;
    }
}

TEST(ChartMapping, LabelTicksSitAtAQuarterAndThreeQuarters)
{
    EXPECT_EQ(chart::UpperTickRow(100), 26);
    EXPECT_EQ(chart::LowerTickRow(100), 76);
    EXPECT_EQ(chart::UpperTickRow(722), 181);
    EXPECT_EQ(chart::LowerTickRow(722), 543);
    EXPECT_EQ(chart::UpperTickRow(0), 1);
}

TEST(TimeSeriesPlot, HistoryKeepsTheNewestValuesAndOnlyTheNewestShow)
{
    Chart c(1280);
    // 1,181 values of 50, then 100 of -50: 1,281 in all.
    for (int i = 0; i < 1181; ++i)
        c.plot.AddValue(i == 0 ? 7.0f : 50.0f, 1);
    for (int i = 0; i < 100; ++i)
        c.plot.AddValue(-50.0f, 1);
    const auto& h = c.plot.History(1);
    ASSERT_EQ(h.size(), 1280u);
    EXPECT_EQ(h.front(), 50.0f) << "the first value is gone";
    EXPECT_EQ(h.back(), -50.0f);
    EXPECT_TRUE(c.plot.History(2).empty());
    EXPECT_TRUE(c.plot.History(5).empty());

    // A pane 400 wide shows the newest 100 values: all of them -50, at scale 180 row for row.
    c.plot.SetScale(180);
    const QImage& img = c.Paint(400, 722);
    for (int x : {8, 100, 200, 300, 390})
    {
        const auto rows = LineRows(img, x, 0x0000FF);
        ASSERT_FALSE(rows.empty()) << x;
        EXPECT_LE(rows.front(), int(chart::Row(-50.0f))) << x;
        EXPECT_GE(rows.back(), int(chart::Row(-50.0f)) - 1) << x;
        EXPECT_LT(rows.back() - rows.front(), 3) << x;
    }
}

TEST(TimeSeriesPlot, TheLineRunsWhereTheMappingPutsItsValues)
{
    // Runs of six equal values, 4 pixels apart: at a run's middle the line is flat at its value's height.
    // Scale 180 on 722 rows shows the trace rows one to one; scale 2 stretches each row to 20 pixels, and
    // values a tenth of a unit apart (a rate in m/s) still draw at their own heights.
    const struct
    {
        int scale, height;
        std::vector<float> levels;
    } cases[] = {{180, 722, {0.9f, -0.9f, 1.0f, -1.0f, 12.7f, -33.2f, 90.0f, -170.0f, 0.0f}},
                 {2, 200, {0.0f, 0.3f, 0.6f, 0.9f, -0.5f, -1.5f, 1.25f, -0.2f}},
                 {5, 220, {3.0f, 2.5f, -4.2f, 0.1f}}};
    for (const auto& c : cases)
    {
        Chart chart;
        for (float v : c.levels)
            chart.Add(std::vector<float>(6, v));
        chart.plot.SetScale(c.scale);
        const int width = 400;
        const QImage& img = chart.Paint(width, c.height);
        const size_t count = chart.plot.History(1).size();
        const chart::Band band = chart::ScaleBand(c.scale);
        for (size_t run = 0; run < c.levels.size(); ++run)
        {
            const float v = c.levels[run];
            const int x = chart::PointX(width, CTimeSeriesPlot::XStep, count, run * 6 + 3) - 2;
            const double y = chart::PaneY(chart::Row(v), band.top, band.height, c.height);
            const auto rows = LineRows(img, x, 0x0000FF);
            ASSERT_FALSE(rows.empty()) << "scale " << c.scale << ": " << v;
            // A 2-pixel pen at the value's height: no thicker, however far the band is stretched.
            EXPECT_GE(rows.front(), int(std::floor(y)) - 2) << "scale " << c.scale << ": " << v;
            EXPECT_LE(rows.back(), int(std::ceil(y)) + 1) << "scale " << c.scale << ": " << v;
        }
    }
}

TEST(TimeSeriesPlot, TheChosenBandIsStretchedOntoThePane)
{
    // Scale 5: the band of rows 350..371 (22 rows) fills a pane of 220 rows, 10 pane rows per trace row.
    Chart c;
    c.Add(std::vector<float>(200, 3.0f));
    c.plot.SetScale(5);
    const QImage& img = c.Paint(400, 220);
    const auto rows = LineRows(img, 200, 0x0000FF);
    ASSERT_FALSE(rows.empty());
    // 3.0 is trace row 353, the band's 4th: pane rows 30 to 39, the line on its top edge.
    EXPECT_GE(rows.front(), 28);
    EXPECT_LE(rows.back(), 31);
    // The zero line across the middle and the labels of +/- 2.5 on the ground.
    EXPECT_EQ(img.pixel(200, 110), Rgb(c.plot.AxesColour()));
    EXPECT_EQ(img.pixel(3, chart::UpperTickRow(220)), Rgb(c.plot.AxesColour()));
}

TEST(TimeSeriesPlot, PaneBeforeAnyValueShowsTheEmptyChart)
{
    CTimeSeriesPlot plot;
    plot.Init(nullptr, 100);
    for (int line = 1; line <= 4; ++line)
        plot.SetLineEnabled(line, true);
    plot.SetBackgroundColour(0x373737);
    plot.SetAxesColour(0x00E2E7);
    const QImage& img = plot.Paint(0, 0, 300, 200);
    ASSERT_EQ(img.size(), QSize(300, 200));
    EXPECT_EQ(img.pixel(150, 50), Rgb(0x373737));
    EXPECT_EQ(img.pixel(150, 100), Rgb(0x00E2E7)) << "zero line";
    EXPECT_EQ(img.pixel(1, 50), Rgb(0x00E2E7)) << "left axis";
    // Nothing but the ground and the zero line down the middle column.
    for (int y = 0; y < img.height(); ++y)
        EXPECT_TRUE(img.pixel(150, y) == Rgb(0x373737) || img.pixel(150, y) == Rgb(0x00E2E7)) << y;
    // The labels "90.0" and "-90.0" (scale 180, halved) in the text colour.
    plot.SetTextColour(0xFFFFFF);
    const QImage& labelled = plot.Paint(0, 0, 300, 200);
    for (int row : {chart::UpperTickRow(200), chart::LowerTickRow(200)})
    {
        int lit = 0;
        for (int y = row - 7; y < row + 8; ++y)
            for (int x = 13; x < 50; ++x)
                lit += qGray(labelled.pixel(x, y)) > 150; // antialiased glyphs on the dark ground
        EXPECT_GT(lit, 10) << row;
    }
}

TEST(TimeSeriesPlot, UpdateRedrawsOnEveryIntervalPlusOnethCall)
{
    const struct
    {
        unsigned interval;
        std::vector<int> redrawnCalls; // of 8 calls, counted from 1
    } cases[] = {{0, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, {3, 6}}, {3, {4, 8}}, {5, {6}}, {12, {}}};
    for (const auto& c : cases)
    {
        CTimeSeriesPlot plot;
        plot.SetUpdateInterval(c.interval);
        std::vector<int> redrawn;
        for (int call = 1; call <= 8; ++call)
        {
            const unsigned before = plot.RedrawCount();
            plot.Update();
            if (plot.RedrawCount() != before)
                redrawn.push_back(call);
        }
        EXPECT_EQ(redrawn, c.redrawnCalls) << "interval " << c.interval;
    }
    // A new interval starts counting afresh.
    CTimeSeriesPlot plot;
    plot.SetUpdateInterval(2);
    plot.Update();
    plot.Update();
    plot.SetUpdateInterval(2);
    plot.Update();
    EXPECT_EQ(plot.RedrawCount(), 0u);
}

TEST(TimeSeriesPlot, ColourOfALineThatDoesNotExistChangesNothingButAsksForAnUpdate)
{
    CTimeSeriesPlot plot;
    const unsigned before = plot.RedrawCount();
    plot.SetLineColour(0x123456, 5);
    plot.SetLineColour(0x123456, 0);
    EXPECT_EQ(plot.RedrawCount(), before + 2);
    for (int line = 1; line <= 4; ++line)
        EXPECT_NE(plot.LineColour(line), 0x123456u) << line;
    plot.SetLineColour(0x123456, 3);
    EXPECT_EQ(plot.LineColour(3), 0x123456u);
}

TEST(TimeSeriesPlot, ValuesThatAreNotNumbersLeaveAGapAndNothingIsDrawnOutsideThePane)
{
    Chart c;
    // 20 values of 10, a NaN, 20 more of 10; then infinities far beyond the scale.
    c.Add(std::vector<float>(20, 10.0f));
    c.Add({NaN});
    c.Add(std::vector<float>(20, 10.0f));
    c.Add({Inf, -Inf, 1e38f, -1e38f});
    c.Add(std::vector<float>(10, 10.0f));
    c.plot.SetScale(180);
    const int width = 400;
    const QImage& img = c.Paint(width, 722);
    ASSERT_EQ(img.size(), QSize(width, 722));
    const size_t count = c.plot.History(1).size();
    const int gapX = chart::PointX(width, CTimeSeriesPlot::XStep, count, 20);
    EXPECT_TRUE(LineRows(img, gapX, 0x0000FF).empty()) << "no line through the NaN";
    const int beforeGap = chart::PointX(width, CTimeSeriesPlot::XStep, count, 10);
    EXPECT_FALSE(LineRows(img, beforeGap, 0x0000FF).empty());
    // The infinities draw as steep strokes that leave the pane at its top edge, beside the last 10.
    const int lastX = chart::PointX(width, CTimeSeriesPlot::XStep, count, 40);
    bool reachesTop = false;
    for (int x = lastX - 1; x <= lastX + 1; ++x)
        reachesTop = reachesTop || img.pixel(x, 0) == Rgb(0x0000FF);
    EXPECT_TRUE(reachesTop);
    const auto after = LineRows(img, width - 10, 0x0000FF);
    ASSERT_FALSE(after.empty());
    EXPECT_LE(after.front(), int(chart::Row(10.0f)));
    EXPECT_GE(after.back(), int(chart::Row(10.0f)) - 1);
}

TEST(TimeSeriesPlot, ReleasedResourcesComeBackAtTheNextPaintAndTheHistoryStays)
{
    Chart c;
    c.Add(std::vector<float>(50, -20.0f));
    c.plot.ReleaseResources();
    EXPECT_EQ(c.plot.History(1).size(), 50u);
    EXPECT_TRUE(c.plot.PaneImage().isNull());
    EXPECT_EQ(c.plot.Window(), nullptr);
    const QImage& img = c.Paint(200, 722);
    EXPECT_FALSE(LineRows(img, 150, 0x0000FF).empty());
}
