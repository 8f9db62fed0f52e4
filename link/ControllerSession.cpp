/*
 * Runs the operator's link to the sonar controller through one remote client and keeps the
 * connected flag that nearly every command tests first. Connect hands the client the intake's
 * callbacks, so answers to the commands arrive there as records and not as return values. The link
 * ends in one of two ways: Disconnect on request, or LinkLost when a health check finds it gone,
 * which also asks the "Setup" page to reconnect. The intake can report a loss too, through
 * MarkDisconnected. The receivers for pages, report, subscriptions and mode box may each be
 * absent.
 */
#include "link/ControllerSession.h"

#include "intake/RecordIntake.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

namespace
{
constexpr int SetupPage = 0;
constexpr int DisplaysPage = 1;
} // namespace

// A null client makes the session build its own; SetClient does the same, so the methods here call
// m_client without a null check.
CControllerSession::CControllerSession(const TSettingsSection<ConnectionSettings>& connection,
                                       const TSettingsSection<MonitoringSettings>& monitoring,
                                       IMessageBoxService& boxes, IClock& clock,
                                       std::unique_ptr<CMarlRemoteClient> client)
    : m_connection(connection), m_monitoring(monitoring), m_boxes(boxes), m_clock(clock),
      m_client(client ? std::move(client) : std::make_unique<CMarlRemoteClient>())
{
}

CControllerSession::~CControllerSession() = default;

void CControllerSession::SetClient(std::unique_ptr<CMarlRemoteClient> client)
{
    // An open link lives in the present client, so a swap is ignored until the link is closed; the
    // client passed in is then destroyed on return.
    if (m_connected)
        return;
    m_client = client ? std::move(client) : std::make_unique<CMarlRemoteClient>();
}

// Without a page receiver the message is dropped, and with it the reconnect that LinkLost asks
// for.
void CControllerSession::PostToPage(int page, unsigned msg)
{
    if (m_to.pages)
        m_to.pages->PostToPage(page, msg);
}

bool CControllerSession::Connect(const QString& ipText, unsigned port)
{
    if (m_connected)
    {
        m_boxes.Show(nullptr, QStringLiteral("You're Already Connected."));
        return false;
    }
    const QByteArray ip = ipText.toLatin1();
    // The intake is both the handler and the context pointer of each callback, so it must outlive
    // the link. Without an intake the client gets null callbacks.
    MarlCallback status = m_intake ? &CRecordIntake::StatusCallback : nullptr;
    MarlCallback data = m_intake ? &CRecordIntake::LinkDataCallback : nullptr;
    const unsigned int p = port;
    if (!m_client->Connect(status, m_intake, data, m_intake, ip.constData(), p))
        return false;
    // Set before anything is sent: the wrappers called below test this flag and would send nothing
    // while it is 0.
    m_connected = 1;
    if (m_to.report)
        m_to.report->NewConnection();
    if (m_to.subscriptions)
        m_to.subscriptions->ResumeSubscriptions();

    // Answers come back later as status messages and fill the report.
    const MonitoringSettings monitoring = m_monitoring.Get();
    if (monitoring.queryAlarmsOnConnect != 0)
        ReportAlarms();
    if (m_connection.Get().queryReportOnConnect != 0)
    {
        RunList();
        Modules();
        Version();
        Report();
        // This query can end the link: on MARL_LINK_LOST it runs LinkLost, which clears
        // m_connected, and the AutoHealthCheck below then returns false without reaching the
        // client.
        CheckHealth();
    }
    if (monitoring.autoHealthCheck != 0)
        AutoHealthCheck(true, monitoring.healthCheckInterval);
    // A link already lost during the queries above has given the mode box back.
    if (m_connected && m_to.watcher)
        m_to.watcher->LinkUp();
    return true;
}

bool CControllerSession::Disconnect()
{
    if (!m_connected)
        return false;
    // On failure m_connected stays set, so the commands keep working and Disconnect can be tried
    // again.
    if (!m_client->Disconnect())
    {
        m_boxes.Show(nullptr, QStringLiteral("Failed to Disconnect!"));
        return false;
    }
    m_connected = 0;
    if (m_to.watcher)
        m_to.watcher->LinkClosed();
    // Its unsubscriptions now meet a closed link and are dropped by the wrappers.
    if (m_to.subscriptions)
        m_to.subscriptions->SuspendSubscriptions();
    if (m_to.report)
        m_to.report->ResetReport();
    // Only the displays are told, and no Reconnect is posted: a link closed on request stays
    // closed.
    PostToPage(DisplaysPage, AppMsg::LinkLost);
    return true;
}

// Unlike Disconnect, this leaves the subscriptions and the report as they are and posts no
// message; LinkLost adds the messages.
void CControllerSession::MarkDisconnected()
{
    m_connected = 0;
    // The library may still hold a socket the peer keeps open (a status-0 acknowledgement on a live
    // link): close it, or the reconnect would meet "already connected" and the old subscriptions.
    m_client->Disconnect();
    // The mode box is locked only while a link is up; a lost link must not leave the operator unable to
    // switch to playback when the reconnect fails.
    if (m_to.watcher)
        m_to.watcher->LinkLost();
}

