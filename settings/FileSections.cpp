#include "settings/FileSections.h"

#include "settings/SettingsFile.h"

namespace
{
constexpr const char* ScalingKeys[ScalingSettings::SonarCount] = {"hf", "lf", "sbp"};
} // namespace

ScalingSettings ScalingSettings::FromJson(const QJsonObject& o)
{
    ScalingSettings s;
    for (int i = 0; i < SonarCount; ++i)
        s.on[size_t(i)] = storedvalue::Bool(o, ScalingKeys[i], false);
    return s;
}

QJsonObject ScalingSettings::ToJson() const
{
    QJsonObject o;
    for (int i = 0; i < SonarCount; ++i)
        o.insert(QLatin1String(ScalingKeys[i]), on[size_t(i)]);
    return o;
}
