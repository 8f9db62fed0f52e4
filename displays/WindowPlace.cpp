#include "displays/WindowPlace.h"

#include "settings/Settings.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <limits>
#include <vector>

namespace windowplace
{
namespace
{
// Far beyond any screen, and small enough that no sum below overflows.
constexpr int64_t Bound = int64_t(1) << 40;

// How far a point lies outside an area, along x plus along y; 0 inside.
int64_t Distance(int64_t x, int64_t y, const QRect& area)
{
    const int64_t dx = x < area.left() ? area.left() - x : x > area.right() ? x - area.right() : 0;
    const int64_t dy = y < area.top() ? area.top() - y : y > area.bottom() ? y - area.bottom() : 0;
    return dx + dy;
}

// A window of extent along an axis, placed at from, on an area [start, start + room).
int PlaceOn(int64_t from, int extent, int start, int room)
{
    // Handled apart because std::clamp needs its lower bound not above its upper one. Otherwise,
    // from 1800 with extent 400 on an area of 1920 starting at 0 gives 1520.
    if (extent >= room)
        return start;
    return int(std::clamp<int64_t>(from, start, int64_t(start) + room - extent));
}

int32_t ToInt32(int64_t v)
{
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
} // namespace

std::optional<QRect> Fit(int64_t left, int64_t top, int64_t width, int64_t height, const QSize& minimum,
                         const QList<QRect>& areas)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    left = std::clamp(left, -Bound, Bound);
    top = std::clamp(top, -Bound, Bound);
    const QRect* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const QRect& area : areas)
    {
        if (area.isEmpty())
            continue;
        const int64_t d = Distance(left, top, area);
        // The strict comparison lets the earlier area win a tie.
        if (d < best)
        {
            best = d;
            nearest = &area;
        }
    }
    if (!nearest)
        return std::nullopt;
    const QRect& area = *nearest;
    // The area's width caps the 64-bit value before the cast, so the cast cannot overflow; the
    // minimum is applied last and wins even over a smaller area.
    const int w = std::max(minimum.width(), int(std::min<int64_t>(width, area.width())));
    const int h = std::max(minimum.height(), int(std::min<int64_t>(height, area.height())));
    // A window that lies wholly on the screens, across two of them perhaps, stays where it was put.
    if (left >= INT_MIN / 2 && left <= INT_MAX / 2 && top >= INT_MIN / 2 && top <= INT_MAX / 2)
    {
        const QRect kept(int(left), int(top), w, h);
        QRegion screens;
        for (const QRect& a : areas)
            screens += a;
        // Subtracting the union of all areas leaves nothing exactly when each pixel of the window
        // is on some screen.
        if (QRegion(kept).subtracted(screens).isEmpty())
            return kept;
    }
    return QRect(PlaceOn(left, w, area.left(), area.width()), PlaceOn(top, h, area.top(), area.height()), w,
                 h);
}

std::optional<QRect> Fit(const ConfigRect& stored, const QSize& minimum, const QList<QRect>& areas)
{
    return Fit(stored.left, stored.top, Span(stored.left, stored.right), Span(stored.top, stored.bottom),
               minimum, areas);
}

QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

bool Restore(QWidget& window, const ConfigRect& stored)
{
    const auto fitted = Fit(stored, window.minimumSize(), ScreenAreas());
    if (fitted)
        window.setGeometry(*fitted);
    return fitted.has_value();
}

bool MoveTo(QWidget& window, int32_t left, int32_t top)
{
    const QSize size = window.frameGeometry().size();
    // The frame's own size is passed as the minimum too, so Fit cannot shrink it and only the
    // corner is used.
    const auto fitted = Fit(left, top, size.width(), size.height(), size, ScreenAreas());
    if (fitted)
        window.move(fitted->topLeft());
    return fitted.has_value();
}

ConfigRect Stored(const QWidget& window)
{
    const QRect g = window.geometry();
    return ConfigRect{g.left(), g.top(), ToInt32(int64_t(g.left()) + g.width()),
                      ToInt32(int64_t(g.top()) + g.height())};
}

