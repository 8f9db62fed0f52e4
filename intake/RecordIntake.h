#pragma once

#include "intake/RecordQueue.h"
#include "netutils/QvAcknowlege.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvStatus.h"
#include "intake/DataScaler.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

class QObject;
class QWidget;

// Everything the dispatcher hands records to: the display manager, the sonar description, the
// sonar settings host, the tab pages, the system report, the alarm display, the console's alert
// and the session. The console implements it; a target that does not exist yet keeps the default,
// which drops what it gets.
class IIntakeTargets
{
public:
    virtual ~IIntakeTargets() = default;

    // Display manager. Record operations get the payload and its size in bytes.
    virtual void AddSonarLine(int index, const unsigned char* samples, int count)
    {
        (void)index, (void)samples, (void)count;
    }
    // The range read-out of side-scan window index.
    virtual void ShowSonarRange(int index, int metres) { (void)index, (void)metres; }
    virtual void OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                              const unsigned char* navBlock)
    {
        (void)record, (void)size, (void)timeBlock, (void)navBlock;
    }
    virtual void OnSonarSettings(const unsigned char* body, int size) { (void)body, (void)size; }
    virtual void SetBeamSpacing(double degrees) { (void)degrees; }
    virtual void OnBeamAngles(const unsigned char* body, int size) { (void)body, (void)size; }
    virtual void OnBeamRanges(const unsigned char* body, int size) { (void)body, (void)size; }
    virtual void OnImageData(const unsigned char* body, int size) { (void)body, (void)size; }

    // Sonar description: text is length bytes, not NUL-terminated.
    virtual void LoadSonarDescription(const char* text, size_t length) { (void)text, (void)length; }
    // The receive-beam spacing in radians; false when the description has none.
    virtual bool RxBeamSpacing(float& radians)
    {
        (void)radians;
        return false;
    }

    // Sonar settings host (tab page 5).
    virtual void ShowRange(float v) { (void)v; }
    virtual void ShowPower(float v) { (void)v; }
    virtual void ShowPulseWidth(float v) { (void)v; }
    virtual void ShowMaxPingRate(float v) { (void)v; }
    virtual void ShowGain(float v) { (void)v; }
    virtual void ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on)
    {
        (void)minRange, (void)maxRange, (void)minDepth, (void)maxDepth, (void)on;
    }
    virtual void ShowPingEnable(uint32_t state) { (void)state; }

    // Posts the application message msg to tab page index.
    virtual void PostToPage(int page, unsigned msg) { (void)page, (void)msg; }

    // System report: the PLC's 8-bit text as it came.
    virtual void AddReportText(int category, std::string_view text) { (void)category, (void)text; }
    virtual void AddPulseFileList(int kind, std::string_view text) { (void)kind, (void)text; }
    // Alarm display.
    // stamp: the 10 bytes of the record time.
    virtual void AddAlarmMessage(const QString& text, int source, int mode, int code,
                                 const unsigned char* stamp)
    {
        (void)text, (void)source, (void)mode, (void)code, (void)stamp;
    }
    virtual void RaiseAlarmAlert() {}

    // Controller session: the link is gone.
    virtual void MarkDisconnected() {}

    virtual QWidget* MessageParent() { return nullptr; }
    // Blocks the GUI thread for ms milliseconds.
    virtual void Wait(int ms);
};

// The road of every record into the system: two fixed-slot queues under one lock, fed by the client
// library's callbacks (and the file player), and the dispatch of one record per posted message on
// the GUI thread. Every count and offset a record carries is checked against the bytes it really has;
// a record that does not fit its own layout is dropped.
class CRecordIntake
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

    // notify receives 0x8004 and 0x8005; targets receive the records (both may be null).
    explicit CRecordIntake(QObject* notify = nullptr, IIntakeTargets* targets = nullptr);
    virtual ~CRecordIntake();

    CRecordIntake(const CRecordIntake&) = delete;
    CRecordIntake& operator=(const CRecordIntake&) = delete;

    // False when the queues or buffers could not be had; the callbacks then drop everything.
    bool IsReady() const { return m_ready; }
    void SetNotify(QObject* notify) { m_notify = notify; }
    void SetTargets(IIntakeTargets* targets) { m_targets = targets ? targets : &m_noTargets; }

    // The library's callbacks; context is the intake. One copy and one post, under the lock.
    static void StatusCallback(void* context, unsigned char* bytes, unsigned long length);
    static void DataCallback(void* context, unsigned char* bytes, unsigned long length);

    // One record each, from the GUI thread.
    void OnDataReady();
    void OnStatusReady();

    void SetTimeSync(bool on) { m_timeSync = on; }
    bool TimeSync() const { return m_timeSync; }

    CDataScaler& Scaler(int i) { return m_scalers[size_t(i)]; }
    uint32_t DataWaiting();
    uint32_t StatusWaiting();

private:
    void Push(CRecordQueue& queue, unsigned msg, const unsigned char* bytes, unsigned long length);
    bool Take(CRecordQueue& queue);

    void SyncClock(const tagRECORDHEADERQVVERSION4& header);
    void SideScan(uint32_t device, unsigned char* p, size_t n);
    void SubBottom(unsigned char* p, size_t n);
    void Navigation(unsigned char* p, size_t n);
    void SonarConfig(unsigned char* p, size_t n);
    void BeamGeometry(unsigned char* p, size_t n);
    void RemoteControl(const unsigned char* p, size_t n);
    void RemoteSettings(const unsigned char* p, size_t n);
    void Acknowledge();
    void StatusMessage();

    QObject* m_notify;
    IIntakeTargets m_noTargets;
    IIntakeTargets* m_targets;

    std::mutex m_lock; // the one intake lock: both queues
    CRecordQueue m_dataQueue;
    CRecordQueue m_statusQueue;
    bool m_ready = false;

    std::unique_ptr<unsigned char[]> m_work;
    uint32_t m_workLength = 0;
    std::unique_ptr<uint16_t[]> m_line16;
    std::unique_ptr<unsigned char[]> m_line8;

    std::array<CDataScaler, ScalerCount> m_scalers;
    int m_hfPings = 0;
    int m_lfPings = 0;
    bool m_timeSync = false;

    CQvProtocol m_decoder;
    CQvStatus m_statusDecoder;
    CQvAcknowlege m_ackDecoder;
};
