// The sensors' streams made side by side: one worker thread per sensor drives that sensor's own generator.
// The scene and the vehicle are pure functions of PLC time, so every worker sees the same seabed and the
// same vehicle state at a given instant, whichever thread asks and whenever.
#pragma once

#include "netutils/QvRecord.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace plcsim
{

struct MadeRecord
{
    double t = 0.0; // PLC time it was made for
    int source = 0; // the worker's index: the order of records made for the same instant
    uint32_t device = 0, type = 0;
    std::vector<unsigned char> bytes;
};

// The (device, record type) pairs someone wants now, set by the thread that serves the consoles and read
// by the workers before they make anything; all: every stream (logging, a recorder).
class CDemand
{
public:
    void Set(std::set<std::pair<uint32_t, uint32_t>> wanted, bool all);
    bool Wants(uint32_t device, uint32_t type) const;

private:
    mutable std::mutex m_mutex;
    std::set<std::pair<uint32_t, uint32_t>> m_wanted;
    bool m_all = false;
};

// A sensor as its worker drives it.
class IStreamSource
{
public:
    virtual ~IStreamSource() = default;
    // In the falling-behind report: what it is and what it makes ("SSS HF", "pings").
    virtual const char* Name() const = 0;
    virtual const char* Unit() const = 0;
    // PLC seconds from one record set to the next at the present settings.
    virtual double Interval() const = 0;
    // Appends the records due at PLC time t (none while nobody wants them or the sensor is off).
    virtual void Make(double t, std::vector<MadeRecord>& out) = 0;
    // What logging it fills a disk with at the present settings, bytes a PLC second (0 while it is off).
    virtual double LogBytesPerSecond() const { return 0.0; }
};

// Runs a few jobs at once: the first on the caller's thread, the others on helper threads of its own.
class CTeam
{
public:
    explicit CTeam(size_t helpers);
    ~CTeam();
    CTeam(const CTeam&) = delete;
    CTeam& operator=(const CTeam&) = delete;
    // Returns when every job has finished; jobs beyond the helpers run on the caller's thread.
    void Run(const std::vector<std::function<void()>>& jobs);
    // From their next job on, the helpers yield to the threads that answer commands, as live workers do.
    void Background();

private:
    void Loop(size_t helper);
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<const std::function<void()>*> m_jobs; // per helper; null while it is idle
    size_t m_pending = 0;
    bool m_stop = false;
    bool m_lower = false;
    std::vector<std::thread> m_threads;
};

struct StreamPace
{
    double slackWallSeconds = 0.5;   // this far behind, a live source skips to the present
    double accountWallSeconds = 5.0; // and after this long behind it says how much it keeps
    double quietWallSeconds = 60.0;  // then watches again for falling behind this long after
};

class CStreamWorker
{
public:
    // Told when a live stream has fallen behind for a while, the share of record sets made; again each time
    // it falls behind later, at most once a quiet period.
    using Reporter = std::function<void(const std::string& line)>;

    CStreamWorker(int index, IStreamSource& source, double firstDue, StreamPace pace = StreamPace{});
    ~CStreamWorker();
    CStreamWorker(const CStreamWorker&) = delete;
    CStreamWorker& operator=(const CStreamWorker&) = delete;

    // Held while the source makes records; a command takes it to read or change the sensor.
    std::mutex& SourceMutex() { return m_sourceMutex; }

    // Made to order (the recorder, the tests): everything due up to t, then wait for it. Exact and in order.
    void Request(double t);
    void Collect(double t, std::vector<MadeRecord>& out);

    // Live: from now on the worker keeps pace with the clock (PLC seconds) by itself and calls wake when it
    // has made something. A source more than the pace's slack behind skips to the present; after the
    // pace's account time of that it tells the reporter how much it kept, and once the quiet time has
    // passed it watches for the next time.
    void Live(std::function<double()> clock, double rate, std::function<void()> wake, Reporter reporter);
    // What it has made since the last call (live).
    void Take(std::vector<MadeRecord>& out);

private:
    void Loop();
    bool Ready(double& limit) const;
    void Lagging(double due, double madeFor, double interval);

    int m_index;
    IStreamSource& m_source;
    StreamPace m_pace;
    std::mutex m_sourceMutex;

    std::mutex m_mutex; // everything below
    std::condition_variable m_changed;
    double m_due;
    double m_target = -1.0;
    bool m_live = false;
    bool m_stop = false;
    std::function<double()> m_clock;
    double m_rate = 1.0;
    std::function<void()> m_wake;
    Reporter m_reporter;
    std::vector<MadeRecord> m_outbox;
    size_t m_outboxBytes = 0;
    // The falling-behind account: from a skip on, for a few wall seconds; then quiet for a while.
    bool m_behind = false;
    int m_reports = 0;
    std::chrono::steady_clock::time_point m_behindSince, m_reportedAt;
    uint64_t m_made = 0, m_skipped = 0;
    std::thread m_thread;
};

} // namespace plcsim
