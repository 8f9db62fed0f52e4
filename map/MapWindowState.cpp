/*
 * Carries the map window's state to and from its settings section: loading reads one copy of the
 * section, saving edits it in place.
 */
#include "map/MapWindowState.h"

#include "settings/FileSections.h"
#include "settings/SettingsSection.h"

MapWindowState CMapSettingsStore::LoadMapState()
{
    const MapSettings m = m_section.Get();
    MapWindowState s;
    s.shown = m.shown;
    // A width or height of zero or less leaves the place empty.
    if (m.width > 0 && m.height > 0)
        s.place = QRect(m.left, m.top, m.width, m.height);
    s.charts = m.charts;
    s.showHf = m.showHf;
    s.showLf = m.showLf;
    return s;
}

void CMapSettingsStore::SaveMapState(const MapWindowState& s)
{
    m_section.Change(
        [&](MapSettings& m)
        {
            m.shown = s.shown;
            // An empty rectangle keeps the place stored before.
            if (!s.place.isEmpty())
            {
                m.left = s.place.left();
                m.top = s.place.top();
                m.width = s.place.width();
                m.height = s.place.height();
            }
            // Charts past MaxCharts are dropped from the end.
            m.charts = s.charts.mid(0, MapSettings::MaxCharts);
            m.showHf = s.showHf;
            m.showLf = s.showLf;
        });
}
