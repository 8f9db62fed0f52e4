/*
 * Turns three groups of settings into JSON objects and back. Reading starts from a section with
 * its initial values and passes each single value through storedvalue with its key, a fallback
 * and, for numbers, the accepted range; the chart paths are filtered here by hand. Writing checks
 * no ranges and uses the same keys, so a key has to be changed in both directions together.
 */
#include "settings/FileSections.h"

#include "settings/SettingsFile.h"

#include <QJsonArray>

namespace
{
// Position is the index into the on array: 0 is hf, 1 lf, 2 sbp. Both directions walk this table,
// so swapping two entries would hand each switch the other's stored value.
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

MapSettings MapSettings::FromJson(const QJsonObject& o)
{
    MapSettings s;
    // Places far off any screen are brought back onto one where the window is placed.
    constexpr int Far = 1000000;
    s.shown = storedvalue::Bool(o, "shown", false);
    s.left = storedvalue::Int(o, "left", -Far, Far, 0);
    s.top = storedvalue::Int(o, "top", -Far, Far, 0);
    s.width = storedvalue::Int(o, "width", 0, Far, 0);
    s.height = storedvalue::Int(o, "height", 0, Far, 0);
    s.showHf = storedvalue::Bool(o, "showHf", true);
    s.showLf = storedvalue::Bool(o, "showLf", true);
    // A missing key or a value that is no array gives an empty array here, so no chart is loaded.
    const QJsonArray charts = o.value(QLatin1String("charts")).toArray();
    for (const QJsonValue& v : charts)
    {
        // Counts the paths kept, not the entries seen: of 70 entries with 6 repeats, the 64
        // distinct ones all get in.
        if (s.charts.size() >= MaxCharts)
            break;
        // A path that is no text, empty, too long or there twice is left out; the others stand.
        const QString path = v.isString() ? v.toString() : QString();
        if (!path.isEmpty() && path.size() <= MaxPathChars && !s.charts.contains(path))
            s.charts << path;
    }
    return s;
}

QJsonObject MapSettings::ToJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("shown"), shown);
    o.insert(QLatin1String("left"), left);
    o.insert(QLatin1String("top"), top);
    o.insert(QLatin1String("width"), width);
    o.insert(QLatin1String("height"), height);
    o.insert(QLatin1String("showHf"), showHf);
    o.insert(QLatin1String("showLf"), showLf);
    o.insert(QLatin1String("charts"), QJsonArray::fromStringList(charts.mid(0, MaxCharts)));
    return o;
}

MosaicSettings MosaicSettings::FromJson(const QJsonObject& o)
{
    MosaicSettings s;
    // The fallback is the member's own initial value, 60 for depthOpacity for instance, so a
    // default is changed in the struct alone.
    s.sonar = storedvalue::Int(o, "sonar", 0, 1, s.sonar);
    s.showMosaic = storedvalue::Bool(o, "showMosaic", s.showMosaic);
    s.showDepth = storedvalue::Bool(o, "showDepth", s.showDepth);
    s.mosaicOpacity = storedvalue::Int(o, "mosaicOpacity", 0, 100, s.mosaicOpacity);
    s.depthOpacity = storedvalue::Int(o, "depthOpacity", 0, 100, s.depthOpacity);
    // A cell of 1 cm to 100 m, or 0 for the sonar's own.
    s.cellCm = storedvalue::Int(o, "cellCm", 0, 10000, s.cellCm);
    // Starts at 1: unlike cellCm, 0 has no special meaning for the depth grid.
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
