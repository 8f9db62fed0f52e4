/*
 * Turns raw sonar records into calls on the displays, pages and reports. The static callbacks
 * store each record in the data or status queue under m_lock and post one message for it; event()
 * later takes one record per message, copies it to m_work and decodes it there with the lock
 * released. Data records go through Dispatch to the handler for their type, status records to
 * Acknowledge or StatusMessage, and DeliverRecord enters the data path without a queue. The
 * handlers share m_work and the line and float buffers, so records must be handled one at a time,
 * and arrays handed to a sink are overwritten by later records.
 */
#include "intake/RecordIntake.h"

#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr int SetupPage = 0;
constexpr int DisplaysPage = 1;
constexpr int SonarPage = 5;

// A queued record's flag: its CRC was checked when it was read.
constexpr uint32_t CrcChecked = 1;

// The 8-bit line value: bits 4 to 11.
unsigned char Reduce(uint16_t v)
{
    // The low four bits fall away and bits 12 and up are masked off: 0x0ABC gives 0xAB, and so
    // does 0x1ABC.
    return (unsigned char)((v >> 4) & 0xFF);
}

QvTime TimeOf(const tagRECORDHEADERQVVERSION4& header)
{
    return {header.time.year, header.time.day, header.time.seconds, header.time.hours, header.time.minutes};
}
} // namespace

CRecordIntake::CRecordIntake(IMessageBoxService& boxes, IClock& clock, QObject* parent)
    : QObject(parent), m_boxes(boxes), m_clock(clock)
{
    // Every buffer of the record path is had once, here, and never per record.
    m_work.reset(new (std::nothrow) unsigned char[SlotSize]);
    m_line16.reset(new (std::nothrow) uint16_t[LineValues]);
    m_line8.reset(new (std::nothrow) unsigned char[LineValues]);
    m_floats.reset(new (std::nothrow) float[SlotSize / sizeof(float)]);
    // A failed allocation leaves a null pointer instead of throwing, and the chain stops at the
    // first failure, so m_ready is true only when every buffer and both queues were had. Take and
    // DeliverRecord test it before they touch m_work.
    m_ready = m_work && m_line16 && m_line8 && m_floats && m_dataQueue.Init(SlotSize, SlotCount) &&
              m_statusQueue.Init(SlotSize, SlotCount);
    // A queue that overflows loses records at the rate they come: the log hears of it once a second.
    m_lossLog.setSingleShot(true);
    m_lossLog.setInterval(1000);
    connect(&m_lossLog, &QTimer::timeout, this,
            [this]
            {
                // With nothing new since the last log line the timer is left stopped, and
                // ReportLoss logs the next loss at once. Otherwise the timer runs again, which
                // keeps the lines a second apart while losses go on.
                if (m_lostShown == m_lostLogged)
                    return;
                LogLoss();
                m_lossLog.start();
            });
}

CRecordIntake::~CRecordIntake() = default;

