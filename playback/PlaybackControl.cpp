#include "playback/PlaybackControl.h"

#include "intake/RecordIntake.h"
#include "platform/MessageBoxService.h"

#include <QDate>
#include <QFile>
#include <cmath>

namespace
{
std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

constexpr double Pi = 3.14159265358979323846;

uint32_t IntervalNs(const XtfChannelSpan& c)
{
    const double ns = double(c.timeDuration) / c.count * 1e9;
    return std::isfinite(ns) && ns >= 1.0 && ns < 1e9 ? uint32_t(std::lround(ns)) : 0;
}

// A side-scan line of an XTF ping: its port and starboard channels, its time and, when the file keeps
// positions in degrees, the navigation in its header. False when the line is not one channel pair.
bool XtfSonarPing(const CXtfReader& reader, const XtfLine& line, SonarPing& ping)
{
    const XtfChannelSpan* sides[2] = {};
    int found = 0;
    for (const XtfChannelSpan& c : reader.Channels())
        if (c.count > 0 && c.first >= line.first && c.first - line.first < line.count)
        {
            if (found == 2)
                return false;
            sides[found++] = &c;
        }
    if (found != 2 || sides[0]->count + sides[1]->count != line.count)
        return false;
    const XtfPingInfo info = reader.PingInfo();
    uint16_t day = info.dayOfYear;
    if (day == 0)
    {
        const QDate date(info.year, info.month, info.day);
        day = date.isValid() ? uint16_t(date.dayOfYear()) : 0;
    }
    ping.time = {info.year, day, float(info.second + info.hundredths / 100.0), info.hour, info.minute};
    ping.number = info.pingNumber;
    ping.portSamples = sides[0]->count;
    ping.starboardSamples = sides[1]->count;
    ping.portIntervalNs = IntervalNs(*sides[0]);
    ping.starboardIntervalNs = IntervalNs(*sides[1]);
    constexpr uint16_t LatLongDegrees = 3;
    const bool placed = reader.NavUnits() == LatLongDegrees && std::abs(info.latitude) <= 90.0 &&
                        std::abs(info.longitude) <= 180.0 && std::isfinite(info.heading) &&
                        std::isfinite(info.altitude) && !(info.latitude == 0.0 && info.longitude == 0.0);
    if (placed)
    {
        ping.hasPose = true;
        ping.latitude = info.latitude * Pi / 180.0;
        ping.longitude = info.longitude * Pi / 180.0;
        ping.heading = double(info.heading) * Pi / 180.0;
        ping.altitude = info.altitude;
    }
    return true;
}
} // namespace

CPlaybackControl::CPlaybackControl(CConsoleState& state, CRecordIntake& intake, IDisplayRecords& displays,
                                   IMessageBoxService& boxes)
    : m_state(state), m_intake(intake), m_displays(displays), m_boxes(boxes)
{
}

void CPlaybackControl::Init()
{
    m_player.Init(&m_intake, &CRecordIntake::DataCallback);
    m_player.SetNotifyWindow(&m_state);
}

void CPlaybackControl::OpenPlaybackFile(bool multiFile, const QString& path, int periodMs)
{
    m_state.SetMultiFile(multiFile);
    // A list that ran to its end is over once another file is chosen: "Play" must start this one,
    // not open the old list's first file again.
    m_state.ClearAllFilesDone();
    const QString upper = path.toUpper();
    if (upper.contains(QLatin1String("XTF")))
    {
        m_player.Close();
        if (m_reader.Open(LocalPath(path), &m_state))
        {
            m_kind = Xtf;
            m_period = periodMs;
            return;
        }
        m_kind = None;
        m_boxes.Show(nullptr, QStringLiteral("File could not be opened for reading"));
    }
    else if (upper.contains(QLatin1String("SQV")))
    {
        m_reader.Close();
        m_player.Close();
        if (m_player.Open(LocalPath(path)))
        {
            m_kind = Qv;
            m_period = periodMs;
            return;
        }
        m_kind = None;
        m_boxes.Show(nullptr, QStringLiteral("Error opening QV file"));
    }
    else
    {
        m_boxes.Show(nullptr, QStringLiteral("File Type Not Recognized"));
    }
}

void CPlaybackControl::SetPlaybackPeriod(int periodMs)
{
    m_period = periodMs;
    if (m_kind == None || !m_state.Playing())
        return;
    if (m_kind == Xtf)
        m_state.RestartPlaybackTimer(periodMs);
    else
        m_player.SetPeriod(periodMs);
}

void CPlaybackControl::ClosePlaybackFiles()
{
    // A playback must not run on into a closed file: it would end at once with a false "completed".
    if (m_state.Playing())
        m_state.StopPlayback();
    if (m_kind == Qv)
        m_player.Close();
    if (m_kind == Xtf)
        m_reader.Close();
    m_kind = None;
}

void CPlaybackControl::Release()
{
    m_player.Release();
    m_reader.Close();
    m_reader.ReleaseBuffers();
    m_kind = None;
}

void CPlaybackControl::StartQv(int periodMs)
{
    m_player.Start(periodMs);
}

void CPlaybackControl::XtfStep()
{
    if (!m_reader.ReadPing())
        return;
    for (const XtfLine& line : m_reader.Lines())
    {
        SonarPing ping;
        if (line.display <= 1 && XtfSonarPing(m_reader, line, ping))
            m_displays.AddSonarPing(line.display, m_reader.LineData(line), int(line.count), ping);
        else
            m_displays.AddSonarLine(line.display, m_reader.LineData(line), int(line.count));
    }
}

void CPlaybackControl::MarkEnd()
{
    m_endSeen = true;
    // Stopped by the operator while the end was on its way: no later stop would rewind the file.
    if (!m_state.Playing())
        Stop();
}

void CPlaybackControl::Stop()
{
    if (m_kind == Xtf)
    {
        // Before any end of a file a stop only pauses: the next "Play" goes on from this ping.
        if (m_endSeen && !m_reader.Rewind())
            m_kind = None;
    }
    else if (m_kind == Qv)
    {
        m_player.Stop();
        if (!m_player.Rewind())
            m_kind = None;
    }
}
