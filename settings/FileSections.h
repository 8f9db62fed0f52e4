#pragma once

#include <QJsonObject>
#include <QStringList>

#include <array>

// The values of the sections kept in the settings file beside the record (settings/SettingsFile.h).

// The three "EdgeTech Data Scaling" switches of the "Displays" page: high- and low-frequency side-scan,
// sub-bottom profiler.
struct ScalingSettings
{
    static constexpr int SonarCount = 3;
    std::array<bool, SonarCount> on{};

    static ScalingSettings FromJson(const QJsonObject& o);
    QJsonObject ToJson() const;
    bool operator==(const ScalingSettings&) const = default;
};

// The "Survey Map" window: shown or not, its frame's place and size (0 wide: never placed), the charts
// loaded (kept for the next start, in the order added) and the coverage switches.
struct MapSettings
{
    static constexpr int MaxCharts = 64;
    static constexpr int MaxPathChars = 4096;
    bool shown = false;
    int left = 0, top = 0, width = 0, height = 0;
    QStringList charts;
    bool showHf = true, showLf = true;

    static MapSettings FromJson(const QJsonObject& o);
    QJsonObject ToJson() const;
    bool operator==(const MapSettings&) const = default;
};

// The seabed mosaic's options: which side-scan the map shows beneath the track, whether the mosaic and
// the depth grid are shown and how opaque, the cell sizes (0 for the mosaic's: from the sonar's sample
// spacing) and the overlap rule (0 nearest, 1 newest, 2 brightest).
struct MosaicSettings
{
    int sonar = 0; // 0 HF, 1 LF
    bool showMosaic = true, showDepth = true;
    int mosaicOpacity = 100, depthOpacity = 60; // percent
    int cellCm = 0;
    int depthCellCm = 50;
    int overlap = 0;

    static MosaicSettings FromJson(const QJsonObject& o);
    QJsonObject ToJson() const;
    bool operator==(const MosaicSettings&) const = default;
};
