/*
 * Turns a stored window rectangle or corner into one that suits the screens present now, and turns
 * a live window back into a rectangle to store. Restore and MoveTo both go through Fit, which
 * picks the nearest screen area, limits the size and then keeps or shifts the position. Positions
 * are computed in 64 bits and narrowed to int only once they are known to fit.
 */
#include "displays/WindowPlace.h"

#include "settings/DryEndConfig.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <limits>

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
    // The right edge is left + width, not QRect::right(), which is one less. Left 100 and width
    // 800 store 900, and Span then gives back 800.
    return ConfigRect{g.left(), g.top(), ToInt32(int64_t(g.left()) + g.width()),
                      ToInt32(int64_t(g.top()) + g.height())};
}
} // namespace windowplace
