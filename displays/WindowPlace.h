#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

class CSettings;
struct ConfigRect;
class QWidget;

// A display window's stored place and size come from the settings file, which is outside input: whatever
// it holds, the window lands on a screen and no larger than that screen. One rule for every window that
// keeps a place in the settings record.
namespace windowplace
{
// right − left (or bottom − top) of two stored fields: in 64 bits, where no pair of int32 overflows.
constexpr int64_t Span(int32_t from, int32_t to)
{
    return int64_t(to) - int64_t(from);
}

// The geometry for a stored one (left, top, width, height): its size cut to the screen area nearest to
// its top-left corner, but never below minimum; kept where it is when it then lies wholly on the screens
// (across two of them, perhaps), else moved so that the whole window lies on that area. Nothing when the
// stored size is empty (never saved) or there is no screen.
std::optional<QRect> Fit(int64_t left, int64_t top, int64_t width, int64_t height, const QSize& minimum,
                         const QList<QRect>& areas);
std::optional<QRect> Fit(const ConfigRect& stored, const QSize& minimum, const QList<QRect>& areas);

// The available areas of the screens the program has.
QList<QRect> ScreenAreas();

// Gives the window (inside its frame) the fitted geometry of a stored rectangle; false leaves it as it was.
bool Restore(QWidget& window, const ConfigRect& stored);
// Moves the window's frame to the fitted place of a stored top-left corner, keeping its size.
bool MoveTo(QWidget& window, int32_t left, int32_t top);
// The rectangle to store for the window's geometry (inside its frame).
ConfigRect Stored(const QWidget& window);

// Whether the settings hold a place for display window index (0..9): a rectangle that is not empty, or
// a corner other than the one a fresh settings file holds.
bool HasStoredPlace(CSettings& settings, int index);

// Frames of the given sizes, in order, laid out beside a console's frame on a screen area without
// overlapping it or each other: in columns to the console's right, then below it, then to its left,
// each column filled top down. What finds no room there is cascaded from the area's lower right corner,
// each a step up and to the left of the one before; those lie on the area as far as their sizes allow.
QList<QRect> Tile(const QRect& console, const QList<QSize>& frames, const QRect& area);
} // namespace windowplace
