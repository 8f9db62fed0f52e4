#pragma once

#include <cstddef>

// The strip chart's geometry: where a value lands in the 721-row trace image, which band of it a scale
// shows, and where the scale labels and the values sit across the pane.
namespace chart
{
constexpr int TraceRows = 721;
constexpr int CentreRow = 361;
constexpr int MaxScale = 180;
// Values are cut to this many units before mapping: far enough outside +/-180 to draw as off the chart,
// near enough that no coordinate overflows.
constexpr int ValueLimit = 1000;

// The row of a value, as it is (a rate of 0.3 m/s is not drawn as 0): whole values n land on their
// rows, 361 for 0, 359 - 2n above and 362 - 2n below; a value between two whole ones lies between their
// rows in proportion. Values beyond ValueLimit map as ValueLimit; NaN maps as 0 (callers leave a gap
// instead).
double Row(float value);

// Where a row of the trace image lands on a pane h pixels high that shows the band.
double PaneY(double row, int top, int bandHeight, int paneHeight);

// The band of the trace image a scale shows: from (180 - scale) * 2, 4 * scale + 2 rows high.
// The scale is taken within 0..180 so the band never leaves the image.
struct Band
{
    int top;
    int height;
};
Band ScaleBand(int scale);

// The rows of the two label ticks of a pane h pixels high.
int UpperTickRow(int paneHeight);
int LowerTickRow(int paneHeight);

// x of value i of count stored values (0 the oldest): the newest at paneWidth - xStep.
int PointX(int paneWidth, int xStep, size_t count, size_t i);
// The first of count values whose segment can reach the pane (x > -xStep); older ones lie further left.
size_t FirstVisible(int paneWidth, int xStep, size_t count);
} // namespace chart
