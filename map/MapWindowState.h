#pragma once

#include <QRect>
#include <QStringList>

template <typename Values> class TSettingsSection;
struct MapSettings;

// What the "Survey Map" window keeps between runs: shown or not, where, the charts loaded and the
// coverage switches.
struct MapWindowState
{
    bool shown = false;
    QRect place; // the window's rectangle inside its frame; empty: never placed
    QStringList charts;
    bool showHf = true, showLf = true;
};

// Where that state lives; the program hands the window one.
class IMapWindowStore
{
public:
    virtual ~IMapWindowStore() = default;
    virtual MapWindowState LoadMapState() = 0;
    virtual void SaveMapState(const MapWindowState& state) = 0;
};

// The store over the map's section of the settings file.
class CMapSettingsStore : public IMapWindowStore
{
public:
    explicit CMapSettingsStore(TSettingsSection<MapSettings>& section) : m_section(section) {}
    MapWindowState LoadMapState() override;
    void SaveMapState(const MapWindowState& state) override;

private:
    TSettingsSection<MapSettings>& m_section;
};
