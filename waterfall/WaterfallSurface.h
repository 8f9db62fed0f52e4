#pragma once

#include <cstdint>

class CDibBuffer;

// A drawing area in a window's client coordinates; right and bottom are exclusive.
struct ImageRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// What a waterfall image needs of the window it draws into: the drawing area (the client area, or an
// area control's rectangle) and a way to put the palettised picture on screen.
class CWaterfallSurface
{
public:
    virtual ~CWaterfallSurface() = default;

    // The area to draw into; false when the window is gone.
    virtual bool Area(ImageRect& area) const = 0;
    // Orientation 0: the picture stretched into the area, row 0 at the top; 1: row 0 at the bottom;
    // 2: row 0 at the left edge, sample 0 at the top; 3: row 0 at the right edge, sample 0 at the top.
    // False when the picture could not be put on screen; the screen then stays as it was.
    virtual bool Present(const CDibBuffer& picture, int orientation, const ImageRect& area) = 0;
};
