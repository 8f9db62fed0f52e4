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

MosaicSettings MosaicSettings::FromJson(const QJsonObject& o)
{
    MosaicSettings s;
    s.sonar = storedvalue::Int(o, "sonar", 0, 1, s.sonar);
    s.showMosaic = storedvalue::Bool(o, "showMosaic", s.showMosaic);
    s.showDepth = storedvalue::Bool(o, "showDepth", s.showDepth);
    s.mosaicOpacity = storedvalue::Int(o, "mosaicOpacity", 0, 100, s.mosaicOpacity);
    s.depthOpacity = storedvalue::Int(o, "depthOpacity", 0, 100, s.depthOpacity);
    // A cell of 1 cm to 100 m, or 0 for the sonar's own.
    s.cellCm = storedvalue::Int(o, "cellCm", 0, 10000, s.cellCm);
    s.depthCellCm = storedvalue::Int(o, "depthCellCm", 1, 10000, s.depthCellCm);
    s.overlap = storedvalue::Int(o, "overlap", 0, 2, s.overlap);
    return s;
}

QJsonObject MosaicSettings::ToJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("sonar"), sonar);
    o.insert(QLatin1String("showMosaic"), showMosaic);
    o.insert(QLatin1String("showDepth"), showDepth);
    o.insert(QLatin1String("mosaicOpacity"), mosaicOpacity);
    o.insert(QLatin1String("depthOpacity"), depthOpacity);
    o.insert(QLatin1String("cellCm"), cellCm);
    o.insert(QLatin1String("depthCellCm"), depthCellCm);
    o.insert(QLatin1String("overlap"), overlap);
    return o;
}
