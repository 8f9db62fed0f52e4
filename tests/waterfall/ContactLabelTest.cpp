#include "waterfall/ContactLabel.h"

#include <gtest/gtest.h>

namespace
{
const QRectF Canvas(0, 0, 400, 300);
const QSizeF Name(60, 16);

struct Case
{
    const char* what;
    QPointF marker;
    int side;
    QSizeF text;
    bool left;
    QRectF box;
};
} // namespace

TEST(ContactLabel, TheNameGoesWhereItFitsWholeAndNeverPastTheEdges)
{
    const Case cases[] = {
        // Mid-picture: port names to the left of the marker, starboard ones to the right, 9 px above.
        {"port", {200, 150}, -1, Name, true, {130, 133, 60, 16}},
        {"starboard", {200, 150}, 1, Name, false, {210, 133, 60, 16}},
        // At an edge the name crosses to the other side of its marker.
        {"port at the left edge", {30, 150}, -1, Name, false, {40, 133, 60, 16}},
        {"starboard at the right edge", {380, 150}, 1, Name, true, {310, 133, 60, 16}},
        // Near the top or bottom it comes down or up into the picture.
        {"top row", {200, 2}, 1, Name, false, {210, 0, 60, 16}},
        {"bottom row", {200, 299}, -1, Name, true, {130, 282, 60, 16}},
        // Too long for either side: on its own side, in from the edge.
        {"long port name", {100, 150}, -1, {380, 16}, true, {0, 133, 380, 16}},
        {"long starboard name", {300, 150}, 1, {380, 16}, false, {20, 133, 380, 16}},
    };
    for (const Case& c : cases)
    {
        const ContactLabelPlace p = contactlabel::Place(c.marker, c.side, c.text, Canvas);
        EXPECT_EQ(p.leftOfMarker, c.left) << c.what;
        EXPECT_EQ(p.box, c.box) << c.what;
        EXPECT_TRUE(Canvas.contains(p.box)) << c.what;
    }
}
