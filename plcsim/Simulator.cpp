/*
 * Simulates the PLC behind the consoles: it owns the scene, the vehicle, the sensors and one
 * worker per record source, and turns command records into acknowledgements, answers and changed
 * settings. Advance collects what the workers made, sorts it by time and passes it through Emit to
 * the tap, the log and the subscribed consoles; after that it handles alarms, disk space and timed
 * health checks. OnRecord is the way in for commands and sends the acknowledgement before any
 * answer. The sources run on worker threads and share the sensors with the commands, so
 * DeviceCommand holds the worker's source mutex. Whatever changes subscriptions, the tap or
 * logging must be followed by UpdateDemand, or the workers go on making records for the old set of
 * takers.
 */
#include "plcsim/Simulator.h"
#include "plcsim/Reports.h"
#include "plcsim/SimClock.h"

#include "netutils/QvAcknowlege.h"
#include "netutils/QvCommand.h"
#include "netutils/QvStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plcsim
{
// What every source needs besides its sensor: the vehicle, who wants what, and the PLC's calendar.
struct SourceContext
{
    // References, not copies: the vehicle and the demand must outlive every source that holds this
    // context.
    const CVehicle& vehicle;
    const CDemand& demand;
    std::function<QvTime(double)> time;
};

namespace
{
const SideScanModel HfModel{10.0, 150.0, 50.0, 18.0, 40.0, 0.012, 30.0};
const SideScanModel LfModel{25.0, 500.0, 75.0, 12.0, 50.0, 0.003, 15.0, 0.15, 0.35};
// PLC seconds between navigation records; the Status answer prints the inverse, 1 / 0.1 = 10 Hz.
constexpr double NavigationInterval = 0.1;

// Stream source for the side-scan sonars (type 3000) and the sub-bottom profiler (type 3001),
// which share the CEdgeTechSonar interface. It adds no settings of its own: ping state and
// interval are read from the sonar at each call, so a command takes effect without the source
// being told.
class CEdgeTechSource : public IStreamSource
{
public:
    CEdgeTechSource(const SourceContext& context, CEdgeTechSonar& sonar, uint32_t type, const char* name)
        : m_context(context), m_sonar(sonar), m_type(type), m_name(name)
    {
        // Builds one blank ping with the full number of samples just to measure its record. The
        // size feeds the estimate of logging time left, so no real ping is needed for it.
        if (type == 3000)
        {
            QvSideScanPing ping;
            ping.port.resize(SideScanSamples);
            ping.starboard.resize(SideScanSamples);
            m_bytes = static_cast<double>(QvBuildSideScan(sonar.Device(), {}, ping).size());
        }
        else
        {
            QvSubBottomPing ping;
            ping.re.resize(SubBottomSamples);
            ping.im.resize(SubBottomSamples);
            m_bytes = static_cast<double>(QvBuildSubBottom(sonar.Device(), {}, ping).size());
        }
    }
    const char* Name() const override { return m_name; }
    double LogBytesPerSecond() const override
    {
        // Bytes per PLC second, 0 while pinging is off. A 60,000-byte ping every 0.2 s counts as
        // 300,000. The floor of 0.0001 s keeps a tiny or zero interval from blowing up the
        // quotient.
        return m_sonar.Settings().pingOn ? m_bytes / std::max(Interval(), 1e-4) : 0.0;
    }
    const char* Unit() const override { return "pings"; }
    double Interval() const override { return m_sonar.PingInterval(); }
    void Make(double t, std::vector<MadeRecord>& out) override
    {
        // The demand is asked before the ping is made, because making it is the costly part.
        // Nothing is added to out when pinging is off or nobody wants the type.
        if (!m_sonar.Settings().pingOn || !m_context.demand.Wants(m_sonar.Device(), m_type))
            return;
        // The zeros are placeholders as far as numbering goes: Emit stamps the sequence number for
        // the tap and the log, and SendTo stamps each console's own.
        out.push_back({t, 0, m_sonar.Device(), m_type,
                       m_sonar.PingRecord(m_context.vehicle.At(t), m_context.time(t), 0)});
    }

private:
    const SourceContext& m_context;
    CEdgeTechSonar& m_sonar;
    uint32_t m_type;
    const char* m_name;
    double m_bytes = 0.0; // one ping as logged
};

// Stream source for the multibeam, whose one ping yields up to four records: settings (7000),
// geometry (7004), bathymetry (7006) and imagery (7011). Each is made only if it is wanted, and
// all carry the same time so that a console can put them together.
class CMultibeamSource : public IStreamSource
{
public:
    CMultibeamSource(const SourceContext& context, CMultibeam& multibeam)
        : m_context(context), m_multibeam(multibeam)
    {
        const uint32_t dev = multibeam.Device();
        // Sums blank versions of all four records, because the estimate is for logging, which
        // takes every type whatever the consoles have subscribed to.
        m_bytes = static_cast<double>(
            multibeam.SettingsRecord({}, 0).size() + multibeam.GeometryRecord({}, 0).size() +
            QvBuildBathymetry(dev, {}, std::vector<float>(MultibeamBeams)).size() +
            QvBuildImagery(dev, {}, MultibeamBeams, MultibeamImageSamples,
                           std::vector<uint8_t>(MultibeamBeams * MultibeamImageSamples))
                .size());
    }
    const char* Name() const override { return "multibeam"; }
    double LogBytesPerSecond() const override
    {
        return m_multibeam.Settings().pingState ? m_bytes / std::max(Interval(), 1e-4) : 0.0;
    }
    const char* Unit() const override { return "pings"; }
    double Interval() const override { return m_multibeam.PingInterval(); }
    void Make(double t, std::vector<MadeRecord>& out) override
    {
        if (!m_multibeam.Settings().pingState)
            return;
        const uint32_t dev = m_multibeam.Device();
        const QvTime time = m_context.time(t);
        auto wants = [&](uint32_t type) { return m_context.demand.Wants(dev, type); };
        if (wants(7000))
            out.push_back({t, 0, dev, 7000, m_multibeam.SettingsRecord(time, 0)});
        if (wants(7004))
            out.push_back({t, 0, dev, 7004, m_multibeam.GeometryRecord(time, 0)});
        // Settings and geometry come without a ping being computed. Only bathymetry or imagery
        // needs one, and when both are wanted they are cut from the same ping, so the travel times
        // and the image agree.
        const bool bathymetry = wants(7006), imagery = wants(7011);
        if (!bathymetry && !imagery)
            return;
        const MultibeamPing ping = m_multibeam.Ping(m_context.vehicle.At(t));
        if (bathymetry)
            out.push_back({t, 0, dev, 7006, QvBuildBathymetry(dev, time, ping.travelTimes, 0)});
        if (imagery)
            out.push_back({t, 0, dev, 7011,
                           QvBuildImagery(dev, time, MultibeamBeams, MultibeamImageSamples, ping.image, 0)});
    }

private:
    const SourceContext& m_context;
    CMultibeam& m_multibeam;
    double m_bytes = 0.0; // one ping's four records as logged
};

// Stream source for the vehicle's navigation. Unlike the sonars it has no ping switch, so its
// share of the logging rate never drops to zero.
class CNavigationSource : public IStreamSource
{
public:
    explicit CNavigationSource(const SourceContext& context)
        : m_context(context), m_bytes(static_cast<double>(QvBuildNavigation(VehicleDevice, {}, {}).size()))
    {
    }
    const char* Name() const override { return "navigation"; }
    double LogBytesPerSecond() const override { return m_bytes / NavigationInterval; }
    const char* Unit() const override { return "records"; }
    double Interval() const override { return NavigationInterval; }
    void Make(double t, std::vector<MadeRecord>& out) override
    {
        if (!m_context.demand.Wants(VehicleDevice, 3100))
            return;
        const VehicleState v = m_context.vehicle.At(t);
        QvNavigation nav;
        nav.subtype = 0;
        // The record header below takes this same stamp, so header and navigation data carry one
        // time.
        nav.stamp = m_context.time(t);
        nav.latitude = v.latitude;
        nav.longitude = v.longitude;
        nav.speed = static_cast<float>(v.speed);
        nav.depth = v.depth;
        nav.altitude = v.altitude;
        nav.roll = static_cast<float>(v.roll);
        nav.pitch = static_cast<float>(v.pitch);
        nav.yaw = static_cast<float>(v.yaw);
        nav.northingRate = static_cast<float>(v.northRate);
        nav.eastingRate = static_cast<float>(v.eastRate);
        nav.depthRate = static_cast<float>(v.depthRate);
        nav.rollRate = static_cast<float>(v.rollRate);
        nav.pitchRate = static_cast<float>(v.pitchRate);
        nav.yawRate = static_cast<float>(v.yawRate);
        out.push_back({t, 0, VehicleDevice, 3100, QvBuildNavigation(VehicleDevice, nav.stamp, nav, 0)});
    }

private:
    const SourceContext& m_context;
    double m_bytes;
};

// The parts of a side-scan ping made at once, on the worker's thread and the team's helpers.
CSideScanSonar::Runner Together(CTeam& team)
{
    // The runner keeps a reference to the team, so the team must exist for as long as the sonar
    // may be asked for a ping.
    return [&team](const std::vector<std::function<void()>>& jobs) { team.Run(jobs); };
}
} // namespace

// Builds from the bottom up, because each layer keeps references to the one before: scene, then
// vehicle and sensors, then the context, the sources and last the workers. Each random generator
// gets its own seed derived from the configured one; with seed 1 the alarms use 38, the faults 20
// and the sensors 2 to 5. The same seed therefore gives the same run without making the generators
// move in step.
CPlcSimulator::CPlcSimulator(const SimConfig& config, ISink* sink)
    : m_config(config), m_sink(sink), m_startUnix(config.startUnix > 0 ? config.startUnix : UnixNow()),
      m_alarms(config.seed * 31 + 7, config.alarms), m_logger(config.dataRoot),
      m_faults(config.seed * 17 + 3, config.faultRate)
{
    m_scene = std::make_unique<CScene>(config.seed);
    m_vehicle = std::make_unique<CVehicle>(*m_scene);
    m_hf = std::make_unique<CSideScanSonar>(
        *m_scene, 11002, HfModel,
        std::vector<std::string>{"HF_540kHz_FM_2ms.spf", "HF_540kHz_CW_20us.spf", "HF_850kHz_CW_10us.spf"},
        config.seed + 1);
    m_lf = std::make_unique<CSideScanSonar>(
        *m_scene, 11001, LfModel,
        std::vector<std::string>{"LF_120kHz_FM_8ms.spf", "LF_120kHz_CW_100us.spf", "LF_230kHz_FM_4ms.spf"},
        config.seed + 2);
    m_sbp = std::make_unique<CSubBottomProfiler>(*m_scene, 11000,
                                                 std::vector<std::string>{"SB_2-16kHz_FM_20ms.spf",
                                                                          "SB_2-12kHz_FM_40ms.spf",
                                                                          "SB_4-24kHz_FM_10ms.spf"},
                                                 config.seed + 3);
    m_multibeam = std::make_unique<CMultibeam>(*m_scene, MultibeamDevice, config.seed + 4);

    // The time function calls UnixTime when a record is made, not now, so it follows the start
    // instant that Live may set later.
    m_context = std::make_unique<SourceContext>(
        SourceContext{*m_vehicle, m_demand, [this](double t) { return QvTimeFromUnix(UnixTime(t)); }});
    // A side-scan ping is the dearest record at the highest rate: its two sides are made at once. Finer
    // splits measured slower on four busy cores, each ping then waiting for its slowest part.
    m_hfTeam = std::make_unique<CTeam>(1);
    m_lfTeam = std::make_unique<CTeam>(1);
    // The runners are in place before any worker exists, so no ping is made while they are being
    // set.
    m_hf->RunPartsWith(Together(*m_hfTeam));
    m_lf->RunPartsWith(Together(*m_lfTeam));
    m_sources[SrcSssHf] = std::make_unique<CEdgeTechSource>(*m_context, *m_hf, 3000, "SSS HF");
    m_sources[SrcSssLf] = std::make_unique<CEdgeTechSource>(*m_context, *m_lf, 3000, "SSS LF");
    m_sources[SrcSbp] = std::make_unique<CEdgeTechSource>(*m_context, *m_sbp, 3001, "SBP");
    m_sources[SrcMultibeam] = std::make_unique<CMultibeamSource>(*m_context, *m_multibeam);
    m_sources[SrcNavigation] = std::make_unique<CNavigationSource>(*m_context);
    // Every log file opens with the multibeam's description and settings as they stand, so that a file
    // played alone draws its swath right. Commands change them on this thread only.
    m_logger.SetFileStart(
        [this](double unixTime)
        {
            const QvTime t = QvTimeFromUnix(unixTime);
            return std::vector<std::vector<unsigned char>>{m_multibeam->ConfigRecord(t, 0),
                                                           m_multibeam->SettingsRecord(t, 0)};
        });
    // Stagger the first records so the streams do not start in one burst.
    for (int s = 0; s < SourceCount; ++s)
        m_workers[s] = std::make_unique<CStreamWorker>(s, *m_sources[s], 0.01 * s);
}

// The workers hold references to the sources, and those to the sensors, so the workers have to end
// before the members are torn down.
CPlcSimulator::~CPlcSimulator()
{
    StopStreams();
}

// Leaves null entries in m_workers. That is why Live and Advance test each worker and why WorkerOf
// may return null for a known device after a stop.
void CPlcSimulator::StopStreams()
{
    for (auto& w : m_workers)
        w.reset();
}

// Switches from made-on-request to free running. The start instant is set before the workers go
// live, since their records take their time from it. From then on Advance only takes what is
// ready, and the workers call wake when there is something to fetch.
void CPlcSimulator::Live(std::function<double()> clock, double rate, double startUnix,
                         std::function<void()> wake)
{
    m_startUnix = startUnix;
    m_live = true;
    m_hfTeam->Background();
    m_lfTeam->Background();
    for (auto& w : m_workers)
        if (w)
            w->Live(clock, rate, wake,
                    [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
}

// Maps a device number to the worker that uses its sensor; null for a number nobody serves.
// DeviceCommand needs it to find the right mutex.
CStreamWorker* CPlcSimulator::WorkerOf(uint32_t device)
{
    switch (device)
    {
    case 11002:
        return m_workers[SrcSssHf].get();
    case 11001:
        return m_workers[SrcSssLf].get();
    case 11000:
        return m_workers[SrcSbp].get();
    case MultibeamDevice:
        return m_workers[SrcMultibeam].get();
    case VehicleDevice:
        return m_workers[SrcNavigation].get();
    default:
        return nullptr;
    }
}

// Null for the multibeam and the vehicle as well as for unknown numbers. DeviceCommand uses that
// null to tell which commands a device can take.
CEdgeTechSonar* CPlcSimulator::EdgeTech(uint32_t device)
{
    switch (device)
    {
    case 11000:
        return m_sbp.get();
    case 11001:
        return m_lf.get();
    case 11002:
        return m_hf.get();
    default:
        return nullptr;
    }
}

// The time of the last Advance, not of the call, so answers to commands stay on the same time line
// as the records. The server advances before it hands over commands, which keeps the two close.
QvTime CPlcSimulator::TimeNow() const
{
    return QvTimeFromUnix(UnixTime(m_now));
}

// A new client starts with no subscriptions and its sequence at zero, so the demand does not
// change and need not be worked out again.
void CPlcSimulator::AddClient(ClientId client)
{
    m_clients[client] = Client{};
}

// The demand is rebuilt without this client, so types that only it had asked for are no longer
// made.
void CPlcSimulator::RemoveClient(ClientId client)
{
    m_clients.erase(client);
    UpdateDemand();
}

void CPlcSimulator::SetTap(std::function<void(const std::vector<unsigned char>&)> tap)
{
    m_tap = std::move(tap);
    UpdateDemand();
}

// Rebuilds the whole set from all clients instead of counting subscriptions: two consoles asking
// for (11002, 3000) give one pair, and it stays until the second has gone too. The tap and the
// logger have no subscription list, so they are passed as a separate flag.
void CPlcSimulator::UpdateDemand()
{
    std::set<std::pair<uint32_t, uint32_t>> wanted;
    for (const auto& [id, c] : m_clients)
        wanted.insert(c.subscriptions.begin(), c.subscriptions.end());
    m_demand.Set(std::move(wanted), m_tap || m_logger.Logging());
}

// Hands one record to its takers in a fixed order: tap, log, consoles. The tap and the log share
// the m_sequence numbering, while each console receives a copy numbered in SendTo. An empty record
// is dropped before the counter moves, so it leaves no gap.
void CPlcSimulator::Emit(MadeRecord& made)
{
    if (made.bytes.empty())
        return;
    Restamp(made.bytes, ++m_sequence);
    if (m_tap)
        m_tap(made.bytes);
    // A write that failed or a file that could not be made safely stops the logging; every console
    // hears of it at once.
    if (!m_logger.Write(made.bytes, UnixTime(made.t)))
    {
        for (const auto& m : LoggingFailed(true))
            Broadcast(m);
        UpdateDemand();
    }
    // Subscriptions are looked at now, not when the record was made: nothing follows an Unsubscribe's
    // acknowledgement.
    for (auto& [id, c] : m_clients)
        if (c.subscriptions.count({made.device, made.type}))
            SendTo(id, c, made.bytes, true);
}

// Takes the record by value because it is renumbered for this one console. Each client has its own
// counter, so it sees 1, 2, 3 whatever the others subscribe to.
void CPlcSimulator::SendTo(ClientId id, Client& client, std::vector<unsigned char> record, bool data)
{
    if (record.empty())
        return;
    Restamp(record, ++client.sequence);
    // Only stream records are damaged here, and only after numbering, so that nothing rewrites the
    // damage. Acknowledgements and answers go out as they are.
    if (data && m_config.faults)
    {
        FaultKind kind;
        record = m_faults.Apply(std::move(record), true, kind);
    }
    m_sink->Send(id, record, data);
}

// Moves the PLC to time t. The steps are ordered: records first, then the clock, then alarms, the
// disk check and timed health checks. A t before the last one is raised to it, so PLC time never
// runs backwards.
void CPlcSimulator::Advance(double t)
{
    if (t < m_now)
        t = m_now;
    std::vector<MadeRecord> made;
    if (m_live)
        for (auto& w : m_workers)
        {
            if (w)
                w->Take(made);
        }
    else
    {
        // All workers are asked before any is waited for, so they work side by side. Asking and
        // collecting one at a time would make them take turns.
        for (auto& w : m_workers)
            if (w)
                w->Request(t);
        for (auto& w : m_workers)
            if (w)
                w->Collect(t, made);
    }
    // In time order, sources in a fixed order at the same instant, so a recording is the same every time.
    std::stable_sort(made.begin(), made.end(),
                     [](const MadeRecord& a, const MadeRecord& b)
                     { return a.t < b.t || (a.t == b.t && a.source < b.source); });
    for (MadeRecord& r : made)
        Emit(r);
    // Set before the alarms and health checks below, because their messages are stamped through
    // TimeNow and should carry the new time.
    m_now = t;
    for (const AlarmMessage& a : m_alarms.Advance(t))
    {
        const std::vector<unsigned char> message = StatusMessage(0, QV_MSG_ALARM, a.mode, a.code, a.text);
        // With faults on, now and then a copy whose text length lies goes first; the sound one follows, so
        // the console's alarm list stays true.
        if (m_config.faults && m_faultDice(m_faultRng) < 0.3)
            Broadcast(m_faults.Damage(message, FaultKind::CountLie));
        Broadcast(message);
    }
    WatchSpace(t);
    for (auto& [id, c] : m_clients)
        if (c.autoHealth && c.nextHealth <= t)
        {
            // Counted from t, not from the missed due time, so a long jump gives one check and no
            // burst: with an interval of 0.5, a check due at 10.0 and an Advance to 12.3, one is
            // sent and the next is due at 12.8.
            c.nextHealth = t + c.healthInterval;
            HealthCheck(id, false);
        }
}

// Answers are sent with data false, which keeps them clear of both the fault injection and the
// limit at which a slow console loses stream records. A client that is gone is passed over
// silently.
void CPlcSimulator::Reply(ClientId client, const std::vector<unsigned char>& record)
{
    const auto it = m_clients.find(client);
    if (it != m_clients.end())
        SendTo(client, it->second, record, false);
}

void CPlcSimulator::Broadcast(const std::vector<unsigned char>& record)
{
    for (auto& [id, c] : m_clients)
        SendTo(id, c, record, false);
}

// Echoes the command's id and code, so that a console can match the acknowledgement to what it
// sent.
std::vector<unsigned char> CPlcSimulator::Ack(uint32_t status, uint32_t id, uint32_t code)
{
    return QvBuildAcknowledge(0, TimeNow(), status, id, static_cast<int32_t>(code));
}

std::vector<unsigned char> CPlcSimulator::StatusMessage(uint32_t device, uint32_t type, uint32_t mode,
                                                        int code, const std::string& text)
{
    return QvBuildStatus(device, TimeNow(), type, mode, code, text);
}

std::vector<unsigned char> CPlcSimulator::LoggingReport()
{
    return StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 3,
                         LoggingText(m_logger.Logging(), m_logger.FileText(), m_logger.FileSizeMB()));
}

// Returns the messages instead of sending them, because the callers differ: Emit broadcasts them
// at once, while SystemCommand adds them to the answers that follow the acknowledgement. The
// logging report is always the first; without a recorded stop it is also the only one.
std::vector<std::vector<unsigned char>> CPlcSimulator::LoggingFailed(bool wasLogging)
{
    std::vector<std::vector<unsigned char>> out;
    out.push_back(LoggingReport());
    const auto& stop = m_logger.LastStop();
    if (!stop)
        return out;
    const std::string what = wasLogging ? "Logging stopped: " : "Logging not started: ";
    std::fprintf(stderr, "plcsim: %s%s (%s%s%s; errno %d)\n", what.c_str(), stop->cause.c_str(),
                 stop->file.empty() ? "no file" : stop->file.c_str(), stop->path.empty() ? "" : ", ",
                 stop->path.c_str(), stop->error);
    // Code 4, the logger as the sensor, "Service Required", the errno as the internal code.
    const std::string text =
        std::to_string(LoggerModule) + ",2," + std::to_string(stop->error) + "," + what + stop->cause;
    for (const AlarmMessage& a : m_alarms.RaiseCondition(4, LoggerModule, text))
        out.push_back(StatusMessage(0, QV_MSG_ALARM, a.mode, a.code, a.text));
    return out;
}

std::vector<std::vector<unsigned char>> CPlcSimulator::ClearLoggingAlarms()
{
    std::vector<std::vector<unsigned char>> out;
    for (const AlarmMessage& a : m_alarms.ClearConditions(std::to_string(LoggerModule) + ","))
        out.push_back(StatusMessage(0, QV_MSG_ALARM, a.mode, a.code, a.text));
    return out;
}

// The sources count per PLC second, but the disk fills in wall time, so the sum is scaled: 400,000
// bytes per PLC second at a rate of 2 are 800,000 per wall second. A rate of zero or less counts
// as 1. It is what logging would write, whether or not it is on.
double CPlcSimulator::LogBytesPerSecond() const
{
    double perPlcSecond = 0.0;
    for (const auto& s : m_sources)
        if (s)
            perPlcSecond += s->LogBytesPerSecond();
    return perPlcSecond * (m_config.rateScale > 0 ? m_config.rateScale : 1.0);
}

// Warns once when the free space falls below LowSpaceSeconds of logging and clears the warning
// when there is room again. m_spaceWarning holds the state between calls: empty means no warning
// is up, otherwise it is the text the alarm was raised with. Because the need follows the present
// rates, switching a sonar on or off can raise or clear it too.
void CPlcSimulator::WatchSpace(double t)
{
    // A recorder writes its own file and no console listens.
    if (m_tap || t < m_nextSpaceCheck)
        return;
    // Once a wall second.
    m_nextSpaceCheck = t + (m_config.rateScale > 0 ? m_config.rateScale : 1.0);
    const std::optional<uint64_t> free = m_freeSpace ? m_freeSpace() : m_logger.FreeBytes();
    if (!free)
        return;
    const double rate = LogBytesPerSecond(), need = rate * LowSpaceSeconds;
    const double freeBytes = static_cast<double>(*free);
    // With a rate of zero the need is zero as well and this test fails, so the division below
    // never has a zero divisor.
    if (m_spaceWarning.empty() && freeBytes < need)
    {
        const double left = freeBytes / rate;
        char text[160];
        // Short times are given in seconds and longer ones in minutes: 90 s left prints as "90 s",
        // 150 s as "2.5 minutes".
        if (left < 120.0)
            std::snprintf(text, sizeof text,
                          "Data disk low: %.1f MB free, %.0f s of logging at the present rates",
                          freeBytes / (1024.0 * 1024.0), left);
        else
            std::snprintf(text, sizeof text,
                          "Data disk low: %.1f MB free, %.1f minutes of logging at the present rates",
                          freeBytes / (1024.0 * 1024.0), left / 60.0);
        const auto messages = m_alarms.RaiseCondition(1, 0, text);
        if (messages.empty())
            return; // the code is disabled: asked again next time
        // Kept only once the alarm was really raised, and kept word for word, since the same text
        // is handed to ClearConditions later.
        m_spaceWarning = text;
        std::fprintf(stderr, "plcsim: %s\n", text);
        for (const AlarmMessage& a : messages)
            Broadcast(StatusMessage(0, QV_MSG_ALARM, a.mode, a.code, a.text));
    }
    // A tenth over the mark before it counts as recovered, so a disk at the mark does not flicker.
    else if (!m_spaceWarning.empty() && freeBytes >= need * 1.1)
    {
        std::fprintf(stderr, "plcsim: data disk space recovered: %.1f MB free\n",
                     freeBytes / (1024.0 * 1024.0));
        // If the need is 1000 MB, the warning comes below 1000 MB and goes only at 1100 MB or
        // more. The text is emptied last, as it is still needed here to find the alarm.
        for (const AlarmMessage& a : m_alarms.ClearConditions(m_spaceWarning))
            Broadcast(StatusMessage(0, QV_MSG_ALARM, a.mode, a.code, a.text));
        m_spaceWarning.clear();
    }
}

std::vector<std::pair<uint32_t, int>> CPlcSimulator::HealthPairs() const
{
    std::vector<std::pair<uint32_t, int>> pairs;
    for (const RunListModule& m : RunListModules())
        pairs.push_back({m.index, m_alarms.Health(m.index)});
    return pairs;
}

// report is true for a Health command and false for a timed check. A timed check that passes sends
// only the passed message and one that fails only the health report; a command gets the report in
// both cases. Passing means every module's value is exactly 1.
void CPlcSimulator::HealthCheck(ClientId client, bool report)
{
    const auto pairs = HealthPairs();
    const bool pass = std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.second == 1; });
    // A failed check shows itself in the health report; only a clean one says it passed.
    if (report || !pass)
        Reply(client, StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 6, HealthText(pairs)));
    if (pass)
        Reply(client, StatusMessage(0, QV_MSG_ALARM, QV_MODE_CLEAR, 0, "System Health Check Passed"));
}

