// The XTF recording's pings into the map, as the playback gives them: each side-scan ping's header
// navigation as a fix, then its line. For the tests of the map over the real recording.
#pragma once

#include "contacts/NavigationTrack.h"
#include "map/SurveyMap.h"
#include "playback/XtfReader.h"

#include <QDate>
#include <QFile>
#include <QObject>
#include <cmath>
#include <numbers>
#include <vector>

namespace xtffeed
{
// Fixes fed (the file's own navigation, in order; a ping without a position gives none); -1 when the
// file cannot be opened.
inline int Feed(const QString& path, CSurveyMap& map, std::vector<GeoFix>* fixes = nullptr)
{
    QObject window;
    CXtfReader reader;
    if (!reader.Open(QFile::encodeName(path).toStdString(), &window))
        return -1;
    int fed = 0;
    while (!reader.AtEnd())
    {
        if (!reader.ReadPing())
            continue;
        const XtfPingInfo info = reader.PingInfo();
        uint16_t day = info.dayOfYear;
        if (day == 0)
            day = uint16_t(QDate(info.year, info.month, info.day).dayOfYear());
        const QvTime time{info.year, day, float(info.second + info.hundredths / 100.0), info.hour,
                          info.minute};
        GeoFix fix;
        // As the playback takes them: positions in degrees, and 0, 0 for none yet.
        if (reader.NavUnits() != 3 || !QvTimeToSeconds(time, fix.time) ||
            (info.latitude == 0.0 && info.longitude == 0.0))
            continue;
        fix.latitude = info.latitude;
        fix.longitude = info.longitude;
        fix.heading = info.heading * std::numbers::pi / 180.0;
        fix.altitude = info.altitude;
        map.AddFix(fix);
        if (fixes)
            fixes->push_back(fix);
        ++fed;
        for (const XtfLine& line : reader.Lines())
        {
            if (line.display > 1)
                continue;
            const XtfChannelSpan* sides[2] = {};
            int found = 0;
            for (const XtfChannelSpan& c : reader.Channels())
                if (c.count > 0 && c.first >= line.first && c.first - line.first < line.count && found < 2)
                    sides[found++] = &c;
            if (found != 2)
                continue;
            SideScanLine ping;
            ping.sonar = line.display;
            ping.samples = reader.LineData(line);
            ping.count = int(line.count);
            ping.ping.time = time;
            ping.ping.number = info.pingNumber;
            ping.ping.portSamples = sides[0]->count;
            ping.ping.starboardSamples = sides[1]->count;
            ping.ping.portIntervalNs = uint32_t(std::lround(sides[0]->timeDuration / sides[0]->count * 1e9));
            ping.ping.starboardIntervalNs =
                uint32_t(std::lround(sides[1]->timeDuration / sides[1]->count * 1e9));
            map.OnSideScan(ping);
        }
    }
    return fed;
}
} // namespace xtffeed
