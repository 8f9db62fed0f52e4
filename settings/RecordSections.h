#pragma once

#include "settings/DryEndConfig.h"
#include "settings/SettingsSection.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

// The sections of the 741-byte settings record, each the fields of one owner with the record's own
// types, so that reading a section and storing it unchanged leaves every byte of the file as it was.

// The console's mode box, place and size step.
struct ConsoleSettings
{
    uint32_t mode = 0;
    int32_t left = 0;
    int32_t top = 0;
    uint32_t sizeStep = 0;
    static ConsoleSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// Which display windows are shown, by display index; exactly 1 means shown.
struct DisplayFlags
{
    std::array<uint32_t, 10> shown{};
    static DisplayFlags From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// One waterfall window (HF, LF or sub-bottom): its rectangle and its picture's look.
struct WaterfallSettings
{
    ConfigRect rect{};
    uint32_t palette = 0;
    uint32_t brightness = 0;
    uint32_t contrast = 0;
};

struct BathySettings
{
    uint32_t colour = 0;
    ConfigRect rect{};
    static BathySettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

struct ImagerySettings
{
    ConfigRect rect{};
    static ImagerySettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// The attitude window. The series are in the window's order: roll, pitch, roll rate, pitch rate,
// easting rate, northing rate, depth rate; the charts' values are for chart 1, then chart 2.
struct AttitudeSettings
{
    static constexpr int SeriesCount = 7;
    std::array<uint32_t, SeriesCount> show{};
    std::array<uint32_t, SeriesCount> colour{};
    std::array<uint32_t, 2> background{};
    std::array<uint32_t, 2> axes{};
    std::array<uint32_t, 2> text{};
    std::array<int32_t, 2> scale{};
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t updateRate = 0;
    static AttitudeSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

struct DepthSettings
{
    int32_t left = 0;
    int32_t top = 0;
    uint32_t background = 0;
    uint32_t vessel = 0;
    uint32_t axis = 0;
    uint32_t text = 0;
    uint32_t crossLines = 0;
    uint32_t historyLine = 0;
    static DepthSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// A window that keeps only its corner (the heading and text displays).
struct WindowCorner
{
    int32_t left = 0;
    int32_t top = 0;
};

struct NavigationSettings
{
    int32_t left = 0;
    int32_t top = 0;
    uint32_t format = 0;
    static NavigationSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// The PLC link and the "Setup" page's options.
struct ConnectionSettings
{
    uint32_t plcAddress = 0; // first octet in the most significant byte
    uint32_t plcPort = 0;
    uint32_t syncTime = 0;
    uint32_t queryReportOnConnect = 0;
    uint32_t syncIntervalOn = 0;
    uint32_t syncInterval = 0;
    static ConnectionSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// The PLC's logging limits and its record folder (at most 259 characters are kept).
struct LoggingSettings
{
    uint32_t maxFileSize = 0;
    uint32_t maxLoggingOverlap = 0;
    std::string recordFolder;
    static LoggingSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// The alarm window's options.
struct MonitoringSettings
{
    uint32_t queryAlarmsOnConnect = 0;
    uint8_t autoHealthCheck = 0;
    uint32_t healthCheckInterval = 0;
    static MonitoringSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// One EdgeTech sonar page: the index into its range steps (the sub-bottom profiler's gain steps), its
// power step and, for the sub-bottom profiler only, its ping period in ms.
struct EdgeTechSettings
{
    uint32_t stepIndex = 0;
    uint32_t powerIndex = 0;
    float pingPeriod = 0.0f;
};

// The multibeam's transceiver page; gain lives in memory only and never reaches the file.
struct TransceiverSettings
{
    uint32_t pingEnable = 0;
    float range = 0.0f;
    float power = 0.0f;
    float maxPingRate = 0.0f;
    float pulseWidth = 0.0f;
    float gain = 0.0f;
    static TransceiverSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

struct FilterSettings
{
    float minRange = 0.0f;
    float maxRange = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 0.0f;
    static FilterSettings From(const ConfigRecord& r);
    void Into(ConfigRecord& r) const;
};

// A section over fields of the settings record. A store that leaves the record's bytes as they were is
// no change: nothing is told, nothing saved.
template <typename Values> class CRecordSection final : public TSettingsSection<Values>
{
public:
    using Read = Values (*)(const ConfigRecord&);
    using Write = void (*)(ConfigRecord&, const Values&);

    CRecordSection(ConfigRecord& record, const bool* loaded, std::function<void()> changed, Read read,
                   Write write)
        : TSettingsSection<Values>(loaded, std::move(changed)), m_record(record), m_read(read), m_write(write)
    {
    }

    Values Get() const override { return m_read(m_record); }
    void Set(const Values& values) override
    {
        const ConfigRecord before = m_record;
        m_write(m_record, values);
        if (std::memcmp(&before, &m_record, sizeof before) != 0)
            this->Touched(std::memcmp(&before, &m_record, CDryEndConfig::FileSize) != 0);
    }

private:
    ConfigRecord& m_record;
    Read m_read;
    Write m_write;
};
