#pragma once

#include <cstdint>

// One colour of a palette built from linear ramps.
struct RampColour
{
    uint8_t r = 0, g = 0, b = 0;
};

// Slots a to b (inclusive) run linearly from one colour to the other: each channel of slot a + j is
// trunc(start + 0.5 + j x step), step = (end - start) / (b - a), 0 when a = b. A later ramp that starts
// on the slot an earlier one ended on takes that slot over.
void FillRamp(RampColour* slots, int a, int b, RampColour from, RampColour to);
