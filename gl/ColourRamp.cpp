/*
 * Fills palette slots with linear ramps, each worked out from the start colour so rounding does
 * not accumulate.
 */
#include "gl/ColourRamp.h"

namespace
{
uint8_t Channel(uint8_t start, uint8_t end, int j, int span)
{
    const double step = span == 0 ? 0.0 : (double(end) - double(start)) / span;
    // 0 to 255 over span 63: j = 1 gives 4.55, cut to 4.
    return uint8_t(int(double(start) + 0.5 + j * step));
}
} // namespace

void FillRamp(RampColour* slots, int a, int b, RampColour from, RampColour to)
{
    const int span = b - a;
    for (int j = 0; j <= span; ++j)
        slots[a + j] = {Channel(from.r, to.r, j, span), Channel(from.g, to.g, j, span),
                        Channel(from.b, to.b, j, span)};
}
