#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where a contact's name goes beside its marker on the waterfall: on the side of its channel (a port
// contact's name to the left of the marker, a starboard one's to the right) where the name fits whole,
// else on the other side, and never past the picture's edges.
struct ContactLabelPlace
{
    QRectF box;
    bool leftOfMarker = false; // the name is then aligned to the box's right edge, towards the marker
};

namespace contactlabel
{
// Between the marker's centre and the near edge of its name.
constexpr double Offset = 10.0;
// The name's centre line sits this far above the marker's centre.
constexpr double Rise = 9.0;

// side < 0: port. text: the name's size; canvas: the picture the name must stay in.
ContactLabelPlace Place(const QPointF& marker, int side, const QSizeF& text, const QRectF& canvas);
} // namespace contactlabel