// Runs on the caller's thread, so it only stores the record and leaves decoding to event(). The
// length is clamped before it is narrowed to 32 bits: where unsigned long has 64 bits, 4294967297
// would otherwise turn into a length of 1 and pass for a tiny record.
void CRecordIntake::Push(CRecordQueue& queue, unsigned msg, const unsigned char* bytes, unsigned long length,
                         uint32_t flags)
{
    if (!bytes || length == 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // A record longer than a slot cannot be stored: it is dropped whole and counted (no message, nothing
    // to pop); the next record's message tells of it.
    if (!queue.Push(bytes, uint32_t(std::min<unsigned long>(length, UINT32_MAX)), flags))
        return;
    // One message for one stored record: each message makes event() pop a single record, so a
    // record stored without its message would stay behind in the queue.
    PostAppMessage(this, msg);
}

// The context must be the intake itself, passed as a CRecordIntake pointer, because the cast back
// from void* cannot check it. A null context drops the record.
void CRecordIntake::StatusCallback(void* context, unsigned char* bytes, unsigned long length)
{
    if (auto* self = static_cast<CRecordIntake*>(context))
        self->Push(self->m_statusQueue, AppMsg::StatusReady, bytes, length);
}

void CRecordIntake::DataCallback(void* context, unsigned char* bytes, unsigned long length)
{
    if (auto* self = static_cast<CRecordIntake*>(context))
        self->Push(self->m_dataQueue, AppMsg::DataReady, bytes, length);
}

// Differs from DataCallback only in the flag, which makes Dispatch skip the CRC check. Only a
// source that has already checked the CRC may use this entry.
void CRecordIntake::LinkDataCallback(void* context, unsigned char* bytes, unsigned long length)
{
    if (auto* self = static_cast<CRecordIntake*>(context))
        self->Push(self->m_dataQueue, AppMsg::DataReady, bytes, length, CrcChecked);
}

bool CRecordIntake::event(QEvent* e)
{
    // The type has to be compared before the static_cast below, which is valid only for a
    // CAppMessageEvent.
    if (e->type() != CAppMessageEvent::EventType())
        return QObject::event(e);
    switch (static_cast<CAppMessageEvent*>(e)->Message())
    {
    case AppMsg::DataReady:
        OnDataReady();
        return true;
    case AppMsg::StatusReady:
        OnStatusReady();
        return true;
    default:
        return false;
    }
}

uint32_t CRecordIntake::DataWaiting()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dataQueue.Count();
}

uint32_t CRecordIntake::StatusWaiting()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_statusQueue.Count();
}

uint64_t CRecordIntake::DataLost()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dataQueue.Lost();
}

uint64_t CRecordIntake::StatusLost()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_statusQueue.Lost();
}

// Moves the oldest step of the work out of the lock's reach: the record is copied to m_work while
// m_lock is held, and decoding then leaves the queue free for the next Push.
bool CRecordIntake::Take(CRecordQueue& queue)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Both loss counts are read before the pop and whether or not it succeeds, so ReportLoss can
    // use them afterwards without the lock, even when there was no record to take.
    m_lostData = m_dataQueue.Lost();
    m_lostStatus = m_statusQueue.Lost();
    const unsigned char* bytes = nullptr;
    uint32_t length = 0;
    uint32_t flags = 0;
    if (!m_ready || !queue.Pop(bytes, length, &flags) || length > SlotSize)
        return false;
    std::memcpy(m_work.get(), bytes, length);
    m_workLength = length;
    m_workFlags = flags;
    return true;
}

// Relies on the counts Take has just stored. If 3 records are lost while the timer is idle, they
// are shown and logged at once; 5 more within the next second are shown as a total of 8 but logged
// only when the timer fires, as 5 more.
void CRecordIntake::ReportLoss()
{
    const uint64_t lost = m_lostData + m_lostStatus;
    if (lost == m_lostShown)
        return;
    m_lostShown = lost;
    if (m_to.loss)
        m_to.loss->ShowLostRecords(lost);
    if (!m_lossLog.isActive())
    {
        LogLoss();
        m_lossLog.start();
    }
}

void CRecordIntake::LogLoss()
{
    qWarning("marltav: %llu more records lost, the intake queue was full (%llu data and %llu status "
             "records lost since the start)",
             static_cast<unsigned long long>(m_lostShown - m_lostLogged),
             static_cast<unsigned long long>(m_lostData), static_cast<unsigned long long>(m_lostStatus));
    // Moving the mark after the message makes the next line count only the losses that follow.
    m_lostLogged = m_lostShown;
}

void CRecordIntake::PostToPage(int page, unsigned msg)
{
    if (m_to.pages)
        m_to.pages->PostToPage(page, msg);
}

void CRecordIntake::OnDataReady()
{
    const bool taken = Take(m_dataQueue);
    // Comes before Dispatch and does not depend on taken, so a loss is shown even when no record
    // could be popped.
    ReportLoss();
    if (taken)
        Dispatch();
}

// Writes m_work without the lock, so it must not run while event() is handling a record. True
// means the record was decoded, not that a handler accepted its payload.
bool CRecordIntake::DeliverRecord(const unsigned char* bytes, size_t length)
{
    if (!m_ready || !bytes || length == 0 || length > SlotSize)
        return false;
    std::memcpy(m_work.get(), bytes, length);
    m_workLength = uint32_t(length);
    // Clears a flag left by an earlier link record; otherwise this record would go through without
    // its CRC check.
    m_workFlags = 0;
    return Dispatch();
}

