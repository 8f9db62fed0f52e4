#pragma once

#include <QFont>
#include <QSize>

// Sizes of the vehicle windows; their stored places go through displays/WindowPlace.
namespace place
{
// The dialog font the templates were laid out in (8-point "MS Sans Serif"), here its metric match.
QFont DialogFont();
// A template's size in dialog units, in pixels of the system's 8-point dialog font (6 x 13 base units).
QSize FromDialogUnits(int width, int height);
} // namespace place
