/*
 * Binds typed sections to two stores: a settings record, reached through pairs of read and write
 * functions, and a settings file, whose sections hold their own values. A record section keeps no
 * copy: Get reads the shared record and Set writes into it, so a fresh load is seen at once. A
 * change to what is stored marks that store's deferred save, which later calls the store's Save.
 * File sections must be registered before Load, and waiting saves written before the sections are
 * destroyed.
 */
#include "settings/Settings.h"

namespace
{
// The record's fields of each waterfall window: 0 HF, 1 LF, 2 sub-bottom.
template <int Slot> WaterfallSettings ReadWaterfall(const ConfigRecord& r)
{
    // The braces fill the members in declaration order. Palette, brightness and contrast share one
    // type, so a swapped pair would still compile.
    if constexpr (Slot == 0)
        return {r.hfRect, r.hfPalette, r.hfBrightness, r.hfContrast};
    else if constexpr (Slot == 1)
        return {r.lfRect, r.lfPalette, r.lfBrightness, r.lfContrast};
    else
        return {r.sbpRect, r.sbpPalette, r.sbpBrightness, r.sbpContrast};
}

template <int Slot> void WriteWaterfall(ConfigRecord& r, const WaterfallSettings& w)
{
    if constexpr (Slot == 0)
    {
        r.hfRect = w.rect;
        r.hfPalette = w.palette;
        r.hfBrightness = w.brightness;
        r.hfContrast = w.contrast;
    }
    else if constexpr (Slot == 1)
    {
        r.lfRect = w.rect;
        r.lfPalette = w.palette;
        r.lfBrightness = w.brightness;
        r.lfContrast = w.contrast;
    }
    else
    {
        r.sbpRect = w.rect;
        r.sbpPalette = w.palette;
        r.sbpBrightness = w.brightness;
        r.sbpContrast = w.contrast;
    }
}

// The EdgeTech pages by run-list kind: 2 SSS HF, 1 SSS LF, 0 SBP (which steps its gain and keeps a
// ping period; the side-scans step their range and have none).
template <int Kind> EdgeTechSettings ReadEdgeTech(const ConfigRecord& r)
{
    if constexpr (Kind == 2)
        return {r.hfRangeIndex, r.hfPowerIndex, 0.0f};
    else if constexpr (Kind == 1)
        return {r.lfRangeIndex, r.lfPowerIndex, 0.0f};
    else
        return {r.sbpGainIndex, r.sbpPowerIndex, r.sbpPingPeriod};
}

// For kinds 2 and 1 a ping period in e is dropped: setting only pingPeriod to 50 there leaves the
// record's bytes alone, so no listener is told and the next Get gives 0.
template <int Kind> void WriteEdgeTech(ConfigRecord& r, const EdgeTechSettings& e)
{
    if constexpr (Kind == 2)
    {
        r.hfRangeIndex = e.stepIndex;
        r.hfPowerIndex = e.powerIndex;
    }
    else if constexpr (Kind == 1)
    {
        r.lfRangeIndex = e.stepIndex;
        r.lfPowerIndex = e.powerIndex;
    }
    else
    {
        r.sbpGainIndex = e.stepIndex;
        r.sbpPowerIndex = e.powerIndex;
        r.sbpPingPeriod = e.pingPeriod;
    }
}

WindowCorner ReadHeading(const ConfigRecord& r)
{
    return {r.headingLeft, r.headingTop};
}

void WriteHeading(ConfigRecord& r, const WindowCorner& c)
{
    r.headingLeft = c.left;
    r.headingTop = c.top;
}

WindowCorner ReadText(const ConfigRecord& r)
{
    return {r.textLeft, r.textTop};
}

void WriteText(ConfigRecord& r, const WindowCorner& c)
{
    r.textLeft = c.left;
    r.textTop = c.top;
}

// Wraps the struct's own From as the plain function pointer a record section holds; Into below
// does the same for a member function.
template <typename Values> Values From(const ConfigRecord& r)
{
    return Values::From(r);
}

template <typename Values> void Into(ConfigRecord& r, const Values& v)
{
    v.Into(r);
}
} // namespace

// The returned section is built directly in the member it initialises, which matters because a
// QObject can be neither copied nor moved. The lambda runs when a Set alters bytes within the
// file's size; a change beyond them tells the listeners but marks no save.
template <typename Values>
CSettings::RecordSection<Values> CSettings::OverRecord(Values (*read)(const ConfigRecord&),
                                                       void (*write)(ConfigRecord&, const Values&))
{
    return RecordSection<Values>(
        m_store.Record(), &m_recordLoaded, [this] { m_recordSaves.MarkChanged(); }, read, write);
}