bool HasStoredPlace(CSettings& s, int index)
{
    auto rect = [](const ConfigRect& c) { return Span(c.left, c.right) > 0 && Span(c.top, c.bottom) > 0; };
    const ConfigRecord d = DefaultRecord();
    auto corner = [](int32_t left, int32_t top, int32_t freshLeft, int32_t freshTop)
    { return left != freshLeft || top != freshTop; };
    switch (index)
    {
    case 0:
    case 1:
    case 2:
        return rect(s.Waterfall(index).Get().rect);
    case 3:
    {
        const AttitudeSettings a = s.Attitude().Get(), fresh = AttitudeSettings::From(d);
        return corner(a.left, a.top, fresh.left, fresh.top);
    }
    case 4:
    {
        const DepthSettings p = s.Depth().Get(), fresh = DepthSettings::From(d);
        return corner(p.left, p.top, fresh.left, fresh.top);
    }
    case 5:
        return corner(s.Heading().Get().left, s.Heading().Get().top, d.headingLeft, d.headingTop);
    case 6:
    {
        const NavigationSettings n = s.Navigation().Get(), fresh = NavigationSettings::From(d);
        return corner(n.left, n.top, fresh.left, fresh.top);
    }
    case 7:
        return corner(s.TextDisplay().Get().left, s.TextDisplay().Get().top, d.textLeft, d.textTop);
    case 8:
        return rect(s.Bathy().Get().rect);
    case 9:
        return rect(s.Imagery().Get().rect);
    default:
        return true;
    }
}

QList<QRect> Tile(const QRect& console, const QList<QSize>& frames, const QRect& area)
{
    constexpr int Gap = 4;
    constexpr int Cascade = 30;
    // The free parts of the area around the console, in the order they are filled; none overlaps
    // another or the console.
    const QRect regions[] = {
        QRect(QPoint(console.right() + 1 + Gap, area.top()), area.bottomRight()),
        QRect(QPoint(area.left(), console.bottom() + 1 + Gap), QPoint(console.right(), area.bottom())),
        QRect(area.topLeft(), QPoint(console.left() - 1 - Gap, console.bottom())),
    };
    struct Column
    {
        int x, width, y; // y: where the next frame of the column goes
    };
    std::vector<Column> columns[std::size(regions)];
    QList<QRect> placed;
    int cascaded = 0;
    for (const QSize& frame : frames)
    {
        std::optional<QPoint> at;
        for (size_t k = 0; k < std::size(regions) && !at; ++k)
        {
            const QRect& r = regions[k];
            if (r.isEmpty() || frame.height() > r.height())
                continue;
            std::vector<Column>& cs = columns[k];
            // Under the frames of a column it fits: as wide as the column, or the last column while the
            // region has the room.
            for (size_t c = 0; c < cs.size() && !at; ++c)
            {
                const bool last = c + 1 == cs.size();
                const bool fitsAcross =
                    frame.width() <= cs[c].width || (last && cs[c].x + frame.width() - 1 <= r.right());
                if (!fitsAcross || cs[c].y + frame.height() - 1 > r.bottom())
                    continue;
                at = QPoint(cs[c].x, cs[c].y);
                cs[c].y += frame.height() + Gap;
                cs[c].width = std::max(cs[c].width, frame.width());
            }
            const int x = cs.empty() ? r.left() : cs.back().x + cs.back().width + Gap;
            if (!at && x + frame.width() - 1 <= r.right())
            {
                at = QPoint(x, r.top());
                cs.push_back({x, frame.width(), r.top() + frame.height() + Gap});
            }
        }
        if (at)
        {
            placed << QRect(*at, frame);
            continue;
        }
        // No room left beside the console: in the area's far corner, over the tiled windows' lower
        // right rather than over the console or their titles, each a step up and to the left.
        const int64_t step = int64_t(Cascade) * cascaded++;
        placed << QRect(PlaceOn(int64_t(area.right()) + 1 - frame.width() - step, frame.width(), area.left(),
                                area.width()),
                        PlaceOn(int64_t(area.bottom()) + 1 - frame.height() - step, frame.height(),
                                area.top(), area.height()),
                        frame.width(), frame.height());
    }
    return placed;
}
} // namespace windowplace
