/*
 * Puts target calls, fake waits and scripted message boxes into one list of text lines, in the
 * order they happened, for the intake tests to compare against. A test makes the targets first,
 * lends their list to the clock and the message boxes, builds the intake from those two and then
 * registers the targets as its receivers. Details too long for a log line are copied into the
 * members beginning with last. The free functions at the end build a record around a payload, take
 * the payload out again and overwrite numbers in it, which is how tests make bad input.
 */
#pragma once

#include "intake/RecordIntake.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <cstring>
#include <ostream>
#include <vector>

// Records every call the dispatcher makes to any receiver or sink, in order, as text; keeps the last
// sonar line.
class CRecordingTargets : public ISideScanSink,
                          public ISubBottomSink,
                          public INavigationSink,
                          public IMultibeamSettingsSink,
                          public IBeamGeometrySink,
                          public IBathymetrySink,
                          public IWaterColumnSink,
                          public ISonarDescriptionTarget,
                          public ISonarSettingsValues,
                          public IReportTexts,
                          public IAlarmMessages,
                          public IAlarmAlert,
                          public ILinkState,
                          public IPageMessages
{
public:
    // The sinks are handed this object's address, which is why copying is deleted: copied sinks
    // would carry subscriptions made for the first object.
    CRecordingTargets() { sinks.SubscribeAll(this); }
    CRecordingTargets(const CRecordingTargets&) = delete;
    CRecordingTargets& operator=(const CRecordingTargets&) = delete;

    CRecordSinks sinks; // this object takes every kind
    QStringList calls;
    std::vector<unsigned char> lastLine;
    // Starts at -1 so a test can tell that no line has come from a line of sonar 0.
    int lastLineIndex = -1; // the side-scan's sonar, 2 for the sub-bottom
    SonarPing lastPing;
    SubBottomLine lastSubBottom; // its samples are not kept
    std::string lastDescription;
    double spacing = 0.0;
    std::vector<float> lastAlong;
    std::vector<float> lastAcross;
    std::vector<float> lastTimes;
    MultibeamPing lastBathymetry; // its times are in lastTimes
    QvNavigation lastNavigation;
    tagQVTIME lastStamp{};

    // Every receiver is this object.
    CRecordIntake::Receivers All()
    {
        // The pointers lead into this object, so it has to outlive whatever uses them. Stream data
        // goes by way of the sinks member, which was given this object in the constructor; the
        // other seven roles are filled directly.
        CRecordIntake::Receivers r;
        r.sinks = &sinks;
        r.description = this;
        r.sonarSettings = this;
        r.report = this;
        r.alarms = this;
        r.alert = this;
        r.link = this;
        r.pages = this;
        return r;
    }

    void OnSideScan(const SideScanLine& line) override
    {
        calls << QStringLiteral("SideScan(%1,%2)").arg(line.sonar).arg(line.count);
        lastLineIndex = line.sonar;
        // A copy, because line.samples is only a pointer and a test looks at the samples after
        // this call has returned. A count of 0 leaves the vector empty.
        lastLine.assign(line.samples, line.samples + line.count);
        lastPing = line.ping;
    }
    void OnSubBottom(const SubBottomLine& line) override
    {
        calls << QStringLiteral("SubBottom(%1)").arg(line.count);
        lastLineIndex = 2;
        lastLine.assign(line.samples, line.samples + line.count);
        lastSubBottom = line;
        // The struct copy took the pointer too. Clearing it keeps a test from reading a buffer
        // that may be gone; the samples themselves are in lastLine.
        lastSubBottom.samples = nullptr;
    }
    void OnNavigation(const QvNavigation& nav) override
    {
        lastNavigation = nav;
        calls << QStringLiteral("Navigation(%1)").arg(nav.depth);
    }
    void OnMultibeamSettings(const QvSonarSettings& s) override
    {
        // QString::arg writes a float without trailing zeros, so 50.0f and 1500.0f give
        // MultibeamSettings(50,1500).
        calls << QStringLiteral("MultibeamSettings(%1,%2)").arg(s.displayRange).arg(s.soundSpeed);
    }
    void OnBeamSpacing(double degrees) override
    {
        // Fixed at three decimals: a spacing of 0.5 is logged as BeamSpacing(0.500), and noise in
        // later digits does not show.
        calls << QStringLiteral("BeamSpacing(%1)").arg(degrees, 0, 'f', 3);
    }
    void OnBeamGeometry(const BeamGeometry& g) override
    {
        calls << QStringLiteral("Geometry(%1)").arg(g.count);
        lastAlong.assign(g.along, g.along + g.count);
        lastAcross.assign(g.across, g.across + g.count);
    }
    void OnBathymetry(const MultibeamPing& ping) override
    {
        calls << QStringLiteral("Bathymetry(%1)").arg(ping.count);
        lastTimes.assign(ping.times, ping.times + ping.count);
        lastBathymetry = ping;
        lastBathymetry.times = nullptr;
    }
    void OnWaterColumn(const WaterColumn& image) override
    {
        calls << QStringLiteral("WaterColumn(%1,%2)").arg(image.beams).arg(image.samples);
    }
    void LoadText(const char* text, size_t length) override
    {
        lastDescription.assign(text, length);
        calls << QStringLiteral("LoadText(%1)").arg(length);
    }
    // Set to false to play a description without a spacing: RxBeamSpacing then returns false and
    // leaves the caller's variable as it was. Being const, that query cannot add to calls, so it
    // leaves no trace in the log.
    bool hasSpacing = true;
    bool RxBeamSpacing(double& radians) const override
    {
        if (hasSpacing)
            radians = spacing;
        return hasSpacing;
    }
    void ShowRange(float v) override { calls << QStringLiteral("ShowRange(%1)").arg(v); }
    void ShowPower(float v) override { calls << QStringLiteral("ShowPower(%1)").arg(v); }
    void ShowPulseWidth(float v) override { calls << QStringLiteral("ShowPulseWidth(%1)").arg(v); }
    void ShowMaxPingRate(float v) override { calls << QStringLiteral("ShowMaxPingRate(%1)").arg(v); }
    void ShowGain(float v) override { calls << QStringLiteral("ShowGain(%1)").arg(v); }
    void ShowFilters(float a, float b, float c, float d, int on) override
    {
        calls << QStringLiteral("ShowFilters(%1,%2,%3,%4,%5)").arg(a).arg(b).arg(c).arg(d).arg(on);
    }
    void ShowPingEnable(int s) override { calls << QStringLiteral("ShowPingEnable(%1)").arg(s); }
    bool PostToPage(int page, unsigned msg) override
    {
        // The message is written in lower-case hex without padding: message 0x800D for page 0
        // gives PostToPage(0,0x800d).
        calls << QStringLiteral("PostToPage(%1,0x%2)").arg(page).arg(msg, 0, 16);
        return true;
    }
    void AddReportText(int category, std::string_view text) override
    {
        // A string_view need not end in a zero, so the size goes along. The text is filled in
        // last, so a %1 inside it is not taken for a place marker by a later arg.
        calls << QStringLiteral("AddReportText(%1,%2)")
                     .arg(category)
                     .arg(QString::fromLatin1(text.data(), text.size()));
    }
    void AddPulseFileList(int kind, std::string_view text) override
    {
        calls << QStringLiteral("AddPulseFileList(%1,%2)")
                     .arg(kind)
                     .arg(QString::fromLatin1(text.data(), text.size()));
    }
    void AddMessage(const QString& text, int source, int mode, int code, const tagQVTIME& stamp) override
    {
        // The stamp is left out of the log line; a test that cares about the time checks
        // lastStamp.
        calls << QStringLiteral("AddMessage(%1,%2,%3,%4)").arg(text).arg(source).arg(mode).arg(code);
        lastStamp = stamp;
    }
    void RaiseAlarmAlert() override { calls << QStringLiteral("RaiseAlarmAlert"); }
    void LowerAlarmAlert() override { calls << QStringLiteral("LowerAlarmAlert"); }
    void ClearAlarmAlert() override { calls << QStringLiteral("ClearAlarmAlert"); }
    void MarkDisconnected() override { calls << QStringLiteral("MarkDisconnected"); }
};