bool CRecordIntake::Dispatch()
{
    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* p = nullptr;
    unsigned long n = 0;
    const unsigned long length = m_workLength;
    // A record from the link has had its CRC checked by the library's framer and has only been copied
    // since; once is enough. Every other record (the file player's, a tool's, a test's) is checked here.
    const bool decoded = (m_workFlags & CrcChecked)
                             ? m_decoder.DecodeChecked(m_work.get(), length, header, p, n)
                             : m_decoder.DecodeRecord(m_work.get(), length, false, header, p, n);
    if (!decoded || !header || !p)
        return false;
    // The decoder promises the payload lies inside the record; hold it to that.
    if (p < m_work.get() || n > m_workLength || size_t(p - m_work.get()) > m_workLength - n)
        return false;

    // Done ahead of the type switch, so a decoded record of any type sets the clock, even one that
    // has no handler.
    if (m_timeSync)
        SyncClock(*header);

    switch (header->recordType)
    {
    case QvType::SideScan:
        SideScan(*header, p, n);
        break;
    case QvType::SubBottom:
        SubBottom(*header, p, n);
        break;
    case QvType::Navigation:
        Navigation(p, n);
        break;
    case QvType::SonarSettings:
        SonarSettings(p, n);
        break;
    case QvType::SonarConfig:
        SonarConfig(p, n);
        break;
    case QvType::BeamGeometry:
        Geometry(*header, p, n);
        break;
    case QvType::Bathymetry:
        Bathymetry(*header, p, n);
        break;
    case QvType::Imagery:
        WaterColumn(*header, p, n);
        break;
    case QvType::RemoteControl:
        RemoteControl(p, n);
        break;
    case QvType::RemoteSettings:
        RemoteSettings(p, n);
        break;
    default:
        break;
    }
    return true;
}

void CRecordIntake::SyncClock(const tagRECORDHEADERQVVERSION4& header)
{
    const unsigned hours = header.time.hours;
    const unsigned minutes = header.time.minutes;
    // The range test below is written as a negation so that a NaN, which fails both comparisons,
    // is refused as well.
    const float seconds = header.time.seconds;
    // A damaged time would set the clock to a moment that does not exist; leave the clock alone.
    if (hours > 23 || minutes > 59 || !(seconds >= 0.0f && seconds < 60.0f))
        return;
    // Starts from the current time because only the hour, minute and whole second are replaced:
    // the date stays the clock's own. Seconds of 59.9 become 59.
    SystemTime t = m_clock.UtcNow();
    t.hour = uint16_t(hours);
    t.minute = uint16_t(minutes);
    t.second = uint16_t(std::floor(seconds));
    m_clock.SetUtc(t);
}

int32_t CRecordIntake::ReadOutRange(uint32_t portIntervalNs, uint32_t starboardIntervalNs, uint64_t np,
                                    uint64_t ns)
{
    // The larger interval and the larger count are used, so a side without samples does not pull
    // the result down. For 20000 ns and 5010 samples the product is 75.15, cut to 75, and
    // floor(74.5) gives 74. With no samples at all the result is -1.
    const uint32_t interval = std::max(portIntervalNs, starboardIntervalNs);
    const uint64_t samples = std::max(np, ns);
    const double r = std::trunc(double(interval) * 1e-9 * double(samples) * 750.0);
    // A lying interval must not overflow the read-out.
    return int32_t(std::min(std::floor(r - 0.5), double(std::numeric_limits<int32_t>::max())));
}

