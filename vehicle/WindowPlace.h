#pragma once

#include <QFont>
#include <QSize>
#include <cstdint>

class QWidget;

// Sizes and places of the vehicle windows.
namespace place
{
// The dialog font the templates were laid out in (8-point "MS Sans Serif"), here its metric match.
QFont DialogFont();
// A template's size in dialog units, in pixels of the system's 8-point dialog font (6 x 13 base units).
QSize FromDialogUnits(int width, int height);
// Moves a window's frame to a stored left and top; a damaged file cannot throw it beyond the coordinates
// a screen can have.
void MoveTo(QWidget* window, std::int32_t left, std::int32_t top);
} // namespace place
