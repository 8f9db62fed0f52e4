#include "settings/FileSections.h"

#include "settings/SettingsFile.h"

#include <QJsonArray>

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
    const QJsonArray charts = o.value(QLatin1String("charts")).toArray();
    for (const QJsonValue& v : charts)
    {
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