CSettings::CSettings()
    : m_recordSaves([this] { return m_store.Save(); }), m_fileSaves([this] { return m_file.Save(); }),
      m_console(OverRecord(From<ConsoleSettings>, Into<ConsoleSettings>)),
      m_displays(OverRecord(From<DisplayFlags>, Into<DisplayFlags>)),
      m_hfWaterfall(OverRecord(ReadWaterfall<0>, WriteWaterfall<0>)),
      m_lfWaterfall(OverRecord(ReadWaterfall<1>, WriteWaterfall<1>)),
      m_sbpWaterfall(OverRecord(ReadWaterfall<2>, WriteWaterfall<2>)),
      m_bathy(OverRecord(From<BathySettings>, Into<BathySettings>)),
      m_imagery(OverRecord(From<ImagerySettings>, Into<ImagerySettings>)),
      m_attitude(OverRecord(From<AttitudeSettings>, Into<AttitudeSettings>)),
      m_depth(OverRecord(From<DepthSettings>, Into<DepthSettings>)),
      m_heading(OverRecord(ReadHeading, WriteHeading)),
      m_navigation(OverRecord(From<NavigationSettings>, Into<NavigationSettings>)),
      m_text(OverRecord(ReadText, WriteText)),
      m_connection(OverRecord(From<ConnectionSettings>, Into<ConnectionSettings>)),
      m_logging(OverRecord(From<LoggingSettings>, Into<LoggingSettings>)),
      m_monitoring(OverRecord(From<MonitoringSettings>, Into<MonitoringSettings>)),
      m_hfSonar(OverRecord(ReadEdgeTech<2>, WriteEdgeTech<2>)),
      m_lfSonar(OverRecord(ReadEdgeTech<1>, WriteEdgeTech<1>)),
      m_sbpSonar(OverRecord(ReadEdgeTech<0>, WriteEdgeTech<0>)),
      m_transceiver(OverRecord(From<TransceiverSettings>, Into<TransceiverSettings>)),
      m_filters(OverRecord(From<FilterSettings>, Into<FilterSettings>)),
      m_scaling(QStringLiteral("scaling"), m_file.FromFileFlag(), [this] { m_fileSaves.MarkChanged(); }),
      m_map(QStringLiteral("map"), m_file.FromFileFlag(), [this] { m_fileSaves.MarkChanged(); }),
      m_mosaic(QStringLiteral("mosaic"), m_file.FromFileFlag(), [this] { m_fileSaves.MarkChanged(); })
{
    m_file.Add(m_scaling);
    m_file.Add(m_map);
    m_file.Add(m_mosaic);
    // Load walks this list to tell the listeners. A record section missing from it would still
    // return the new values, but its listeners would go on showing the old ones.
    m_recordSections = {&m_console,    &m_displays, &m_hfWaterfall, &m_lfWaterfall, &m_sbpWaterfall,
                        &m_bathy,      &m_imagery,  &m_attitude,    &m_depth,       &m_heading,
                        &m_navigation, &m_text,     &m_connection,  &m_logging,     &m_monitoring,
                        &m_hfSonar,    &m_lfSonar,  &m_sbpSonar,    &m_transceiver, &m_filters};
}

// Members are destroyed in reverse order of declaration, so the sections go before m_fileSaves and
// m_file do.
CSettings::~CSettings()
{
    // Before the sections go: the file's save reads them.
    Flush();
}

TSettingsSection<WaterfallSettings>& CSettings::Waterfall(int index)
{
    switch (index)
    {
    case 1:
        return m_lfWaterfall;
    case 2:
        return m_sbpWaterfall;
    default:
        return m_hfWaterfall;
    }
}

bool CSettings::Load()
{
    // The flag is set before the rereads, so that a listener asking Loaded() gets this load's
    // answer.
    m_recordLoaded = m_store.Load();
    for (CSettingsSection* s : m_recordSections)
        s->Reread();
    // These sections emit Changed just where a value differs, while the record's sections above
    // emit it unconditionally.
    m_file.Load();
    return m_recordLoaded;
}

void CSettings::SaveAtQuit()
{
    m_recordSaves.SaveNow();
    m_fileSaves.Flush();
}

void CSettings::Flush()
{
    m_recordSaves.Flush();
    m_fileSaves.Flush();
}