// Gives 1 when the check passes, 0 when there is no link, and otherwise the client's last error.
// Errors other than MARL_LINK_LOST leave the link up.
int CControllerSession::CheckHealth()
{
    if (!m_connected)
        return 0;
    if (m_client->Health())
        return 1;
    // Read before LinkLost, which calls the client again to disconnect it.
    const int error = m_client->GetLastError();
    if (error != MARL_LINK_LOST)
        return error;
    LinkLost();
    return error;
}

void CControllerSession::LinkLost()
{
    m_boxes.Show(nullptr, QStringLiteral("PLC Connection Lost!  Trying Reconnect...."));
    MarkDisconnected();
    PostToPage(SetupPage, AppMsg::LinkLost);
    PostToPage(DisplaysPage, AppMsg::LinkLost);
    // The flag is already cleared here, so commands issued before the reconnect are refused.
    m_clock.Sleep(150);
    // The "Setup" page connects once more, with its own checks.
    PostToPage(SetupPage, AppMsg::Reconnect);
}

// The pattern of the commands below: without a link the && stops before the client is touched, so
// false means either no link or a call the client failed.
bool CControllerSession::Subscribe(int device, unsigned long recordType)
{
    return m_connected && m_client->Subscribe(device, recordType);
}

bool CControllerSession::Unsubscribe(int device, unsigned long recordType)
{
    return m_connected && m_client->Unsubscribe(device, recordType);
}

bool CControllerSession::PingEnable(int device, int value)
{
    // Every nonzero value enables, so 2 acts as 1.
    return m_connected && m_client->PingEnable(device, value != 0);
}

bool CControllerSession::SetRange(int device, float metres)
{
    return m_connected && m_client->SetRange(device, metres);
}

bool CControllerSession::TxPower(int device, float power)
{
    return m_connected && m_client->TxPower(device, power);
}

bool CControllerSession::SetPulse(int device, const QString& pulseFileName)
{
    if (!m_connected)
        return false;
    // The named array keeps the bytes alive while the client reads the pointer.
    const QByteArray name = pulseFileName.toUtf8();
    return m_client->SetPulse(device, name.constData());
}

bool CControllerSession::PulseWidth(int device, float seconds)
{
    return m_connected && m_client->PulseWidth(device, seconds);
}

bool CControllerSession::RxGain(int device, int gain)
{
    return m_connected && m_client->RxGain(device, gain);
}

bool CControllerSession::MaxPingRate(int device, float pingsPerSecond)
{
    return m_connected && m_client->MaxPingRate(device, pingsPerSecond);
}

bool CControllerSession::SetDuration(int device, float period)
{
    return m_connected && m_client->SetDuration(device, period);
}

bool CControllerSession::GetPulseFiles(int device)
{
    return m_connected && m_client->GetPulseFiles(device);
}

bool CControllerSession::RangeDepthFilters(int device, float minRange, float maxRange, float minDepth,
                                           float maxDepth)
{
    return m_connected && m_client->RangeDepthFilters(device, minRange, maxRange, minDepth, maxDepth);
}

bool CControllerSession::BottomDetectFlags(int device, uint32_t flags)
{
    // unsigned long has at least 32 bits, so no flag is lost.
    const unsigned long f = flags;
    return m_connected && m_client->BottomDetectFlags(device, f);
}

bool CControllerSession::QueryRemoteSettings(int device)
{
    return m_connected && m_client->QueryRemoteSettings(device);
}

bool CControllerSession::QueryParameters(int device)
{
    return m_connected && m_client->QueryParameters(device);
}

bool CControllerSession::SetPath(const QString& folder)
{
    if (!m_connected)
        return false;
    const QByteArray path = folder.toUtf8();
    return m_client->SetPath(path.constData());
}

bool CControllerSession::LoggingSetup(uint32_t sizeMB, uint32_t overlapRecords)
{
    const unsigned long size = sizeMB, overlap = overlapRecords;
    return m_connected && m_client->LoggingSetup(size, overlap);
}

bool CControllerSession::Shutdown(int mode)
{
    return m_connected && m_client->Shutdown(mode);
}

bool CControllerSession::Alarm(int number, tagEALARMACTION action)
{
    return m_connected && m_client->Alarm(number, action);
}

bool CControllerSession::ReportAlarms()
{
    return m_connected && m_client->ReportAlarms();
}

bool CControllerSession::Version()
{
    return m_connected && m_client->Version();
}

bool CControllerSession::Modules()
{
    return m_connected && m_client->Modules();
}

bool CControllerSession::RunList()
{
    return m_connected && m_client->RunList();
}

bool CControllerSession::Report()
{
    return m_connected && m_client->Report();
}

bool CControllerSession::AutoHealthCheck(bool enable, uint32_t seconds)
{
    // The caller counts in seconds, the client in milliseconds: 30 becomes 30000.
    const unsigned long ms = (unsigned long)seconds * 1000UL;
    return m_connected && m_client->AutoHealthCheck(enable, ms);
}

bool CControllerSession::Logging(bool on)
{
    return m_connected && m_client->Logging(on);
}

// A failed capabilities query ends the sequence with the client's error code. After that the
// parameters query's result is not looked at, and the remote settings query alone decides between
// 1 and 0.
int CControllerSession::QuerySonar(int device)
{
    if (!m_client->QueryCapabilities(device))
        return m_client->GetLastError();
    m_client->QueryParameters(device);
    return m_client->QueryRemoteSettings(device) ? 1 : 0;
}