// A clock that stands still and writes its sleeps into the same log as the targets.
class CLoggingClock : public CFakeClock
{
public:
    explicit CLoggingClock(QStringList& log) : m_log(log) {}
    void Sleep(int ms) override
    {
        // The base class does its part first, then the wait joins the log, so a test sees where it
        // fell between the target calls. Sleep(50) adds Wait(50).
        CFakeClock::Sleep(ms);
        m_log << QStringLiteral("Wait(%1)").arg(ms);
    }

private:
    // A reference, not a copy: the list must live longer than the clock, so a test declares its
    // targets before the clock.
    QStringList& m_log;
};

// Message boxes that write into the same log as the targets, so their order shows.
class CLoggingMessageBox : public CScriptedMessageBox
{
public:
    explicit CLoggingMessageBox(QStringList& log) : m_log(log) {}
    MsgAnswer Show(QObject* parent, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
        // Logged before the scripted answer comes back, so the box stands ahead of the calls the
        // caller makes because of that answer.
        m_log << QStringLiteral("MessageBox(%1)").arg(text);
        return CScriptedMessageBox::Show(parent, text, buttons, icon);
    }

private:
    QStringList& m_log;
};

// Counts the application messages the callbacks post.
class CMessageCounter : public QObject
{
public:
    std::vector<unsigned> received;
    bool event(QEvent* e) override
    {
        // The type test has to come before the cast, since static_cast checks nothing at run time.
        // Returning true tells Qt the event is dealt with.
        if (e->type() == CAppMessageEvent::EventType())
        {
            received.push_back(static_cast<CAppMessageEvent*>(e)->Message());
            return true;
        }
        return QObject::event(e);
    }
};

// A whole record around a raw payload, so tests can lay out payloads that lie about themselves.
inline std::vector<unsigned char> Wrap(uint32_t type, uint32_t device,
                                       const std::vector<unsigned char>& payload, const QvTime& time = {})
{
    // The envelope is built around the payload as it stands, so a wrong count inside does not
    // spoil the checksum and the record gets as far as the payload checks.
    CQvRecordWriter w(type, device, time);
    // data() of an empty vector may be null, so for an empty payload the call is left out.
    if (!payload.empty())
        w.Bytes(payload.data(), payload.size());
    return w.Finish();
}

inline std::vector<unsigned char> PayloadOf(const std::vector<unsigned char>& record)
{
    // Undoes Wrap. The record must hold at least QV_HEADER_SIZE plus QV_CRC_SIZE bytes, or the two
    // iterators would cross.
    return std::vector<unsigned char>(record.begin() + QV_HEADER_SIZE, record.end() - QV_CRC_SIZE);
}

inline void PutU32(std::vector<unsigned char>& p, size_t at, uint32_t v)
{
    // memcpy because the offset need not be a multiple of four, as with the count at 14 in a 7006
    // payload. The bytes go in the host's order, and the range is not checked here: at + 4 must
    // not pass p.size().
    std::memcpy(p.data() + at, &v, 4);
}
inline void PutI16(std::vector<unsigned char>& p, size_t at, int16_t v)
{
    std::memcpy(p.data() + at, &v, 2);
}