void CRecordIntake::SideScan(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    const uint32_t device = header.device;
    QvSideScanView ping;
    if (!QvSideScanView::Parse(p, n, ping))
        return;
    const uint64_t np = ping.portCount;
    const uint64_t ns = ping.starboardCount;
    // The counts are held in 64 bits, so the sum cannot wrap round and slip under the limit. A
    // line that is too long is dropped whole.
    if (np + ns > LineValues)
        return;

    // The line: port reversed (last port sample first), then starboard in order. Scaling works value
    // by value, so it is done on the line's two halves instead of the record's samples.
    uint16_t* line = m_line16.get();
    // For three port samples a, b, c the line starts c, b, a, which puts the first samples of both
    // sides next to each other in the middle.
    for (uint64_t i = 0; i < np; ++i)
        line[i] = ping.Port(uint32_t(np - 1 - i));
    std::memcpy(line + np, ping.starboard, size_t(ns) * 2);

    int sonar;
    if (device == QvDevice::SssLf)
    {
        // Each side of each sonar has its own scaler, because the reference follows the exponents
        // of one channel. With scaling on, a reference of 3 and an exponent of 5 the factor is
        // 0.25: 4000 becomes 1000, and Reduce makes that 62.
        m_scalers[LfPort].Scale(ping.portExponent, reinterpret_cast<int16_t*>(line), uint32_t(np));
        m_scalers[LfStarboard].Scale(ping.starboardExponent, reinterpret_cast<int16_t*>(line + np),
                                     uint32_t(ns));
        sonar = 1;
    }
    else if (device == QvDevice::SssHf)
    {
        m_scalers[HfPort].Scale(ping.portExponent, reinterpret_cast<int16_t*>(line), uint32_t(np));
        m_scalers[HfStarboard].Scale(ping.starboardExponent, reinterpret_cast<int16_t*>(line + np),
                                     uint32_t(ns));
        sonar = 0;
    }
    else
        return;

    const uint64_t count = np + ns;
    unsigned char* line8 = m_line8.get();
    for (uint64_t i = 0; i < count; ++i)
        line8[i] = Reduce(line[i]);
    // Tested only after scaling, so the scalers keep following the exponents while no sink is set.
    if (!m_to.sinks)
        return;
    SideScanLine out;
    out.sonar = sonar;
    // Points into m_line8, which the next side scan or sub-bottom record overwrites.
    out.samples = line8;
    out.count = int(count);
    out.ping.time = TimeOf(header);
    out.ping.number = header.sequence;
    out.ping.portSamples = uint32_t(np);
    out.ping.starboardSamples = uint32_t(ns);
    out.ping.portIntervalNs = ping.portIntervalNs;
    out.ping.starboardIntervalNs = ping.starboardIntervalNs;
    out.ping.rangeMetres = ReadOutRange(ping.portIntervalNs, ping.starboardIntervalNs, np, ns);
    m_to.sinks->SideScan(out);
}

void CRecordIntake::SubBottom(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    QvSubBottomView ping;
    if (!QvSubBottomView::Parse(p, n, ping) || ping.count > LineValues)
        return;
    const uint32_t count = ping.count;
    uint16_t* values = m_line16.get();
    std::memcpy(values, ping.samples, size_t(count) * 4);
    // Each sample is a pair of values, hence twice the count. Both parts get the same factor,
    // which keeps their ratio.
    m_scalers[Sbp].Scale(ping.exponent, reinterpret_cast<int16_t*>(values), 2 * count);
    unsigned char* line8 = m_line8.get();
    for (uint32_t k = 0; k < count; ++k)
    {
        // The buffer is unsigned, so the cast brings back the sign: 0xFFFF counts as -1. A pair of
        // 300 and 400 has magnitude 500, which Reduce turns into 31. The largest possible
        // magnitude, 46340, still fits 16 bits.
        const double re = int16_t(values[2 * size_t(k)]);
        const double im = int16_t(values[2 * size_t(k) + 1]);
        line8[k] = Reduce(uint16_t(std::floor(std::sqrt(re * re + im * im))));
    }
    if (m_to.sinks)
        m_to.sinks->SubBottom({TimeOf(header), line8, int(count), ping.intervalNs});
}

void CRecordIntake::Navigation(const unsigned char* p, size_t n)
{
    QvNavigation nav;
    // Only subtype 0 is passed on; other navigation records are dropped silently.
    if (m_to.sinks && QvNavigation::Parse(p, n, nav) && nav.subtype == 0)
        m_to.sinks->Navigation(nav);
}

