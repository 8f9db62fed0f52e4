/*
 * Moves a display window to its tile just before its first showing. The layout is recomputed from
 * all existing windows on each such call, and only the requested window is moved.
 */
#include "displays/FirstPlacement.h"

#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"
#include "displays/WindowPlace.h"
#include "settings/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

CFirstPlacement::CFirstPlacement(CDisplayManager& displays, CSettings& settings, const QWidget& console)
    : m_displays(displays), m_settings(settings), m_console(console)
{
}

void CFirstPlacement::BeforeShow(int index)
{
    if (index < 0 || index >= int(m_seen.size()) || m_seen[size_t(index)])
        return;
    // Marked before the checks below, so a call that finds no window or screen is not retried.
    m_seen[size_t(index)] = true;
    CDisplayWindow* window = m_displays.Display(index);
    if (!window || windowplace::HasStoredPlace(m_settings, index))
        return;
    const QRect console = m_console.frameGeometry();
    const QScreen* screen = QGuiApplication::screenAt(console.center());
    // The console's centre may lie off every screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The sonar pictures first, the larger; then the vehicle's windows.
    constexpr int Order[] = {0, 1, 2, 8, 9, 3, 4, 5, 6, 7};
    QList<QSize> frames;
    int slot = -1;
    for (int i : Order)
        if (const CDisplayWindow* w = m_displays.Display(i))
        {
            // Empty slots add no frame, so slot can differ from index: with windows 0, 1 and 3
            // only, index 3 gets slot 2.
            if (i == index)
                slot = int(frames.size());
            frames << w->frameGeometry().size();
        }
    const QList<QRect> tiles = windowplace::Tile(console, frames, screen->availableGeometry());
    // Tile returns one rectangle per frame in the same order, which keeps slot valid here.
    if (slot >= 0)
        window->move(tiles[slot].topLeft());
}
