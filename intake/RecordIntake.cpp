#include "intake/RecordIntake.h"

#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace
{
constexpr uint32_t DeviceSbp = 11000;
constexpr uint32_t DeviceSssLf = 11001;
constexpr uint32_t DeviceSssHf = 11002;

// Record layouts: where the fields sit and how much each needs.
constexpr size_t PingHeader = 32;
constexpr size_t ChannelHeader = 64;
constexpr size_t ChannelTrailer = 80;
constexpr size_t SbpExponentGap = 168;
constexpr size_t NavigationSize = 144;
constexpr size_t SettingsSize = 156;
constexpr size_t ConfigTextOffset = 92;
constexpr size_t RemoteControlSize = 580;
constexpr size_t RemoteSettingsSize = 178;
constexpr int SonarPage = 5;

uint16_t U16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
int16_t I16(const unsigned char* p)
{
    return int16_t(U16(p));
}
uint32_t U32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
float F32(const unsigned char* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The 8-bit line value: bits 4 to 11.
unsigned char Reduce(uint16_t v)
{
    return (unsigned char)((v >> 4) & 0xFF);
}
} // namespace

void IIntakeTargets::Wait(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CRecordIntake::CRecordIntake(QObject* notify, IIntakeTargets* targets)
    : m_notify(notify), m_targets(targets ? targets : &m_noTargets)
{
    // Every buffer of the record path is had once, here, and never per record.
    m_work.reset(new (std::nothrow) unsigned char[SlotSize]);
    m_line16.reset(new (std::nothrow) uint16_t[LineValues]);
    m_line8.reset(new (std::nothrow) unsigned char[LineValues]);
    m_ready = m_work && m_line16 && m_line8 && m_dataQueue.Init(SlotSize, SlotCount) &&
              m_statusQueue.Init(SlotSize, SlotCount);
}

CRecordIntake::~CRecordIntake() = default;

void CRecordIntake::Push(CRecordQueue& queue, unsigned msg, const unsigned char* bytes, unsigned long length)
{
    if (!bytes || length == 0)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // A record longer than a slot cannot be stored: it is dropped whole (no message, nothing to pop).
    if (length > SlotSize || queue.Push(bytes, uint32_t(length)) < 0)
        return;
    PostAppMessage(m_notify, msg);
}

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

bool CRecordIntake::Take(CRecordQueue& queue)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const unsigned char* bytes = nullptr;
    uint32_t length = 0;
    if (!m_ready || !queue.Pop(bytes, length) || length > SlotSize)
        return false;
    std::memcpy(m_work.get(), bytes, length);
    m_workLength = length;
    return true;
}

void CRecordIntake::OnDataReady()
{
    if (!Take(m_dataQueue))
        return;
    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* p = nullptr;
    unsigned long n = 0;
    const unsigned long length = m_workLength;
    if (!m_decoder.DecodeRecord(m_work.get(), length, false, header, p, n) || !header || !p)
        return;
    // The decoder promises the payload lies inside the record; hold it to that.
    if (p < m_work.get() || n > m_workLength || size_t(p - m_work.get()) > m_workLength - n)
        return;

    if (m_timeSync)
        SyncClock(*header);

    const uint32_t type = header->recordType;
    const uint32_t device = header->device;
    const int size = int(n);
    switch (type)
    {
    case 3000:
        SideScan(device, p, n);
        break;
    case 3001:
        SubBottom(p, n);
        break;
    case 3100:
        Navigation(p, n);
        break;
    case 7000:
        if (n >= SettingsSize)
            m_targets->OnSonarSettings(p, size);
        break;
    case 7001:
        SonarConfig(p, n);
        break;
    case 7004:
        BeamGeometry(p, n);
        break;
    case 7006:
        // Beam count at 14, that many travel times from 18.
        if (n >= 18 && 18 + 4 * uint64_t(U32(p + 14)) <= n)
            m_targets->OnBeamRanges(p, size);
        break;
    case 7011:
        // Beams at 6, samples at 10, beams x samples bytes from 20.
        if (n >= 20 && 20 + uint64_t(U32(p + 6)) * U32(p + 10) <= n)
            m_targets->OnImageData(p, size);
        break;
    case 7500:
        RemoteControl(p, n);
        break;
    case 7503:
        RemoteSettings(p, n);
        break;
    default:
        break;
    }
}

void CRecordIntake::SyncClock(const tagRECORDHEADERQVVERSION4& header)
{
    const unsigned hours = header.time.hours;
    const unsigned minutes = header.time.minutes;
    const float seconds = header.time.seconds;
    // A damaged time would set the clock to a moment that does not exist; leave the clock alone.
    if (hours > 23 || minutes > 59 || !(seconds >= 0.0f && seconds < 60.0f))
        return;
    SystemTime t = platform::Clock().UtcNow();
    t.hour = uint16_t(hours);
    t.minute = uint16_t(minutes);
    t.second = uint16_t(std::floor(seconds));
    platform::Clock().SetUtc(t);
}

void CRecordIntake::SideScan(uint32_t device, unsigned char* p, size_t n)
{
    // Port channel header, then its samples, then the starboard header and samples.
    const size_t portHeader = PingHeader;
    if (n < portHeader + ChannelHeader)
        return;
    const unsigned bp = p[portHeader + 4];
    const uint64_t np = U32(p + portHeader + 8);
    if (bp != 2)
        return;
    const uint64_t portBytes = np * bp;
    const uint64_t stbdHeader = portHeader + ChannelHeader + portBytes;
    if (stbdHeader + ChannelHeader > n)
        return;
    const unsigned bs = p[stbdHeader + 4];
    const uint64_t ns = U32(p + stbdHeader + 8);
    if (bs != 2)
        return;
    const uint64_t stbdSamples = stbdHeader + ChannelHeader;
    if (stbdSamples + ns * bs > n)
        return;
    // The trailers are placed by the port channel's size for both channels, as the sender does.
    const uint64_t t = 2 * ChannelHeader + PingHeader + 2 * portBytes;
    if (t + 2 * ChannelTrailer > n)
        return;
    if (np + ns > LineValues)
        return;

    const unsigned char* portTrailer = p + t;
    const unsigned char* stbdTrailer = p + t + ChannelTrailer;
    const int16_t portExponent = I16(portTrailer + 24);
    const int16_t stbdExponent = I16(stbdTrailer + 24);

    // The line: port reversed (last port sample first), then starboard in order. Scaling works value
    // by value, so it is done on the line's two halves instead of the record's samples.
    uint16_t* line = m_line16.get();
    const unsigned char* port = p + portHeader + ChannelHeader;
    for (uint64_t i = 0; i < np; ++i)
        line[i] = U16(port + 2 * (np - 1 - i));
    std::memcpy(line + np, p + stbdSamples, size_t(ns) * 2);

    int index;
    int* pings;
    if (device == DeviceSssLf)
    {
        m_scalers[LfPort].Scale(portExponent, reinterpret_cast<int16_t*>(line), uint32_t(np));
        m_scalers[LfStarboard].Scale(stbdExponent, reinterpret_cast<int16_t*>(line + np), uint32_t(ns));
        index = 1;
        pings = &m_lfPings;
    }
    else if (device == DeviceSssHf)
    {
        m_scalers[HfPort].Scale(portExponent, reinterpret_cast<int16_t*>(line), uint32_t(np));
        m_scalers[HfStarboard].Scale(stbdExponent, reinterpret_cast<int16_t*>(line + np), uint32_t(ns));
        index = 0;
        pings = &m_hfPings;
    }
    else
        return;

    const uint64_t count = np + ns;
    unsigned char* line8 = m_line8.get();
    for (uint64_t i = 0; i < count; ++i)
        line8[i] = Reduce(line[i]);
    m_targets->AddSonarLine(index, line8, int(count));

    if (++*pings == 5)
    {
        *pings = 0;
        const uint32_t interval = std::max(U32(portTrailer + 16), U32(stbdTrailer + 16));
        const uint64_t samples = std::max(np, ns);
        const double r = std::trunc(double(interval) * 1e-9 * double(samples) * 750.0);
        double v = std::floor(r - 0.5);
        // A lying interval must not overflow the read-out.
        v = std::min(v, double(std::numeric_limits<int>::max()));
        m_targets->ShowSonarRange(index, int(v));
    }
}

void CRecordIntake::SubBottom(unsigned char* p, size_t n)
{
    const size_t channelHeader = PingHeader;
    if (n < channelHeader + ChannelHeader)
        return;
    const unsigned b = p[channelHeader + 4];
    const uint64_t count = U32(p + channelHeader + 8);
    // One complex sample: a 16-bit real part and a 16-bit imaginary part.
    if (b != 4)
        return;
    const uint64_t samples = channelHeader + ChannelHeader;
    const uint64_t exponentAt = samples + count * b + SbpExponentGap;
    if (exponentAt + 2 > n || count > LineValues)
        return;
    const int16_t exponent = I16(p + exponentAt);

    uint16_t* values = m_line16.get();
    std::memcpy(values, p + samples, size_t(count) * 4);
    m_scalers[Sbp].Scale(exponent, reinterpret_cast<int16_t*>(values), uint32_t(2 * count));
    unsigned char* line8 = m_line8.get();
    for (uint64_t k = 0; k < count; ++k)
    {
        const double re = int16_t(values[2 * k]);
        const double im = int16_t(values[2 * k + 1]);
        line8[k] = Reduce(uint16_t(std::floor(std::sqrt(re * re + im * im))));
    }
    m_targets->AddSonarLine(2, line8, int(count));
}

void CRecordIntake::Navigation(unsigned char* p, size_t n)
{
    if (n < NavigationSize || U32(p + 12) != 0)
        return;
    m_targets->OnNavigation(p, int(n), p + 32, p + 64);
}

void CRecordIntake::SonarConfig(unsigned char* p, size_t n)
{
    if (n < ConfigTextOffset)
        return;
    // The text runs to its NUL, but never past the payload.
    const char* text = reinterpret_cast<const char*>(p + ConfigTextOffset);
    const size_t room = n - ConfigTextOffset;
    const void* nul = std::memchr(text, 0, room);
    const size_t length = nul ? size_t(static_cast<const char*>(nul) - text) : room;
    m_targets->LoadSonarDescription(text, length);
    // A description without a spacing leaves the display's spacing as it was rather than set it to a guess.
    float spacing = 0.0f;
    if (m_targets->RxBeamSpacing(spacing))
        m_targets->SetBeamSpacing(double(spacing) * 180.0 * 0.3183098861837907);
    m_targets->PostToPage(SonarPage, AppMsg::SonarDescriptionLoaded);
}

void CRecordIntake::BeamGeometry(unsigned char* p, size_t n)
{
    if (n < 12)
        return;
    const uint64_t beams = U32(p + 8);
    if (12 + 8 * beams > n)
        return;
    // The across angles become angles from the horizontal, 3pi/2 - a.
    unsigned char* second = p + 12 + 4 * beams;
    for (uint64_t i = 0; i < beams; ++i)
    {
        float a;
        std::memcpy(&a, second + 4 * i, 4);
        a = float(4.71238898038469 - a);
        std::memcpy(second + 4 * i, &a, 4);
    }
    m_targets->OnBeamAngles(p, int(n));
}

void CRecordIntake::RemoteControl(const unsigned char* p, size_t n)
{
    if (n < RemoteControlSize)
        return;
    const float value = F32(p + 576);
    switch (U32(p))
    {
    case 1003:
        m_targets->ShowRange(value);
        break;
    case 1004:
        m_targets->ShowMaxPingRate(value);
        break;
    case 1005:
        m_targets->ShowPower(value);
        break;
    case 1006:
        m_targets->ShowPulseWidth(value);
        break;
    case 1008:
        m_targets->ShowGain(value);
        break;
    default:
        break;
    }
}

void CRecordIntake::RemoteSettings(const unsigned char* p, size_t n)
{
    if (n < RemoteSettingsSize)
        return;
    m_targets->ShowRange(F32(p + 52));
    m_targets->ShowPower(F32(p + 56));
    m_targets->ShowPulseWidth(F32(p + 24));
    m_targets->ShowMaxPingRate(F32(p + 44));
    m_targets->ShowGain(F32(p + 60));
    m_targets->ShowFilters(F32(p + 120), F32(p + 124), F32(p + 128), F32(p + 132),
                           U32(p + 64) == 0x300 ? 1 : 0);
    m_targets->ShowPingEnable(U32(p + 174));
}

void CRecordIntake::OnStatusReady()
{
    if (!Take(m_statusQueue))
        return;
    if (m_workLength < QV_HEADER_SIZE)
        return;
    switch (U32(m_work.get() + 32))
    {
    case 11000:
        Acknowledge();
        break;
    case 11002:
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
    m_targets->MarkDisconnected();
    m_targets->PostToPage(0, AppMsg::LinkLost);
    m_targets->PostToPage(1, AppMsg::LinkLost);
    m_targets->Wait(200);
    platform::MessageBox(m_targets->MessageParent(),
                         QStringLiteral("PLC Connection Lost!  Click 'OK' To Reconnect...."));
    m_targets->PostToPage(0, AppMsg::Reconnect);
}

void CRecordIntake::StatusMessage()
{
    tagEMESSAGETYPE type{};
    tagEMODE mode{};
    int code = 0;
    const unsigned long length = m_workLength;
    if (!m_statusDecoder.Decode(m_work.get(), length, false, type, mode, code))
        return;
    const std::string& raw = m_statusDecoder.Message();
    const unsigned char* record = m_work.get();

    if (type == 0)
    {
        switch (code)
        {
        case 0:
            m_targets->AddReportText(1, raw);
            break;
        case 1:
            m_targets->AddReportText(3, raw);
            break;
        case 2:
            m_targets->AddReportText(4, raw);
            break;
        case 3:
            m_targets->AddReportText(5, raw);
            break;
        case 4:
            switch (U32(record + 36))
            {
            case DeviceSbp:
                m_targets->AddPulseFileList(0, raw);
                break;
            case DeviceSssLf:
                m_targets->AddPulseFileList(1, raw);
                break;
            case DeviceSssHf:
                m_targets->AddPulseFileList(2, raw);
                break;
            default:
                break;
            }
            break;
        case 5:
            m_targets->AddReportText(6, raw);
            break;
        case 6:
            m_targets->AddReportText(7, raw);
            break;
        case 7:
            platform::MessageBox(m_targets->MessageParent(),
                                 QStringLiteral("The PLC has shutdown, you will be disconnected."));
            m_targets->PostToPage(0, AppMsg::LinkLost);
            m_targets->PostToPage(1, AppMsg::LinkLost);
            break;
        default:
            break;
        }
    }
    else if (type == 1)
    {
        // The PLC's texts are 8-bit (the degree sign is 0xB0).
        const QString text = QString::fromLatin1(raw.data(), qsizetype(raw.size()));
        m_targets->AddAlarmMessage(text, 1, int(mode), code, record + 20);
        if (!(text.isEmpty() && code == 0) && mode != 0)
            m_targets->RaiseAlarmAlert();
    }
}
