// The XTF recording played through the road into the map, as the playback plays it: the XTF player
// delivers each ping's navigation and its side-scan lines into the sinks the map subscribes to. For the
// tests of the map over the real recording.
#pragma once

#include "contacts/NavigationTrack.h"
#include "intake/RecordSinks.h"
#include "map/SurveyMap.h"
#include "playback/XtfPlayer.h"

#include <QFile>
#include <cmath>
#include <numbers>
#include <vector>

namespace xtffeed
{
// Every fix the player delivered, as the map takes it (degrees).
class CFixTap : public INavigationSink
{
public:
    std::vector<GeoFix> fixes;
    void OnNavigation(const QvNavigation& nav) override
    {
        GeoFix f;
        if (!QvTimeToSeconds(nav.stamp, f.time))
            f.time = std::nan("");
        f.latitude = nav.latitude * 180.0 / std::numbers::pi;
        f.longitude = nav.longitude * 180.0 / std::numbers::pi;
        f.heading = nav.yaw;
        f.altitude = nav.altitude;
        fixes.push_back(f);
    }
};

// Pings played; -1 when the file cannot be opened.
inline int Feed(const QString& path, CSurveyMap& map, std::vector<GeoFix>* fixes = nullptr)
{
    CRecordSinks sinks;
    CFixTap tap;
    sinks.SubscribeAll(&map);
    sinks.Subscribe(&tap);
    CXtfPlayer player;
    player.SetSinks(&sinks);
    if (!player.Open(QFile::encodeName(path).toStdString()))
        return -1;
    int pings = 0;
    while (player.StepPing())
        ++pings;
    if (fixes)
        *fixes = tap.fixes;
    return pings;
}
} // namespace xtffeed
