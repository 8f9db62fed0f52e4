#include "waterfall/ContactLabel.h"

#include <algorithm>

namespace contactlabel
{
ContactLabelPlace Place(const QPointF& marker, int side, const QSizeF& text, const QRectF& canvas)
{
    const double w = text.width(), h = text.height();
    const double leftX = marker.x() - Offset - w, rightX = marker.x() + Offset;
    const bool fitsLeft = leftX >= canvas.left();
    const bool fitsRight = rightX + w <= canvas.right();
    bool left = side < 0;
    if (left && !fitsLeft && fitsRight)
        left = false;
    else if (!left && !fitsRight && fitsLeft)
        left = true;
    // A name too long for either side stays on its own side, pushed in from the edge it would pass.
    double x = left ? leftX : rightX;
    x = std::max(canvas.left(), std::min(x, canvas.right() - w));
    double y = marker.y() - Rise - h / 2.0;
    y = std::max(canvas.top(), std::min(y, canvas.bottom() - h));
    return {QRectF(x, y, w, h), left};
}
} // namespace contactlabel
