#include "mosaic/RecordingReader.h"

#include "intake/RecordIntake.h"
#include "intake/RecordSinks.h"
#include "netutils/QvFile.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "playback/XtfReader.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <vector>

namespace
{
constexpr double Deg = std::numbers::pi / 180.0;

bool EndsWith(const std::string& s, const char* tail)
{
    const std::string t(tail);
    if (s.size() < t.size())
        return false;
    return std::equal(t.rbegin(), t.rend(), s.rbegin(), [](char a, char b) { return std::tolower(a) == b; });
}

// Nobody to ask: a tool's intake has no link to lose.
class CNoMessageBox : public IMessageBoxService
{
public:
    MsgAnswer Show(QObject*, const QString&, MsgButtons, MsgIcon) override { return MsgAnswer::Ok; }
};

// The intake's receivers as the record sinks: the displays' side of the road delivers the decoded
// side-scan pings, navigation and multibeam records, which go on to the sinks.
class CToSinks : public IDisplayRecords
{
public:
    explicit CToSinks(CRecordSinks& sinks) : m_sinks(sinks) {}
    QvTime time; // of the record being delivered
    void AddSonarLine(int, const unsigned char*, int) override {}
    void AddSonarPing(int index, const unsigned char* samples, int count, const SonarPing& ping) override
    {
        if (index != 0 && index != 1)
            return;
        SideScanLine line;
        line.sonar = index;
        line.samples = samples;
        line.count = count;
        line.ping = ping;
        m_sinks.SideScan(line);
    }
    void ShowSonarRange(int, int) override {}
    void OnNavigation(const QvNavigation& nav) override { m_sinks.Navigation(nav); }
    void OnSonarSettings(const QvSonarSettings& settings) override { m_sinks.MultibeamSettings(settings); }
    void SetBeamSpacing(double) override {}
    void OnBeamAngles(const float* across, uint32_t count) override
    {
        // The displays get the angles from the horizontal; the geometry is taken from straight down.
        m_across.resize(count);
        m_along.assign(count, 0.0f);
        for (uint32_t b = 0; b < count; ++b)
            m_across[b] = float(3.0 * std::numbers::pi / 2.0 - double(across[b]));
        BeamGeometry g;
        g.time = time;
        g.along = m_along.data();
        g.across = m_across.data();
        g.count = count;
        m_sinks.Geometry(g);
    }
    void OnBeamRanges(const float* times, uint32_t count) override
    {
        MultibeamPing p;
        p.time = time;
        p.times = times;
        p.count = count;
        m_sinks.Bathymetry(p);
    }
    void OnImageData(const unsigned char*, uint32_t, uint32_t) override {}

private:
    CRecordSinks& m_sinks;
    std::vector<float> m_along, m_across;
};

recording::Read StreamSqv(const std::string& path, CRecordSinks& sinks,
                          const std::function<void(uint64_t, uint64_t)>& progress)
{
    recording::Read r;
    CQvFile in;
    if (!in.Open(path.c_str(), QV_FILE_READ))
    {
        r.outcome = recording::Outcome::Unreadable;
        r.message = "cannot open " + path;
        return r;
    }
    std::error_code ec;
    const uint64_t total = std::filesystem::file_size(path, ec);
    CNoMessageBox boxes;
    CSystemClock clock;
    CRecordIntake intake(boxes, clock);
    CToSinks to(sinks);
    CRecordIntake::Receivers receivers;
    receivers.displays = &to;
    intake.SetReceivers(receivers);
    // Pings of the EdgeTech sonars brought to one weighting exponent, or the mosaic shows their runs as
    // bands.
    for (int i : {CRecordIntake::HfPort, CRecordIntake::HfStarboard, CRecordIntake::LfPort,
                  CRecordIntake::LfStarboard})
        intake.Scaler(i).SetEnabled(true);
    std::vector<unsigned char> buffer(CRecordIntake::SlotSize);
    unsigned long size = 0;
    while (in.Read(buffer.data(), size, (unsigned long)buffer.size(), false, nullptr))
    {
        if (size >= 40)
        {
            // The header's time at 20: year, day, seconds, hours, minutes.
            const unsigned char* h = buffer.data() + 20;
            to.time.year = uint16_t(h[0] | h[1] << 8);
            to.time.day = uint16_t(h[2] | h[3] << 8);
            uint32_t bits =
                uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
            std::memcpy(&to.time.seconds, &bits, 4);
            to.time.hours = h[8];
            to.time.minutes = h[9];
        }
        CRecordIntake::DataCallback(&intake, buffer.data(), size);
        intake.OnDataReady();
        // Nothing waits on the posted messages: they go, so that a long file holds no pile of them.
        if (++r.records % 256 == 0)
        {
            QCoreApplication::removePostedEvents(&intake);
            if (progress)
                progress(uint64_t(in.Offset()), total);
        }
    }
    QCoreApplication::removePostedEvents(&intake);
    if (progress)
        progress(total, total);
    if (in.StopReason() != CQvFile::Stop::End)
    {
        r.outcome = r.records == 0 ? recording::Outcome::Unreadable : recording::Outcome::Damaged;
        r.message = "the recording is damaged at byte " + std::to_string(in.StopOffset()) +
                    "; what came before it is used";
    }
    return r;
}

recording::Read StreamXtf(const std::string& path, CRecordSinks& sinks,
                          const std::function<void(uint64_t, uint64_t)>& progress)
{
    recording::Read r;
    CXtfReader reader;
    if (!reader.Open(path, nullptr))
    {
        r.outcome = recording::Outcome::Unreadable;
        r.message = "not an XTF file this can read: " + path;
        return r;
    }
    const bool degrees = reader.NavUnits() == 3;
    std::error_code ec;
    const uint64_t total = std::filesystem::file_size(path, ec);
    // The reader does not tell where it is in the file: the progress is told at the end.
    while (!reader.AtEnd())
    {
        const unsigned char* first = reader.ReadPing();
        if (!first)
            continue;
        ++r.records;
        const XtfPingInfo info = reader.PingInfo();
        QvTime t;
        t.year = info.year;
        t.day = info.dayOfYear;
        t.hours = info.hour;
        t.minutes = info.minute;
        t.seconds = float(info.second + info.hundredths / 100.0);
        if (degrees)
        {
            QvNavigation nav;
            nav.stamp = t;
            nav.latitude = info.latitude * Deg;
            nav.longitude = info.longitude * Deg;
            nav.yaw = float(info.heading * Deg);
            nav.altitude = info.altitude;
            nav.depth = info.depth;
            nav.roll = float(info.roll * Deg);
            nav.pitch = float(info.pitch * Deg);
            nav.speed = float(info.speed * 1852.0 / 3600.0);
            sinks.Navigation(nav);
        }
        for (const XtfLine& line : reader.Lines())
        {
            if (line.display != 0 && line.display != 1)
                continue;
            SideScanLine l;
            l.sonar = line.display;
            l.samples = reader.LineData(line);
            l.count = int(line.count);
            l.ping.time = t;
            l.ping.number = info.pingNumber;
            // The line's channels: port first, then starboard.
            const XtfChannelSpan* spans[2] = {nullptr, nullptr};
            int found = 0;
            for (const XtfChannelSpan& c : reader.Channels())
                if (c.first >= line.first && c.first < line.first + line.count && found < 2)
                    spans[found++] = &c;
            if (found != 2)
                continue;
            const auto interval = [&](const XtfChannelSpan& c)
            {
                double seconds =
                    c.timeDuration > 0.0f ? c.timeDuration
                    : c.slantRange > 0.0f
                        ? 2.0 * c.slantRange / (info.soundVelocity > 0.0f ? 2.0 * info.soundVelocity : 1500.0)
                        : 0.0;
                return c.count ? uint32_t(std::llround(seconds / c.count * 1e9)) : 0u;
            };
            l.ping.portSamples = spans[0]->count;
            l.ping.starboardSamples = spans[1]->count;
            l.ping.portIntervalNs = interval(*spans[0]);
            l.ping.starboardIntervalNs = interval(*spans[1]);
            sinks.SideScan(l);
        }
    }
    if (progress)
        progress(total, total);
    if (r.records == 0)
    {
        r.outcome = recording::Outcome::Unreadable;
        r.message = "no sonar ping in " + path;
    }
    return r;
}
} // namespace

namespace recording
{
Read Stream(const std::string& path, CRecordSinks& sinks,
            const std::function<void(uint64_t, uint64_t)>& progress)
{
    if (EndsWith(path, ".xtf"))
        return StreamXtf(path, sinks, progress);
    return StreamSqv(path, sinks, progress);
}
} // namespace recording
