#include "playback/XtfPlayer.h"

#include "intake/RecordIntake.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double Pi = std::numbers::pi;
constexpr double DegToRad = Pi / 180.0;
constexpr double KnotsToMetresPerSecond = 1852.0 / 3600.0;
constexpr uint16_t LatLongDegrees = 3;

uint32_t IntervalNs(const XtfChannelSpan& c)
{
    const double ns = double(c.timeDuration) / c.count * 1e9;
    return std::isfinite(ns) && ns >= 1.0 && ns < 1e9 ? uint32_t(std::lround(ns)) : 0;
}

// Seconds of a ping time on a running count of days; false for a day that is not one of its year.
bool Seconds(const QvTime& t, double& seconds)
{
    const QDate first(t.year, 1, 1);
    if (!first.isValid() || t.day < 1 || t.day > first.daysInYear())
        return false;
    seconds = double(first.toJulianDay() + t.day - 1) * 86400.0 + t.hours * 3600.0 + t.minutes * 60.0 +
              double(t.seconds);
    return true;
}

// The channels of the reader's last ping that lie in a line.
int ChannelsOf(const CXtfReader& reader, const XtfLine& line, const XtfChannelSpan* (&sides)[2])
{
    int found = 0;
    for (const XtfChannelSpan& c : reader.Channels())
        if (c.count > 0 && c.first >= line.first && c.first - line.first < line.count)
        {
            if (found < 2)
                sides[found] = &c;
            ++found;
        }
    return found;
}
} // namespace

CXtfPlayer::CXtfPlayer()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
}

bool CXtfPlayer::Open(const std::string& path)
{
    m_hasPrevious = false;
    return m_reader.Open(path, m_notify);
}

void CXtfPlayer::Close()
{
    m_reader.Close();
}

bool CXtfPlayer::Rewind()
{
    m_hasPrevious = false;
    return m_reader.Rewind();
}

void CXtfPlayer::Release()
{
    Stop();
    m_reader.Close();
    m_reader.ReleaseBuffers();
}

void CXtfPlayer::Start(int periodMs)
{
    m_timer.start(std::max(1, periodMs));
}

void CXtfPlayer::Stop()
{
    m_timer.stop();
}

void CXtfPlayer::SetPeriod(int periodMs)
{
    if (m_timer.isActive())
        m_timer.start(std::max(1, periodMs));
}

bool CXtfPlayer::Step()
{
    if (!m_reader.ReadPing())
    {
        // The reader has told the notify window; nothing more will come.
        if (m_reader.AtEnd())
            m_timer.stop();
        return false;
    }
    Deliver();
    return true;
}

bool CXtfPlayer::StepPing()
{
    // Every packet read moves the file on by at least its start, or ends it.
    while (m_reader.IsOpen() && !m_reader.AtEnd())
        if (Step())
            return true;
    return false;
}

QvTime CXtfPlayer::PingTime(const XtfPingInfo& info)
{
    // The two disagree in real files (a day-of-year one day short); the calendar date is the one people
    // read and write, so it stands when it is one.
    const QDate date(info.year, info.month, info.day);
    uint16_t day = 0;
    if (info.year > 0 && date.isValid())
        day = uint16_t(date.dayOfYear());
    else if (info.dayOfYear >= 1 && info.dayOfYear <= 366)
        day = info.dayOfYear;
    return {info.year, day, float(info.second + info.hundredths / 100.0), info.hour, info.minute};
}

bool CXtfPlayer::MakeFix(const QvTime& time, QvNavigation& nav)
{
    const XtfPingInfo info = m_reader.PingInfo();
    const bool finite = std::isfinite(info.latitude) && std::isfinite(info.longitude) &&
                        std::isfinite(info.speed) && std::isfinite(info.depth) &&
                        std::isfinite(info.altitude) && std::isfinite(info.roll) &&
                        std::isfinite(info.pitch) && std::isfinite(info.heading);
    // Positions in metres (or of a file that tells no units) have no place on the globe; 0, 0 is a
    // header the recorder left empty.
    if (m_reader.NavUnits() != LatLongDegrees || !finite || std::abs(info.latitude) > 90.0 ||
        std::abs(info.longitude) > 180.0 || (info.latitude == 0.0 && info.longitude == 0.0))
        return false;
    nav = QvNavigation{};
    nav.subtype = 0;
    nav.stamp = time;
    nav.latitude = info.latitude * DegToRad;
    nav.longitude = info.longitude * DegToRad;
    nav.speed = float(double(info.speed) * KnotsToMetresPerSecond);
    nav.depth = info.depth;
    nav.altitude = info.altitude;
    nav.roll = float(double(info.roll) * DegToRad);
    nav.pitch = float(double(info.pitch) * DegToRad);
    nav.yaw = float(double(info.heading) * DegToRad);
    nav.northingRate = float(double(nav.speed) * std::cos(double(nav.yaw)));
    nav.eastingRate = float(double(nav.speed) * std::sin(double(nav.yaw)));

    double now = 0.0;
    const bool timed = Seconds(time, now);
    const double dt = timed && m_hasPrevious ? now - m_previousTime : 0.0;
    if (dt > 0.0 && dt <= MaxRateGap)
    {
        const QvNavigation& p = m_previous;
        nav.depthRate = float((nav.depth - p.depth) / dt);
        nav.rollRate = float(double(nav.roll - p.roll) / dt);
        nav.pitchRate = float(double(nav.pitch - p.pitch) / dt);
        nav.yawRate = float(std::remainder(double(nav.yaw) - double(p.yaw), 2.0 * Pi) / dt);
    }
    m_hasPrevious = timed;
    m_previousTime = now;
    m_previous = nav;
    return true;
}

void CXtfPlayer::Deliver()
{
    if (!m_sinks)
        return;
    const XtfPingInfo info = m_reader.PingInfo();
    const QvTime time = PingTime(info);
    QvNavigation nav;
    if (MakeFix(time, nav))
        m_sinks->Navigation(nav);

    for (const XtfLine& line : m_reader.Lines())
    {
        const unsigned char* samples = m_reader.LineData(line);
        const XtfChannelSpan* sides[2] = {};
        const int channels = ChannelsOf(m_reader, line, sides);
        if (line.display == 2)
        {
            const uint32_t interval = channels == 1 ? IntervalNs(*sides[0]) : 0;
            m_sinks->SubBottom({time, samples, int(line.count), interval});
            continue;
        }
        SideScanLine out;
        out.sonar = line.display;
        out.samples = samples;
        out.count = int(line.count);
        out.ping.time = time;
        out.ping.number = info.pingNumber;
        // A line of one port and one starboard channel can be placed on the seabed; any other is shown
        // only.
        if (channels == 2 && sides[0]->count + sides[1]->count == line.count)
        {
            out.ping.portSamples = sides[0]->count;
            out.ping.starboardSamples = sides[1]->count;
            out.ping.portIntervalNs = IntervalNs(*sides[0]);
            out.ping.starboardIntervalNs = IntervalNs(*sides[1]);
        }
        // The range is what the file says of its channels; without a slant range, the QV ping's rule.
        float slant = 0.0f;
        for (int i = 0; i < std::min(channels, 2); ++i)
            if (std::isfinite(sides[i]->slantRange))
                slant = std::max(slant, sides[i]->slantRange);
        out.ping.rangeMetres =
            slant > 0.0f && slant < 1e6f
                ? int32_t(std::lround(slant))
                : CRecordIntake::ReadOutRange(out.ping.portIntervalNs, out.ping.starboardIntervalNs,
                                              out.ping.portSamples, out.ping.starboardSamples);
        m_sinks->SideScan(out);
    }
}
