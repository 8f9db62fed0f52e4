#pragma once

#include "remotemarl/MarlRemoteClient.h"

#include <QString>
#include <memory>

class QWidget;
class CRecordIntake;

// What the session does to the console around it: the mode box, the tab pages, the system report,
// the title. The console implements it; every operation does nothing until overridden, so a
// session can run (and be tested) without a console.
class ISessionHost
{
public:
    virtual ~ISessionHost() = default;
    // Parent of the session's message boxes.
    virtual QWidget* MessageParent() { return nullptr; }
    virtual void SetModeBoxEnabled(bool enabled) { (void)enabled; }
    // Posts the application message msg to tab page index (0 "Setup", 1 "Displays", ...).
    virtual void PostToPage(int page, unsigned msg) { (void)page, (void)msg; }
    // The "Displays" page (tab page 1).
    virtual void ResumeSubscriptions() {}
    virtual void SuspendSubscriptions() {}
    // Clear the system report, show its "General" view, put it into "Not Synchronised".
    virtual void ResetReport() {}
    virtual void SetIdleTitle() {}
    // Blocks the GUI thread for ms milliseconds.
    virtual void Wait(int ms);
};

// The one way to the PLC: owns the single client, the connected flag, the start-of-link queries
// and the link-loss handling. Every wrapper drops its command silently (false) while no link is up.
class CControllerSession
{
public:
    // A null client makes the real one; tests hand in a recording fake.
    explicit CControllerSession(ISessionHost* host = nullptr,
                                std::unique_ptr<CMarlRemoteClient> client = nullptr);
    virtual ~CControllerSession();

    CControllerSession(const CControllerSession&) = delete;
    CControllerSession& operator=(const CControllerSession&) = delete;

    void SetHost(ISessionHost* host) { m_host = host; }
    // The intake whose callbacks the link feeds; without one the link delivers nowhere.
    void SetIntake(CRecordIntake* intake) { m_intake = intake; }
    // Replaces the client (only while no link is up); null makes a real one.
    void SetClient(std::unique_ptr<CMarlRemoteClient> client);
    CMarlRemoteClient& Client() { return *m_client; }

    bool IsConnected() const { return m_connected != 0; }
    // Link loss found elsewhere (an acknowledgement with status 0).
    void MarkDisconnected();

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

    ISessionHost* m_host;
    ISessionHost m_noHost;
    CRecordIntake* m_intake = nullptr;
    std::unique_ptr<CMarlRemoteClient> m_client;
    int32_t m_connected = 0;
};
