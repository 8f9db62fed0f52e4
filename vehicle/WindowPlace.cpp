/*
 * Shared font, unit conversion and placement for the vehicle windows.
 */
#include "vehicle/WindowPlace.h"

#include <QWidget>
#include <algorithm>

namespace place
{
QFont DialogFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    return f;
}

QSize FromDialogUnits(int width, int height)
{
    // Division comes last and rounds down: 293 x 168 units give 439 x 273 pixels.
    return QSize(width * 3 / 2, height * 13 / 8);
}

void MoveTo(QWidget* window, std::int32_t left, std::int32_t top)
{
    constexpr std::int32_t Bound = 32000;
    window->move(std::clamp(left, -Bound, Bound), std::clamp(top, -Bound, Bound));
}
} // namespace place
