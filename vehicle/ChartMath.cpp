#include "vehicle/ChartMath.h"

#include <algorithm>
#include <cmath>

namespace chart
{
double Row(float value)
{
    if (std::isnan(value))
        return CentreRow;
    const double v = std::clamp(double(value), -double(ValueLimit), double(ValueLimit));
    // Between -1 and 1 the rows of 0 (361), 1 (357) and -1 (364) are joined straight, so a value that
    // crosses zero draws no jump.
    if (v >= 1.0)
        return 359.0 - 2.0 * v;
    if (v <= -1.0)
        return 362.0 - 2.0 * v;
    return v >= 0.0 ? CentreRow - 4.0 * v : CentreRow - 3.0 * v;
}

double PaneY(double row, int top, int bandHeight, int paneHeight)
{
    return (row - top) * paneHeight / std::max(1, bandHeight);
}

Band ScaleBand(int scale)
{
    const int s = std::clamp(scale, 0, MaxScale);
    return Band{(MaxScale - s) * 2, 4 * s + 2};
}

int UpperTickRow(int paneHeight)
{
    // A pane 100 high gives m = 51, so this returns 26 and LowerTickRow 76.
    const int m = paneHeight / 2 + 1;
    return m - m / 2;
}

int LowerTickRow(int paneHeight)
{
    const int m = paneHeight / 2 + 1;
    return m / 2 + m;
}

int PointX(int paneWidth, int xStep, size_t count, size_t i)
{
    return paneWidth - xStep * int(count - i);
}

size_t FirstVisible(int paneWidth, int xStep, size_t count)
{
    if (xStep <= 0)
        return 0;
    // Values with count - i <= paneWidth / xStep + 1 are at x >= -xStep.
    const size_t shown = size_t(std::max(0, paneWidth) / xStep) + 2;
    // The 2 allows one value beyond the bound above: 500 values at step 2 in 300 pixels start at
    // 348.
    return count > shown ? count - shown : 0;
}
} // namespace chart