// The link it is meant for has no client entry and so no counter, hence the fixed number 1: it is
// the first record that console gets.
std::vector<unsigned char> CPlcSimulator::LinkRefusal(const std::string& why)
{
    std::vector<unsigned char> notice = StatusMessage(0, QV_MSG_ALARM, QV_MODE_RAISE, 15, why);
    Restamp(notice, 1);
    return notice;
}

// Consoles are told before they are closed, since a closing session takes no more records. The
// sink deals with links not yet accepted, then the log is closed, and only then do the clients go.
// The workers are left running, so a console that connects later is served again.
void CPlcSimulator::Shutdown()
{
    std::vector<unsigned char> notice =
        StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 7, "PLC Shutting Down");
    Broadcast(notice);
    Restamp(notice, 1); // the first and last record of a link not taken up yet
    m_sink->ShuttingDown(notice);
    m_logger.Stop();
    for (const auto& [id, c] : m_clients)
        m_sink->Close(id);
    m_clients.clear();
    UpdateDemand();
}

// Carries out a command for one sensor and returns the status for the acknowledgement. Records for
// the console are added to answers, which OnRecord sends afterwards. Arguments are read first and
// checked once with Failed, so a command with too little data changes nothing. BAD_COMMAND means
// the command itself cannot be used; FAILED means that this device does not take it or refused it.
uint32_t CPlcSimulator::DeviceCommand(uint32_t code, uint32_t device, CQvCommandReader& args,
                                      std::vector<std::vector<unsigned char>>& answers)
{
    const QvTime now = TimeNow();
    // The sensor's worker may be making a ping with it; the command waits for that ping.
    std::unique_lock<std::mutex> sensor;
    // The lock lasts until the method returns, so reading settings for an answer is covered too.
    // Without a worker the lock stays empty and nothing is waited for.
    if (CStreamWorker* worker = WorkerOf(device))
        sensor = std::unique_lock<std::mutex>(worker->SourceMutex());
    CEdgeTechSonar* edge = EdgeTech(device);
    const bool multibeam = device == m_multibeam->Device();
    // Reports the value the multibeam's setter returns rather than the one asked for, so the
    // console shows what the sonar reports back.
    auto remote = [&](uint32_t number, float value)
    { answers.push_back(QvBuildRemoteControl(device, now, number, value)); };
    switch (static_cast<QvCommand>(code))
    {
    case QvCommand::PingEnable:
    {
        const bool on = args.Bool();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        if (multibeam)
            remote(1007, m_multibeam->SetPing(on));
        else if (edge)
            edge->SetPing(on);
        else
            return QV_STATUS_FAILED;
        return QV_STATUS_OK;
    }
    case QvCommand::SetRange:
    case QvCommand::TxPower:
    case QvCommand::PulseWidth:
    case QvCommand::MaxPingRate:
    // These five share one case because each carries a single float. The multibeam has no
    // SetDuration, the other sonars have no PulseWidth or MaxPingRate, and the vehicle takes none
    // of them; each such pairing ends in FAILED.
    case QvCommand::SetDuration:
    {
        const float v = args.F32();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        const auto c = static_cast<QvCommand>(code);
        if (multibeam)
        {
            if (c == QvCommand::SetRange)
                remote(1003, m_multibeam->SetRange(v));
            else if (c == QvCommand::TxPower)
                remote(1005, m_multibeam->SetPowerPercent(v));
            else if (c == QvCommand::PulseWidth)
                remote(1006, m_multibeam->SetPulseWidth(v));
            else if (c == QvCommand::MaxPingRate)
                remote(1004, m_multibeam->SetMaxPingRate(v));
            else
                return QV_STATUS_FAILED;
            return QV_STATUS_OK;
        }
        if (!edge)
            return QV_STATUS_FAILED;
        if (c == QvCommand::SetRange)
            edge->SetRange(v);
        else if (c == QvCommand::TxPower)
            edge->SetPower(v);
        else if (c == QvCommand::SetDuration)
            edge->SetPeriod(v);
        else
            return QV_STATUS_FAILED;
        return QV_STATUS_OK;
    }
    case QvCommand::RxGain:
    {
        // The gain travels as an integer, unlike the float settings above, and is widened only for
        // the multibeam.
        const int32_t g = args.I32();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        if (multibeam)
            remote(1008, m_multibeam->SetGain(static_cast<float>(g)));
        else if (edge)
            edge->SetGain(g);
        else
            return QV_STATUS_FAILED;
        return QV_STATUS_OK;
    }
    case QvCommand::SetPulse:
    {
        const std::string name = args.Text();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        // The null test comes first, so the multibeam and the vehicle fail here without a call.
        return edge && edge->SetPulse(name) ? QV_STATUS_OK : QV_STATUS_FAILED;
    }
    case QvCommand::RangeDepthFilters:
    {
        // The four reads are in one declaration, which C++ evaluates from left to right, so they
        // follow the order in the payload. As arguments of a single call their order would not be
        // fixed.
        const float a = args.F32(), b = args.F32(), c = args.F32(), d = args.F32();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        if (!multibeam)
            return QV_STATUS_FAILED;
        m_multibeam->SetFilters(a, b, c, d);
        // The filters are answered with the complete remote settings record, not with one numbered
        // value as the single settings are.
        answers.push_back(m_multibeam->RemoteSettingsRecord(now, 0));
        return QV_STATUS_OK;
    }
    case QvCommand::BottomDetectFlags:
    {
        const uint32_t flags = args.U32();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        if (!multibeam)
            return QV_STATUS_FAILED;
        m_multibeam->SetFilterFlags(flags);
        answers.push_back(m_multibeam->RemoteSettingsRecord(now, 0));
        return QV_STATUS_OK;
    }
    case QvCommand::GetPulseFiles:
        if (!edge)
            return QV_STATUS_FAILED;
        answers.push_back(
            StatusMessage(device, QV_MSG_REPORT, QV_MODE_CLEAR, 4, PulseFileText(edge->PulseFiles())));
        return QV_STATUS_OK;
    case QvCommand::Status:
    {
        char line[256];
        // Neither edge nor multibeam leaves the vehicle, which lands in the last branch. snprintf
        // cuts the line at 255 characters, so a long pulse name is shortened. The multibeam's rate
        // is the inverse of its interval: 0.05 s prints as 20.0 pings/s.
        if (edge)
            std::snprintf(line, sizeof line, "Device %u: %s, range %.0f m, power %.0f%%, pulse %s", device,
                          edge->Settings().pingOn ? "pinging" : "not pinging", edge->Settings().range,
                          edge->Settings().power, edge->Settings().pulse.c_str());
        else if (multibeam)
            std::snprintf(line, sizeof line, "Device %u: %s, range %.0f m, %.1f pings/s", device,
                          m_multibeam->Settings().pingState ? "pinging" : "not pinging",
                          m_multibeam->Settings().range, 1.0 / m_multibeam->PingInterval());
        else
            std::snprintf(line, sizeof line, "Device %u: navigation at %.0f Hz", device,
                          1.0 / NavigationInterval);
        answers.push_back(StatusMessage(device, QV_MSG_REPORT, QV_MODE_CLEAR, 5, line));
        return QV_STATUS_OK;
    }
    // Acknowledged without changing any setting.
    case QvCommand::Reset:
        return QV_STATUS_OK;
    case QvCommand::QueryCapabilities:
        if (!multibeam)
            return QV_STATUS_FAILED;
        answers.push_back(m_multibeam->ConfigRecord(now, 0));
        return QV_STATUS_OK;
    case QvCommand::QueryParameters:
        if (!multibeam)
            return QV_STATUS_FAILED;
        answers.push_back(m_multibeam->SettingsRecord(now, 0));
        return QV_STATUS_OK;
    case QvCommand::QueryRemoteSettings:
        if (!multibeam)
            return QV_STATUS_FAILED;
        answers.push_back(m_multibeam->RemoteSettingsRecord(now, 0));
        return QV_STATUS_OK;
    default:
        return QV_STATUS_BAD_COMMAND;
    }
}

