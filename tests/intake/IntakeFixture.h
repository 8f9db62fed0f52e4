#pragma once

#include "intake/RecordIntake.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <cstring>
#include <ostream>
#include <vector>

// Readable failures: QString and QStringList as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Records every call the dispatcher makes, in order, as text; keeps the last sonar line.
class CRecordingTargets : public IIntakeTargets
{
public:
    QStringList calls;
    std::vector<unsigned char> lastLine;
    int lastLineIndex = -1;
    std::string lastDescription;
    float spacing = 0.0f;
    std::vector<float> lastAcross;
    unsigned char lastStamp[10]{};

    void AddSonarLine(int index, const unsigned char* samples, int count) override
    {
        calls << QStringLiteral("AddSonarLine(%1,%2)").arg(index).arg(count);
        lastLineIndex = index;
        lastLine.assign(samples, samples + count);
    }
    void ShowSonarRange(int index, int metres) override
    {
        calls << QStringLiteral("ShowSonarRange(%1,%2)").arg(index).arg(metres);
    }
    void OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                      const unsigned char* navBlock) override
    {
        calls << QStringLiteral("OnNavigation(%1,%2,%3)")
                     .arg(size)
                     .arg(timeBlock - record)
                     .arg(navBlock - record);
    }
    void OnSonarSettings(const unsigned char*, int size) override
    {
        calls << QStringLiteral("OnSonarSettings(%1)").arg(size);
    }
    void SetBeamSpacing(double degrees) override
    {
        calls << QStringLiteral("SetBeamSpacing(%1)").arg(degrees, 0, 'f', 3);
    }
    void OnBeamAngles(const unsigned char* body, int size) override
    {
        calls << QStringLiteral("OnBeamAngles(%1)").arg(size);
        uint32_t n;
        std::memcpy(&n, body + 8, 4);
        lastAcross.resize(n);
        std::memcpy(lastAcross.data(), body + 12 + 4 * n, 4 * n);
    }
    void OnBeamRanges(const unsigned char*, int size) override
    {
        calls << QStringLiteral("OnBeamRanges(%1)").arg(size);
    }
    void OnImageData(const unsigned char*, int size) override
    {
        calls << QStringLiteral("OnImageData(%1)").arg(size);
    }
    void LoadSonarDescription(const char* text, size_t length) override
    {
        lastDescription.assign(text, length);
        calls << QStringLiteral("LoadSonarDescription(%1)").arg(length);
    }
    bool hasSpacing = true;
    bool RxBeamSpacing(float& radians) override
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
    void ShowPingEnable(uint32_t s) override { calls << QStringLiteral("ShowPingEnable(%1)").arg(s); }
    void PostToPage(int page, unsigned msg) override
    {
        calls << QStringLiteral("PostToPage(%1,0x%2)").arg(page).arg(msg, 0, 16);
    }
    void AddReportText(int category, std::string_view text) override
    {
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
    void AddAlarmMessage(const QString& text, int source, int mode, int code,
                         const unsigned char* stamp) override
    {
        calls << QStringLiteral("AddAlarmMessage(%1,%2,%3,%4)").arg(text).arg(source).arg(mode).arg(code);
        std::memcpy(lastStamp, stamp, 10);
    }
    void RaiseAlarmAlert() override { calls << QStringLiteral("RaiseAlarmAlert"); }
    void MarkDisconnected() override { calls << QStringLiteral("MarkDisconnected"); }
    void Wait(int ms) override { calls << QStringLiteral("Wait(%1)").arg(ms); }
};

// Message boxes that write into the same log as the targets, so their order shows.
class CLoggingMessageBox : public CScriptedMessageBox
{
public:
    explicit CLoggingMessageBox(QStringList& log) : m_log(log) {}
    MsgAnswer Show(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon) override
    {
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
    CQvRecordWriter w(type, device, time);
    if (!payload.empty())
        w.Bytes(payload.data(), payload.size());
    return w.Finish();
}

inline std::vector<unsigned char> PayloadOf(const std::vector<unsigned char>& record)
{
    return std::vector<unsigned char>(record.begin() + QV_HEADER_SIZE, record.end() - QV_CRC_SIZE);
}

inline void PutU32(std::vector<unsigned char>& p, size_t at, uint32_t v)
{
    std::memcpy(p.data() + at, &v, 4);
}
inline void PutI16(std::vector<unsigned char>& p, size_t at, int16_t v)
{
    std::memcpy(p.data() + at, &v, 2);
}
