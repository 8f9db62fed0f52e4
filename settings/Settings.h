#pragma once

#include "settings/DeferredSave.h"
#include "settings/DryEndConfig.h"
#include "settings/FileSections.h"
#include "settings/RecordSections.h"
#include "settings/SettingsFile.h"

#include <vector>

// The console's settings for the whole run: the 741-byte record ("DryEndConfig.cfg", byte for byte as
// the system keeps it) and the settings file beside it (settings/SettingsFile.h), both read once at
// start and seen through typed sections. Each owner is handed the sections it keeps; a change tells the
// section's listeners and the file it lives in is written once, shortly after a burst of changes, and at
// quit. Only the GUI thread uses it.
class CSettings
{
public:
    CSettings();
    // What still waits is written.
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Reads both files. The record follows the store's rules (a missing or unreadable file is replaced
    // by one of defaults); the result is whether its file could be opened, which the sections tell as
    // Loaded().
    bool Load();
    // At quit: the record's file is written whatever happened (as the system does), the other one if
    // anything in it changed.
    void SaveAtQuit();
    // Writes at once what waits in either file.
    void Flush();

    // The sections, by owner.
    TSettingsSection<ConsoleSettings>& Console() { return m_console; }
    TSettingsSection<DisplayFlags>& Displays() { return m_displays; }
    // Display index 0 (HF), 1 (LF) or 2 (sub-bottom); any other index is the HF window's.
    TSettingsSection<WaterfallSettings>& Waterfall(int index);
    TSettingsSection<BathySettings>& Bathy() { return m_bathy; }
    TSettingsSection<ImagerySettings>& Imagery() { return m_imagery; }
    TSettingsSection<AttitudeSettings>& Attitude() { return m_attitude; }
    TSettingsSection<DepthSettings>& Depth() { return m_depth; }
    TSettingsSection<WindowCorner>& Heading() { return m_heading; }
    TSettingsSection<NavigationSettings>& Navigation() { return m_navigation; }
    TSettingsSection<WindowCorner>& TextDisplay() { return m_text; }
    TSettingsSection<ConnectionSettings>& Connection() { return m_connection; }
    TSettingsSection<LoggingSettings>& Logging() { return m_logging; }
    TSettingsSection<MonitoringSettings>& Monitoring() { return m_monitoring; }
    TSettingsSection<EdgeTechSettings>& SidescanHf() { return m_hfSonar; }
    TSettingsSection<EdgeTechSettings>& SidescanLf() { return m_lfSonar; }
    TSettingsSection<EdgeTechSettings>& SubBottom() { return m_sbpSonar; }
    TSettingsSection<TransceiverSettings>& Transceiver() { return m_transceiver; }
    TSettingsSection<FilterSettings>& Filters() { return m_filters; }
    TSettingsSection<ScalingSettings>& Scaling() { return m_scaling; }
    TSettingsSection<MapSettings>& Map() { return m_map; }
    TSettingsSection<MosaicSettings>& Mosaic() { return m_mosaic; }

    // The stores beneath, for the tests and the fuzz targets that look at the bytes.
    CDryEndConfig& Store() { return m_store; }
    CSettingsFile& File() { return m_file; }
    CDeferredSave& RecordSaves() { return m_recordSaves; }
    CDeferredSave& FileSaves() { return m_fileSaves; }

private:
    template <typename Values> using RecordSection = CRecordSection<Values>;
    template <typename Values>
    RecordSection<Values> OverRecord(Values (*read)(const ConfigRecord&),
                                     void (*write)(ConfigRecord&, const Values&));

    CDryEndConfig m_store;
    CSettingsFile m_file;
    bool m_recordLoaded = false;
    CDeferredSave m_recordSaves;
    CDeferredSave m_fileSaves;

    RecordSection<ConsoleSettings> m_console;
    RecordSection<DisplayFlags> m_displays;
    RecordSection<WaterfallSettings> m_hfWaterfall;
    RecordSection<WaterfallSettings> m_lfWaterfall;
    RecordSection<WaterfallSettings> m_sbpWaterfall;
    RecordSection<BathySettings> m_bathy;
    RecordSection<ImagerySettings> m_imagery;
    RecordSection<AttitudeSettings> m_attitude;
    RecordSection<DepthSettings> m_depth;
    RecordSection<WindowCorner> m_heading;
    RecordSection<NavigationSettings> m_navigation;
    RecordSection<WindowCorner> m_text;
    RecordSection<ConnectionSettings> m_connection;
    RecordSection<LoggingSettings> m_logging;
    RecordSection<MonitoringSettings> m_monitoring;
    RecordSection<EdgeTechSettings> m_hfSonar;
    RecordSection<EdgeTechSettings> m_lfSonar;
    RecordSection<EdgeTechSettings> m_sbpSonar;
    RecordSection<TransceiverSettings> m_transceiver;
    RecordSection<FilterSettings> m_filters;

    CFileSection<ScalingSettings> m_scaling;
    CFileSection<MapSettings> m_map;
    CFileSection<MosaicSettings> m_mosaic;

    std::vector<CSettingsSection*> m_recordSections;
};
