#pragma once

#include "intake/RecordTargets.h"
#include "remotemarl/MarlRemoteClient.h"
#include "settings/RecordSections.h"

#include <QString>
#include <memory>

class CRecordIntake;

class IClock;
class IMessageBoxService;
class IPageMessages;

// The "Displays" page's streams: dropped while no link is up or in mode Playback, asked for again after.
class ISubscriptions
{
public:
    virtual ~ISubscriptions() = default;
    virtual void SuspendSubscriptions() = 0;
    virtual void ResumeSubscriptions() = 0;
};

// The system report's side of the link: fresh at every new link, reset after a disconnect.
class ISessionReport
{
public:
    virtual ~ISessionReport() = default;
    // A new link: its first run list hands the modules to the pages again.
    virtual void NewConnection() = 0;
    // Cleared, its "General" view shown, "Not Synchronised".
    virtual void ResetReport() = 0;
};

// Who follows the link's state: the console locks its mode box while a link is up.
class ISessionWatcher
{
public:
    virtual ~ISessionWatcher() = default;
    virtual void LinkUp() = 0;
    // Found lost (health check or an acknowledgement of status 0).
    virtual void LinkLost() = 0;
    // Closed by the operator's "Disconnect".
    virtual void LinkClosed() = 0;
};

// The one way to the PLC: owns the single client, the connected flag, the start-of-link queries
// and the link-loss handling. Every wrapper drops its command silently (false) while no link is up.
class CControllerSession : public ILinkState
{
public:
    // Who the session tells; any may be absent.
    struct Receivers
    {
        IPageMessages* pages = nullptr;
        ISubscriptions* subscriptions = nullptr;
        ISessionReport* report = nullptr;
        ISessionWatcher* watcher = nullptr;
    };

    // connection and monitoring: the options a connect reads. boxes tells the operator; clock waits. A
    // null client makes the real one; tests hand in a recording fake.
    CControllerSession(const TSettingsSection<ConnectionSettings>& connection,
                       const TSettingsSection<MonitoringSettings>& monitoring, IMessageBoxService& boxes,
                       IClock& clock, std::unique_ptr<CMarlRemoteClient> client = nullptr);
    ~CControllerSession() override;

    CControllerSession(const CControllerSession&) = delete;
    CControllerSession& operator=(const CControllerSession&) = delete;

    void SetReceivers(const Receivers& receivers) { m_to = receivers; }
    // The intake whose callbacks the link feeds; without one the link delivers nowhere.
    void SetIntake(CRecordIntake* intake) { m_intake = intake; }
    // Replaces the client (only while no link is up); null makes a real one.
    void SetClient(std::unique_ptr<CMarlRemoteClient> client);
    CMarlRemoteClient& Client() { return *m_client; }

    bool IsConnected() const { return m_connected != 0; }
    // Link loss found elsewhere (an acknowledgement with status 0).
    void MarkDisconnected() override;

    bool Connect(const QString& ipText, unsigned port);
    bool Disconnect();
    // 0 while no link; the library's Health result; or the error code of a failed check.
    int CheckHealth();

    bool Subscribe(int device, unsigned long recordType);
    bool Unsubscribe(int device, unsigned long recordType);
    bool PingEnable(int device, int value);
    bool SetRange(int device, float metres);
    bool TxPower(int device, float power);
    bool SetPulse(int device, const QString& pulseFileName);
    bool PulseWidth(int device, float seconds);
    bool RxGain(int device, int gain);
    bool MaxPingRate(int device, float pingsPerSecond);
    bool SetDuration(int device, float period);
    bool GetPulseFiles(int device);
    bool RangeDepthFilters(int device, float minRange, float maxRange, float minDepth, float maxDepth);
    bool BottomDetectFlags(int device, uint32_t flags);
    bool QueryRemoteSettings(int device);
    bool QueryParameters(int device);
    bool SetPath(const QString& folder);
    bool LoggingSetup(uint32_t sizeMB, uint32_t overlapRecords);
    bool Shutdown(int mode);
    bool Alarm(int number, tagEALARMACTION action);
    bool ReportAlarms();
    bool Version();
    bool Modules();
    bool RunList();
    bool Report();
    // seconds go to the library in milliseconds.
    bool AutoHealthCheck(bool enable, uint32_t seconds);
    // The console's "Record" and "Stop".
    bool Logging(bool on);

    // Does not look at the connected flag: capabilities, then parameters and remote settings.
    // The library's last error when the capabilities query fails, else the remote settings' result.
    int QuerySonar(int device);

private:
    void LinkLost();
    void PostToPage(int page, unsigned msg);

    const TSettingsSection<ConnectionSettings>& m_connection;
    const TSettingsSection<MonitoringSettings>& m_monitoring;
    IMessageBoxService& m_boxes;
    IClock& m_clock;
    Receivers m_to;
    CRecordIntake* m_intake = nullptr;
    std::unique_ptr<CMarlRemoteClient> m_client;
    int32_t m_connected = 0;
};