// Carries out a command for the PLC itself: logging, alarms, reports and health. It returns the
// status and fills answers, as DeviceCommand does. Setting broadcast sends those answers to every
// console, while the acknowledgement still goes only to the one that asked.
uint32_t CPlcSimulator::SystemCommand(ClientId client, uint32_t code, CQvCommandReader& args,
                                      std::vector<std::vector<unsigned char>>& answers, bool& broadcast)
{
    const double unixNow = UnixTime(m_now);
    switch (static_cast<QvCommand>(code))
    {
    case QvCommand::Logging:
    {
        const bool on = args.Bool();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        // Remembered so that logging alarms are cleared only when logging goes from off to on; a
        // second start while it is running clears nothing.
        const bool was = m_logger.Logging();
        bool ok = true;
        if (on)
            ok = m_logger.Start(unixNow);
        else
            m_logger.Stop();
        // Every console shows the logging state, so all of them hear of the change.
        broadcast = true;
        if (!ok)
        {
            for (auto& m : LoggingFailed(false))
                answers.push_back(std::move(m));
            return QV_STATUS_FAILED;
        }
        answers.push_back(LoggingReport());
        if (on && !was)
            for (auto& m : ClearLoggingAlarms())
                answers.push_back(std::move(m));
        return QV_STATUS_OK;
    }
    case QvCommand::LoggingSetupQuery:
    {
        char line[512];
        std::snprintf(line, sizeof line, "LoggingSetup: %u MB, %u Records, %s", m_logger.MaxFileSizeMB(),
                      m_logger.Overlap(), m_logger.FolderText().c_str());
        answers.push_back(StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 5, line));
        return QV_STATUS_OK;
    }
    case QvCommand::LoggingSetup:
    {
        const uint32_t size = args.U32(), overlap = args.U32();
        // A file size of 0 is refused, an overlap of 0 is accepted.
        if (args.Failed() || size == 0)
            return QV_STATUS_BAD_COMMAND;
        m_logger.Setup(size, overlap);
        return QV_STATUS_OK;
    }
    case QvCommand::SwitchFileName:
    {
        const std::string name = args.Text();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        const bool was = m_logger.Logging();
        const bool ok = m_logger.SwitchFile(name, unixNow);
        // Compares the logging state before and after, because a switch can fail in two ways:
        // logging goes on and only the asking console gets a report, or logging ends and the alarm
        // goes to all. Both return FAILED.
        if (was && !m_logger.Logging())
        {
            // The next file could not be made: logging has stopped, and every console is told.
            broadcast = true;
            for (auto& m : LoggingFailed(true))
                answers.push_back(std::move(m));
        }
        else
            answers.push_back(LoggingReport());
        return ok ? QV_STATUS_OK : QV_STATUS_FAILED;
    }
    case QvCommand::SetPath:
    {
        const std::string folder = args.Text();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        const bool ok = m_logger.SetFolder(folder);
        // The report is sent even if the folder was refused, so the console learns which state
        // holds now.
        answers.push_back(LoggingReport());
        return ok ? QV_STATUS_OK : QV_STATUS_FAILED;
    }
    case QvCommand::Alarm:
    {
        const int32_t alarm = args.I32();
        const uint32_t action = args.U32();
        // Both limits are checked before the alarm table is touched: codes run from 0 to 15, and
        // the action is 1 to enable or 0 to disable.
        if (args.Failed() || alarm < 0 || alarm > 15 || action > 1)
            return QV_STATUS_BAD_COMMAND;
        m_alarms.SetCodeEnabled(alarm, action == 1);
        return QV_STATUS_OK;
    }
    case QvCommand::ReportAlarms:
        // Alarms still standing are sent as raised again, so a console that connected late can
        // fill its list.
        for (const AlarmMessage& a : m_alarms.Active())
            answers.push_back(StatusMessage(0, QV_MSG_ALARM, QV_MODE_RAISE, a.code, a.text));
        return QV_STATUS_OK;
    case QvCommand::Version:
        answers.push_back(StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 0, VersionText()));
        return QV_STATUS_OK;
    case QvCommand::Modules:
        answers.push_back(StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 1, ModuleReportText()));
        return QV_STATUS_OK;
    case QvCommand::RunList:
        answers.push_back(StatusMessage(0, QV_MSG_REPORT, QV_MODE_CLEAR, 2, RunListText()));
        return QV_STATUS_OK;
    case QvCommand::Report:
        answers.push_back(LoggingReport());
        return QV_STATUS_OK;
    case QvCommand::Load:
    case QvCommand::Save:
        return QV_STATUS_OK;
    case QvCommand::Verbose:
        // The value is read only to check that it is there; it changes nothing. Add, Remove and
        // Port below do the same with their arguments.
        args.Bool();
        return args.Failed() ? QV_STATUS_BAD_COMMAND : QV_STATUS_OK;
    case QvCommand::Add:
        // The comma operator runs from left to right, so the fields are read in payload order.
        args.I32(), args.I32(), args.I32(), args.Text();
        return args.Failed() ? QV_STATUS_BAD_COMMAND : QV_STATUS_OK;
    case QvCommand::Remove:
        args.I32();
        return args.Failed() ? QV_STATUS_BAD_COMMAND : QV_STATUS_OK;
    case QvCommand::Port:
        args.I32(), args.I32();
        return args.Failed() ? QV_STATUS_BAD_COMMAND : QV_STATUS_OK;
    case QvCommand::AutoHealthCheck:
    {
        const bool on = args.Bool();
        const uint32_t ms = args.U32();
        if (args.Failed())
            return QV_STATUS_BAD_COMMAND;
        // OnRecord has checked that the client exists, so this creates no entry. The interval is
        // in PLC seconds: 200 ms asked becomes 500, which at a rate of 4 is 2.0 PLC seconds, still
        // half a wall second. The first check comes a full interval from now.
        Client& c = m_clients[client];
        c.autoHealth = on;
        // Not more often than twice a second, whatever is asked.
        c.healthInterval = std::max(500u, ms) / 1000.0 * m_config.rateScale;
        c.nextHealth = m_now + c.healthInterval;
        return QV_STATUS_OK;
    }
    case QvCommand::Health:
        return QV_STATUS_OK; // answered after the acknowledgement
    default:
        return QV_STATUS_BAD_COMMAND;
    }
}