void CRecordIntake::SonarSettings(const unsigned char* p, size_t n)
{
    QvSonarSettings settings;
    if (m_to.sinks && QvSonarSettings::Parse(p, n, settings))
        m_to.sinks->MultibeamSettings(settings);
}

void CRecordIntake::SonarConfig(const unsigned char* p, size_t n)
{
    QvSonarConfigView config;
    if (!QvSonarConfigView::Parse(p, n, config))
        return;
    if (m_to.description)
    {
        m_to.description->LoadText(config.text, config.length);
        // A description without a spacing leaves the display's spacing as it was rather than set it to
        // a guess.
        double spacing = 0.0;
        // The factor, 180 times 1/pi, turns radians into degrees: 0.01 becomes about 0.573.
        if (m_to.description->RxBeamSpacing(spacing) && m_to.sinks)
            m_to.sinks->BeamSpacing(spacing * 180.0 * 0.3183098861837907);
    }
    // Posted after the text has been loaded, so the page finds the new description when the
    // message arrives. It is sent even when no spacing was found.
    PostToPage(SonarPage, AppMsg::SonarDescriptionLoaded);
}

void CRecordIntake::Geometry(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    QvBeamGeometryView geometry;
    if (!m_to.sinks || !QvBeamGeometryView::Parse(p, n, geometry))
        return;
    // Both arrays sit at byte 12 of the payload, never float-aligned; their copies fit the float
    // buffer, as the record fits a slot.
    float* along = m_floats.get();
    // The two arrays lie end to end in one buffer: with 256 beams, across starts at element 256.
    float* across = along + geometry.count;
    std::memcpy(along, geometry.along, 4 * size_t(geometry.count));
    std::memcpy(across, geometry.across, 4 * size_t(geometry.count));
    m_to.sinks->Geometry({TimeOf(header), along, across, geometry.count});
}

void CRecordIntake::Bathymetry(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    QvBathymetryView ping;
    if (!m_to.sinks || !QvBathymetryView::Parse(p, n, ping))
        return;
    // The times sit at byte 18 of the payload, never float-aligned.
    float* times = m_floats.get();
    // Uses the same buffer as Geometry, so the times hold only until the next bathymetry or
    // geometry record.
    std::memcpy(times, ping.times, 4 * size_t(ping.count));
    m_to.sinks->Bathymetry({TimeOf(header), header.sequence, times, ping.count});
}

void CRecordIntake::WaterColumn(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    QvImageryView image;
    if (m_to.sinks && QvImageryView::Parse(p, n, image))
        m_to.sinks->WaterColumnImage({TimeOf(header), image.data, image.beams, image.samples});
}

// An answer carries one command and its value, so one field of the page changes and the others
// keep what they show. Unlisted commands are ignored.
void CRecordIntake::RemoteControl(const unsigned char* p, size_t n)
{
    QvRemoteControl answer;
    if (!m_to.sonarSettings || !QvRemoteControl::Parse(p, n, answer))
        return;
    ISonarSettingsValues& page = *m_to.sonarSettings;
    switch (answer.command)
    {
    case 1003:
        page.ShowRange(answer.value);
        break;
    case 1004:
        page.ShowMaxPingRate(answer.value);
        break;
    case 1005:
        page.ShowPower(answer.value);
        break;
    case 1006:
        page.ShowPulseWidth(answer.value);
        break;
    case 1008:
        page.ShowGain(answer.value);
        break;
    default:
        break;
    }
}

// Refreshes all the values of the page from one record, where RemoteControl changes a single one.
void CRecordIntake::RemoteSettings(const unsigned char* p, size_t n)
{
    QvRemoteSettings s;
    if (!m_to.sonarSettings || !QvRemoteSettings::Parse(p, n, s))
        return;
    ISonarSettingsValues& page = *m_to.sonarSettings;
    page.ShowRange(s.range);
    page.ShowPower(s.power);
    page.ShowPulseWidth(s.pulseWidth);
    page.ShowMaxPingRate(s.maxPingRate);
    page.ShowGain(s.gain);
    page.ShowFilters(s.minRange, s.maxRange, s.minDepth, s.maxDepth, s.FiltersOn() ? 1 : 0);
    page.ShowPingEnable(int(s.pingState));
}

