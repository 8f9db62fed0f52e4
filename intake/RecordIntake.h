#pragma once

#include "intake/DataScaler.h"
#include "intake/RecordQueue.h"
#include "intake/RecordSinks.h"
#include "intake/RecordTargets.h"
#include "netutils/QvAcknowlege.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvStatus.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class IClock;
class IMessageBoxService;
class IPageMessages;

// The road of every record into the system: two record queues under one lock, fed by the client
// library's callbacks (and the file player), and the dispatch of one record per posted message on the
// GUI thread: the decoded records into the sinks of their kind, the rest to the receivers the program
// gave it. Every count and offset a record carries is checked (by the payload views) against the bytes
// it really has; a record that does not fit its own layout is dropped. A record the queues could not
// keep is counted, shown to the operator and logged.
class CRecordIntake : public QObject
{
public:
    static constexpr uint32_t SlotSize = 2097380;
    static constexpr uint32_t SlotCount = 30;
    static constexpr uint32_t LineValues = 2097380;

    enum ScalerIndex
    {
        HfPort = 0,
        HfStarboard = 1,
        LfPort = 2,
        LfStarboard = 3,
        Sbp = 4,
        ScalerCount = 5
    };

    // Where the road delivers; any of them may be absent.
    struct Receivers
    {
        // The subscribers of the decoded record kinds (side-scan, sub-bottom, navigation, multibeam).
        CRecordSinks* sinks = nullptr;
        ISonarDescriptionTarget* description = nullptr;
        ISonarSettingsValues* sonarSettings = nullptr;
        IReportTexts* report = nullptr;
        IAlarmMessages* alarms = nullptr;
        IAlarmAlert* alert = nullptr;
        ILinkState* link = nullptr;
        IPageMessages* pages = nullptr;
        IRecordLossView* loss = nullptr;
    };

    // boxes tells the operator of a lost link; clock is set while time sync is on and waits.
    CRecordIntake(IMessageBoxService& boxes, IClock& clock, QObject* parent = nullptr);
    ~CRecordIntake() override;

    CRecordIntake(const CRecordIntake&) = delete;
    CRecordIntake& operator=(const CRecordIntake&) = delete;

    // False when the queues or buffers could not be had; the callbacks then drop everything.
    bool IsReady() const { return m_ready; }
    void SetReceivers(const Receivers& receivers) { m_to = receivers; }
    const Receivers& GetReceivers() const { return m_to; }

    // The library's callbacks; context is the intake. One copy and one post, under the lock.
    static void StatusCallback(void* context, unsigned char* bytes, unsigned long length);
    static void DataCallback(void* context, unsigned char* bytes, unsigned long length);
    // The data callback of the live link, whose client library hands over only records its framer has
    // checked whole (CRC included): their dispatch checks the header and lengths again, not the CRC.
    static void LinkDataCallback(void* context, unsigned char* bytes, unsigned long length);

    // One record each, on the GUI thread; run by the posted 0x8004 and 0x8005.
    void OnDataReady();
    void OnStatusReady();

    // For a program without an event loop (a tool reading a recording): one whole data record decoded,
    // CRC checked, and delivered at once, as OnDataReady would; false when it does not decode or is
    // longer than a queue slot. Never on another thread than the one dispatching the queues.
    bool DeliverRecord(const unsigned char* bytes, size_t length);

    // Every data record sets the workstation clock from its header while on.
    void SetTimeSync(bool on) { m_timeSync = on; }
    bool TimeSync() const { return m_timeSync; }

    // The range a side-scan ping's caption reads: the recording window's far end, r = I x N x 750 m/s
    // truncated (I the larger sample interval, N the larger channel), less a metre, as r - 1: the
    // window runs a little past the range set.
    static int32_t ReadOutRange(uint32_t portIntervalNs, uint32_t starboardIntervalNs, uint64_t portSamples,
                                uint64_t starboardSamples);

    CDataScaler& Scaler(int i) { return m_scalers[size_t(i)]; }
    uint32_t DataWaiting();
    uint32_t StatusWaiting();
    // Records the queues could not keep, since the start.
    uint64_t DataLost();
    uint64_t StatusLost();
    // The log line about lost records comes at most once per this many ms.
    void SetLossLogInterval(int ms) { m_lossLog.setInterval(ms); }

protected:
    bool event(QEvent* e) override;

private:
    void Push(CRecordQueue& queue, unsigned msg, const unsigned char* bytes, unsigned long length,
              uint32_t flags = 0);
    bool Take(CRecordQueue& queue);
    // Tells the operator and the log when the count of lost records has grown since last told.
    void ReportLoss();
    void LogLoss();
    void PostToPage(int page, unsigned msg);

    // Decodes the work buffer's record and delivers it; false when it does not decode.
    bool Dispatch();
    void SyncClock(const tagRECORDHEADERQVVERSION4& header);
    void SideScan(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void SubBottom(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void Navigation(const unsigned char* p, size_t n);
    void SonarSettings(const unsigned char* p, size_t n);
    void SonarConfig(const unsigned char* p, size_t n);
    void Geometry(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void Bathymetry(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void WaterColumn(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void RemoteControl(const unsigned char* p, size_t n);
    void RemoteSettings(const unsigned char* p, size_t n);
    void Acknowledge();
    void StatusMessage();

    IMessageBoxService& m_boxes;
    IClock& m_clock;
    Receivers m_to;

    std::mutex m_lock; // the one intake lock: both queues
    CRecordQueue m_dataQueue;
    CRecordQueue m_statusQueue;
    bool m_ready = false;
    uint64_t m_lostData = 0; // as last taken under the lock
    uint64_t m_lostStatus = 0;
    uint64_t m_lostShown = 0;
    uint64_t m_lostLogged = 0;
    QTimer m_lossLog;

    std::unique_ptr<unsigned char[]> m_work;
    uint32_t m_workLength = 0;
    uint32_t m_workFlags = 0; // CrcChecked when the link's framer has checked the record
    std::unique_ptr<uint16_t[]> m_line16;
    std::unique_ptr<unsigned char[]> m_line8;
    // Aligned copies of a record's float arrays (angles, travel times); a record holds at most a slot.
    std::unique_ptr<float[]> m_floats;

    std::array<CDataScaler, ScalerCount> m_scalers;
    bool m_timeSync = false;

    CQvProtocol m_decoder;
    CQvStatus m_statusDecoder;
    CQvAcknowlege m_ackDecoder;
};
