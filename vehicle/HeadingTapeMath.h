#pragma once

// Where the compass tape puts its degrees: about 45 degrees across, the first degree at the left of a
// working strip 30 pixels wider than the control on each side, the centre marker on the tick of the
// heading.
namespace tape
{
constexpr int Overhang = 30;

struct Layout
{
    int w;           // working width: control width + 60
    int p;           // pixels per degree, at least 2
    int half;        // (w / 2) / p: degrees from the left edge of the strip to the marker
    int firstDegree; // 0..359, at x = left - 30
    int markerX;     // left - 30 + half * p
};

Layout Compute(int left, int controlWidth, int heading);

// Any whole number of degrees brought into 0..359.
int WrapDegree(long long degree);

// Tick length from an edge of a tape h pixels high: h/3 - t/3 on multiples of 10 (t the large label
// font's height), h/5 on other multiples of 5, h/8 otherwise.
int TickLength(int degree, int h, int t);

// The large labels of 0, 45, 90 ... 315 are red; those of the other multiples of 15 black.
bool IsRedLabel(int degree);
} // namespace tape