void CRecordIntake::OnStatusReady()
{
    const bool taken = Take(m_statusQueue);
    ReportLoss();
    if (!taken)
        return;
    // Guards the read of the type at bytes 32 to 35, and also the header that StatusMessage later
    // lays over m_work.
    if (m_workLength < QV_HEADER_SIZE)
        return;
    switch (QvGetU32(m_work.get() + 32))
    {
    case QvType::Acknowledge:
        Acknowledge();
        break;
    case QvType::StatusMessage:
        StatusMessage();
        break;
    default:
        break;
    }
}

void CRecordIntake::Acknowledge()
{
    tagESTATUS status{};
    unsigned long id = 0;
    int code = 0;
    const unsigned long length = m_workLength;
    if (!m_ackDecoder.Decode(m_work.get(), length, false, status, id, code) || status != 0)
        return;
    // Status 0: the link is gone.
    if (m_to.link)
        m_to.link->MarkDisconnected();
    // Both pages are told of the loss before the wait and the box. Reconnect is posted only once
    // Show has returned, so the new attempt follows the operator's answer.
    PostToPage(SetupPage, AppMsg::LinkLost);
    PostToPage(DisplaysPage, AppMsg::LinkLost);
    m_clock.Sleep(200);
    // If the box runs an event loop, further records can reach event() and overwrite m_work, so
    // nothing after this call may read the record.
    m_boxes.Show(nullptr, QStringLiteral("PLC Connection Lost!  Click 'OK' To Reconnect...."));
    PostToPage(SetupPage, AppMsg::Reconnect);
}

void CRecordIntake::StatusMessage()
{
    tagEMESSAGETYPE type{};
    tagEMODE mode{};
    int code = 0;
    const unsigned long length = m_workLength;
    if (!m_statusDecoder.Decode(m_work.get(), length, false, type, mode, code))
        return;
    // A reference into the decoder, not a copy: it must be used before the decoder takes another
    // message.
    const std::string& raw = m_statusDecoder.Message();
    const auto& header = *reinterpret_cast<const tagRECORDHEADERQVVERSION4*>(m_work.get());

    if (type == 0)
    {
        IReportTexts* report = m_to.report;
        switch (code)
        {
        case 0:
            if (report)
                report->AddReportText(1, raw);
            break;
        // The report's text numbers are not the codes: code 0 goes to 1, codes 1 to 3 go to 3 to
        // 5, and codes 5 and 6 go to 6 and 7.
        case 1:
        case 2:
        case 3:
            // Module report, run list, logging report.
            if (report)
                report->AddReportText(code + 2, raw);
            break;
        case 4:
        {
            const uint32_t device = header.device;
            // A device other than these three gets -1, and its list is dropped rather than shown
            // under the wrong sonar.
            const int kind = device == QvDevice::Sbp     ? 0
                             : device == QvDevice::SssLf ? 1
                             : device == QvDevice::SssHf ? 2
                                                         : -1;
            if (report && kind >= 0)
                report->AddPulseFileList(kind, raw);
            break;
        }
        case 5:
        case 6:
            if (report)
                report->AddReportText(code + 1, raw);
            break;
        case 7:
            // Unlike in Acknowledge, the box comes before the messages to the pages, and no
            // Reconnect is posted.
            m_boxes.Show(nullptr, QStringLiteral("The PLC has shutdown, you will be disconnected."));
            PostToPage(SetupPage, AppMsg::LinkLost);
            PostToPage(DisplaysPage, AppMsg::LinkLost);
            break;
        default:
            break;
        }
    }
    else if (type == 1)
    {
        // The PLC's texts are 8-bit (the degree sign is 0xB0).
        const QString text = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
        // Every message of this type is listed, including those with code 0 or mode 0; only the
        // alert below is held back for them.
        if (m_to.alarms)
            m_to.alarms->AddMessage(text, 1, int(mode), code, header.time);
        // Code 0 is a passed health check: its entry is never active and nothing would lower an alert
        // raised for it; the count would stay above 0 and no later alarm would sound.
        if (code != 0 && mode != 0 && m_to.alert)
            m_to.alert->RaiseAlarmAlert();
    }
}