// Decodes one record from a console and carries it out. Records that do not decode or are not
// commands are dropped without an answer; every decoded command gets an acknowledgement. The order
// the console sees is acknowledgement, health messages, then answers.
void CPlcSimulator::OnRecord(ClientId client, const unsigned char* bytes, size_t length)
{
    if (!m_clients.count(client))
        return;
    CQvProtocol codec;
    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* payload = nullptr;
    unsigned long payloadLength = 0;
    const unsigned long n = static_cast<unsigned long>(length);
    if (!codec.DecodeRecord(bytes, n, false, header, payload, payloadLength) ||
        header->recordType != QvType::Command)
        return;
    CQvCommandReader args(payload, payloadLength);
    if (!args.Valid())
    {
        // The id and code cannot be relied on in an invalid command, so the acknowledgement
        // carries zeros for both.
        Reply(client, Ack(QV_STATUS_BAD_COMMAND, 0, 0));
        return;
    }
    const uint32_t code = args.Code(), id = args.Id(), device = header->device;
    std::vector<std::vector<unsigned char>> answers;
    // Stands for any code that none of the branches below takes.
    uint32_t status = QV_STATUS_BAD_COMMAND;
    bool broadcast = false;
    const auto c = static_cast<QvCommand>(code);
    if (c == QvCommand::Subscribe || c == QvCommand::Unsubscribe)
    {
        const uint32_t type = args.U32();
        if (args.Failed())
            status = QV_STATUS_BAD_COMMAND;
        else if (!IsSensorDevice(device))
            status = QV_STATUS_UNKNOWN_DEVICE;
        else if (!ProducesType(device, type))
            status = QV_STATUS_BAD_COMMAND; // a console cannot grow the list with types nothing sends
        else
        {
            // The list is a set, so subscribing twice to the same type leaves one entry and a
            // single Unsubscribe ends it. Unsubscribing from something never asked for is
            // acknowledged as OK.
            auto& subs = m_clients[client].subscriptions;
            if (c == QvCommand::Subscribe)
                subs.insert({device, type});
            else
                subs.erase({device, type});
            status = QV_STATUS_OK;
            UpdateDemand();
        }
    }
    else if (c == QvCommand::Shutdown)
    {
        // Acknowledged before Shutdown, which closes the links and forgets the clients; afterwards
        // there would be nobody to reply to.
        Reply(client, Ack(QV_STATUS_OK, id, code));
        Shutdown();
        return;
    }
    // The code is looked at before the device: an unknown code is a bad command whatever it is sent to.
    else if (code >= uint32_t(QvCommand::PingEnable) && code <= uint32_t(QvCommand::QueryRemoteSettings))
        status =
            IsSensorDevice(device) ? DeviceCommand(code, device, args, answers) : QV_STATUS_UNKNOWN_DEVICE;
    else if (code >= 200 && code < 300)
    {
        status = SystemCommand(client, code, args, answers, broadcast);
        UpdateDemand(); // logging may have started or stopped
    }

    Reply(client, Ack(status, id, code));
    // FAILED is not in this test on purpose of the flow: a logging start that fails still has its
    // report and alarm to deliver.
    if (status == QV_STATUS_BAD_COMMAND || status == QV_STATUS_UNKNOWN_DEVICE)
        return;
    if (c == QvCommand::Health)
        HealthCheck(client, true);
    for (const auto& a : answers)
    {
        if (broadcast)
            Broadcast(a);
        else
            Reply(client, a);
    }
}

} // namespace plcsim
