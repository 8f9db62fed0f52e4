// The client of the PLC link: whole QV records both ways over TCP. One reader thread per link
// delivers incoming records to two callbacks; commands are sent from the caller's thread.
#pragma once

#include "remotemarl/MarlCallback.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

enum tagEMARLERRORCODE : int
{
    MARL_OK = 0,
    MARL_NOT_CONNECTED = 1, // no link was made, or it was closed by Disconnect
    MARL_LINK_LOST = 2,     // the link dropped on its own
    MARL_CONNECT_FAILED = 3,
    MARL_SEND_FAILED = 4, // reserved: a failed send closes the link and reports MARL_LINK_LOST
    MARL_BAD_ARGUMENT = 5,
    MARL_ALREADY_CONNECTED = 6,
};

enum tagEALARMACTION : uint32_t
{
    MARL_ALARM_DISABLE = 0,
    MARL_ALARM_ENABLE = 1,
};

class CMarlLink;

class CMarlRemoteClient
{
public:
    CMarlRemoteClient();
    virtual ~CMarlRemoteClient();
    CMarlRemoteClient(const CMarlRemoteClient&) = delete;
    CMarlRemoteClient& operator=(const CMarlRemoteClient&) = delete;

    // Connects within ConnectTimeoutMs(); then records 11000/11002 go to statusCallback and all
    // others to dataCallback, from the reader thread, one whole record per call. Every record handed
    // over has passed the framer's whole check (header, lengths and CRC).
    virtual bool Connect(MarlCallback statusCallback, void* statusContext, MarlCallback dataCallback,
                         void* dataContext, const char* ipAddress, const unsigned int& port);
    // Ends the link and joins the reader thread; no callback runs after it returns.
    virtual bool Disconnect();

    virtual bool Subscribe(const int& device, const unsigned long& dataType);
    virtual bool Unsubscribe(const int& device, const unsigned long& dataType);

    virtual bool PingEnable(const int& device, const bool& enable);
    virtual bool SetRange(const int& device, const float& metres);
    virtual bool TxPower(const int& device, const float& power);
    virtual bool SetPulse(const int& device, const char* pulseFile);
    virtual bool PulseWidth(const int& device, const float& seconds);
    virtual bool RxGain(const int& device, const int& gain);
    virtual bool MaxPingRate(const int& device, const float& pingsPerSecond);
    virtual bool SetDuration(const int& device, const float& period);
    virtual bool RangeDepthFilters(const int& device, const float& minRange, const float& maxRange,
                                   const float& minDepth, const float& maxDepth);
    virtual bool BottomDetectFlags(const int& device, const unsigned long& flags);
    virtual bool GetPulseFiles(const int& device);
    virtual bool Status(const int& device);
    virtual bool Reset(const int& device);
    virtual bool Shutdown(const int& device);
    virtual bool QueryCapabilities(const int& device);
    virtual bool QueryParameters(const int& device);
    virtual bool QueryRemoteSettings(const int& device);

    virtual bool Logging(const bool& on);
    virtual bool LoggingSetup();
    virtual bool LoggingSetup(const unsigned long& maxFileSizeMB, const unsigned long& overlapRecords);
    virtual bool SwitchFileName(const char* fileName);
    virtual bool SetPath(const char* folder);
    virtual bool Alarm(const int& code, const tagEALARMACTION& action);
    virtual bool ReportAlarms();
    virtual bool Version();
    virtual bool Load();
    virtual bool Save();
    virtual bool Verbose(const bool& on);
    virtual bool Modules();
    virtual bool RunList();
    virtual bool Add(const int& a, const int& b, const int& c, const char* name);
    virtual bool Remove(const int& index);
    virtual bool Report();
    virtual bool Port(const int& a, const int& b);
    virtual bool AutoHealthCheck(const bool& enable, const unsigned long& intervalMilliseconds);
    virtual bool Health();

    virtual tagEMARLERRORCODE GetLastError();

    // Bounds for the blocking parts; tests may shorten them.
    void SetTimeouts(int connectMs, int sendMs);
    int ConnectTimeoutMs() const { return m_connectMs; }

private:
    // Lays out one command and lets fill append its arguments to the record writer.
    template <typename Fill> bool Send(uint32_t code, int device, Fill fill);
    void SetError(tagEMARLERRORCODE e) { m_error.store(e); }

    std::mutex m_linkMutex; // guards m_link against Connect/Disconnect beside sends
    std::shared_ptr<CMarlLink> m_link;
    std::atomic<int> m_error{MARL_NOT_CONNECTED};
    std::atomic<uint32_t> m_nextId{1};
    int m_connectMs = 3000;
    int m_sendMs = 2000;
};
