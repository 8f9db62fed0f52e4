#pragma once

#include "waterfall/DibBuffer.h"
#include "waterfall/WaterfallSurface.h"

#include <vector>

// A window stand-in: a settable area, and a copy of the last picture put on screen.
class CFakeSurface : public CWaterfallSurface
{
public:
    explicit CFakeSurface(int width = 0, int height = 0) { SetSize(width, height); }

    void SetSize(int width, int height) { area = ImageRect{0, 0, width, height}; }

    bool Area(ImageRect& out) const override
    {
        out = area;
        return true;
    }
    bool Present(const CDibBuffer& picture, int orientation, const ImageRect& at) override
    {
        ++presents;
        lastOrientation = orientation;
        lastArea = at;
        stride = picture.Stride();
        rows = picture.Rows();
        // The picture as it shows, newest row first, whatever the ring's turn.
        pixels.clear();
        for (uint32_t r = 0; r < rows; ++r)
            pixels.insert(pixels.end(), picture.Row(r), picture.Row(r) + stride);
        return true;
    }

    ImageRect area;
    int presents = 0;
    int lastOrientation = -1;
    ImageRect lastArea;
    uint32_t stride = 0, rows = 0;
    std::vector<uint8_t> pixels;
};
