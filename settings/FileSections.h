#pragma once

#include <QJsonObject>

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
