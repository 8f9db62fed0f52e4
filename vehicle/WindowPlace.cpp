#include "vehicle/WindowPlace.h"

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
    return QSize(width * 3 / 2, height * 13 / 8);
}
} // namespace place
