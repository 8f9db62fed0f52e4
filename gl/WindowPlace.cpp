/*
 * Copies a window's rectangle to and from a settings record, refusing to restore one that is empty
 * or beyond the coordinate limit.
 */
#include "gl/WindowPlace.h"

#include "settings/DryEndConfig.h"

#include <QWidget>
#include <cstdint>

namespace
{
constexpr int64_t Limit = 32767; // screen coordinates the window system can hold
}

bool RestoreWindowPlace(QWidget& window, const ConfigRect& rect)
{
    // Widened to 64 bits so that right - left cannot overflow for extreme stored values.
    const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    if (right <= left || bottom <= top || left < -Limit || top < -Limit || right > Limit || bottom > Limit)
        return false;
    window.setGeometry(int(left), int(top), int(right - left), int(bottom - top));
    return true;
}

void StoreWindowPlace(const QWidget& window, ConfigRect& rect)
{
    const QRect g = window.geometry();
    // QRect::right() would be one less than left + width; stored this way, 100 with width 460
    // gives 560 and restores to width 460.
    rect = ConfigRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}
