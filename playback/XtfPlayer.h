#pragma once

#include "intake/RecordSinks.h"
#include "playback/XtfReader.h"

#include <QTimer>
#include <string>

class QObject;

// Replays an ".xtf" file one packet per timer tick into the record road's sinks, as the ".sqv" player
// replays its records into the intake, so nothing downstream knows where a record came from. For each
// sonar ping it delivers first a navigation fix made from the ping header (when the file keeps positions
// in degrees and they are sane), then one line for each window the ping's channels go to: side-scan pairs
// with their ping, sub-bottom channels as sub-bottom lines. At the end of the file the notify window gets
// 0x8000 and the timer stops.
//
// The fix carries what the header holds (time, position, speed, depth, altitude, roll, pitch, heading).
// The rates it does not hold are worked out from the file itself: the northing and easting rates from the
// speed along the heading, the depth, roll, pitch and heading rates from the change since the file's
// previous fix (0 for the first fix, after a gap of more than MaxRateGap or when time runs back).
class CXtfPlayer
{
public:
    static constexpr double MaxRateGap = 5.0; // s

    CXtfPlayer();
    CXtfPlayer(const CXtfPlayer&) = delete;
    CXtfPlayer& operator=(const CXtfPlayer&) = delete;

    // Where the pings go; null drops them.
    void SetSinks(CRecordSinks* sinks) { m_sinks = sinks; }
    void SetNotifyWindow(QObject* window) { m_notify = window; }

    bool Open(const std::string& path);
    void Close();
    // Close, free the reader's buffers, open the same path again.
    bool Rewind();
    void Release();
    void Start(int periodMs);
    void Stop();
    // Changes the period of a running playback at once.
    void SetPeriod(int periodMs);

    bool IsOpen() const { return m_reader.IsOpen(); }
    bool IsRunning() const { return m_timer.isActive(); }
    int Period() const { return m_timer.interval(); }
    const std::string& Path() const { return m_reader.Path(); }
    bool AtEnd() const { return m_reader.AtEnd(); }
    const CXtfReader& Reader() const { return m_reader; }

    // One tick: one packet; true when it was a sonar ping, now delivered.
    bool Step();
    // For a program without an event loop: the packets up to the next sonar ping read and that ping
    // delivered; false at the end of the file.
    bool StepPing();

    // The time of the last ping read: its year, month and day when they form a date, else its day of the
    // year (0 when neither is there, a time no consumer takes).
    static QvTime PingTime(const XtfPingInfo& info);

private:
    void Deliver();
    // The fix of the last ping's header; false when its position is not one.
    bool MakeFix(const QvTime& time, QvNavigation& nav);

    CXtfReader m_reader;
    CRecordSinks* m_sinks = nullptr;
    QObject* m_notify = nullptr;
    QTimer m_timer;
    // The file's previous fix and its time in seconds, for the rates.
    bool m_hasPrevious = false;
    double m_previousTime = 0.0;
    QvNavigation m_previous;
};
