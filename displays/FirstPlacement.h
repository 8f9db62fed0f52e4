#pragma once

#include <array>

class CDisplayManager;
class CSettings;
class QWidget;

// The first time in a run that a display window is shown, and the settings hold no place for it (a
// fresh settings file), it opens at its own place beside the console, tiled with the others on the
// console's screen, instead of where its constructor left it: on one spot with the rest. Every window
// has its slot, shown or not, so the layout does not depend on the order they are shown in.
class CFirstPlacement
{
public:
    CFirstPlacement(CDisplayManager& displays, CSettings& settings, const QWidget& console);

    // Before window index is shown.
    void BeforeShow(int index);

private:
    CDisplayManager& m_displays;
    CSettings& m_settings;
    const QWidget& m_console;
    std::array<bool, 10> m_seen{};
};
