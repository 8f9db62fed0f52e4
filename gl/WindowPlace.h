#pragma once

struct ConfigRect;
class QWidget;

// A display window's place in the settings record: its rectangle in screen pixels (left, top, right,
// bottom). A rectangle never saved (empty) or out of all reason leaves the window where it is.
bool RestoreWindowPlace(QWidget& window, const ConfigRect& rect);
void StoreWindowPlace(const QWidget& window, ConfigRect& rect);
