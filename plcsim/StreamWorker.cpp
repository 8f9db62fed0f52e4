/*
 * Runs a stream source on its own thread and hands finished records over through an outbox. A
 * worker first makes sets up to the time given to Request, which Collect waits for and drains;
 * after Live it follows a clock, calls the wake function and is emptied by Take. One mutex and one
 * condition variable carry a worker's state, and a second mutex covers its source. Also here are a
 * locked filter of wanted records and a team of helper threads that shares out a list of jobs.
 */
#include "plcsim/StreamWorker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace plcsim
{
namespace
{
// A live worker stops making while this much waits unsent, so a stalled hand-over cannot eat the memory.
constexpr size_t MaxOutboxBytes = 64u * 1024 * 1024;

// Generation yields to the thread that answers commands: a busy machine delays pings, not answers.
void Background()
{
#ifdef __linux__
    // SCHED_BATCH accepts only a static priority of 0.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
    // Linux keeps the nice value per thread, so the thread's own id slows this thread alone. A
    // failure is ignored and leaves the priority as it was.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 5);
#endif
}
} // namespace

void CDemand::Set(std::set<std::pair<uint32_t, uint32_t>> wanted, bool all)
{
    // Both values change under one lock, so Wants never pairs a new set with an old flag.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wanted = std::move(wanted);
    m_all = all;
}

bool CDemand::Wants(uint32_t device, uint32_t type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all || m_wanted.count({device, type}) > 0;
}

CTeam::CTeam(size_t helpers) : m_jobs(helpers, nullptr)
{
    for (size_t i = 0; i < helpers; ++i)
        m_threads.emplace_back([this, i] { Loop(i); });
}

CTeam::~CTeam()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

// Runs all jobs and returns when the last is done. With 2 helpers and 5 jobs, the helpers get jobs
// 1 and 2 while the caller runs 0, 3 and 4. The helpers hold pointers into the caller's vector,
// which stay good because of the final wait. One caller at a time: a second would overwrite the
// slots and the pending count.
void CTeam::Run(const std::vector<std::function<void()>>& jobs)
{
    if (jobs.empty())
        return;
    const size_t handed = std::min(jobs.size() - 1, m_jobs.size());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < handed; ++i)
            m_jobs[i] = &jobs[i + 1];
        m_pending = handed;
    }
    m_changed.notify_all();
    jobs[0]();
    for (size_t i = handed + 1; i < jobs.size(); ++i)
        jobs[i]();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending == 0; });
}

void CTeam::Background()
{
    // No notify is needed: a helper reads the flag when it wakes for its next job.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lower = true;
}

void CTeam::Loop(size_t helper)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool lowered = false;
    for (;;)
    {
        m_changed.wait(lock, [&] { return m_stop || m_jobs[helper] != nullptr; });
        if (m_stop)
            return;
        if (m_lower && !lowered)
        {
            plcsim::Background();
            lowered = true;
        }
        const std::function<void()>* job = m_jobs[helper];
        lock.unlock();
        (*job)();
        lock.lock();
        // Emptying the slot keeps the helper from running the same job again.
        m_jobs[helper] = nullptr;
        if (--m_pending == 0)
            m_changed.notify_all();
    }
}

// The thread enters Loop at once, so the members Loop uses must be declared before m_thread.
CStreamWorker::CStreamWorker(int index, IStreamSource& source, double firstDue, StreamPace pace)
    : m_index(index), m_source(source), m_pace(pace), m_due(firstDue), m_thread([this] { Loop(); })
{
}

CStreamWorker::~CStreamWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CStreamWorker::Request(double t)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_target = std::max(m_target, t);
    }
    m_changed.notify_all();
}

// Before Live, a Request reaching at least t must come first, or m_due never passes t and this
// waits until the worker stops.
void CStreamWorker::Collect(double t, std::vector<MadeRecord>& out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_due > t || m_stop; });
    for (MadeRecord& r : m_outbox)
        out.push_back(std::move(r));
    m_outbox.clear();
    m_outboxBytes = 0;
}

void CStreamWorker::Live(std::function<double()> clock, double rate, std::function<void()> wake,
                         Reporter reporter)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clock = std::move(clock);
        // The rate divides later on, so zero and negative values become 1.
        m_rate = rate > 0.0 ? rate : 1.0;
        m_wake = std::move(wake);
        m_reporter = std::move(reporter);
        m_live = true;
    }
    m_changed.notify_all();
}

void CStreamWorker::Take(std::vector<MadeRecord>& out)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (MadeRecord& r : m_outbox)
            out.push_back(std::move(r));
        m_outbox.clear();
        m_outboxBytes = 0;
    }
    m_changed.notify_all();
}

// Needs m_mutex held, and so calls the clock under it: the clock must not call back into this
// worker. The outbox cap counts only when live, since Collect drains nothing until m_due has
// passed its time and a cap could leave both sides waiting.
bool CStreamWorker::Ready(double& limit) const
{
    if (!m_live)
    {
        limit = m_target;
        return m_due <= limit;
    }
    limit = m_clock();
    return m_due <= limit && m_outboxBytes < MaxOutboxBytes;
}

void CStreamWorker::Lagging(double due, double madeFor, double interval)
{
    // Called with m_mutex held after each set. From a set made late on, the account counts what was
    // skipped and what was made for a while and says it; the next account begins after a quiet time, so
    // a stream that falls behind later is told too, and one that stays behind once a minute or so.
    const auto now = std::chrono::steady_clock::now();
    // Whole intervals jumped over: due 10.0, made for 12.5, interval 0.5 gives 5.
    const uint64_t skipped = madeFor > due ? static_cast<uint64_t>((madeFor - due) / interval) : 0;
    if (!m_behind)
    {
        if (skipped == 0 || (m_reports > 0 && std::chrono::duration<double>(now - m_reportedAt).count() <
                                                  m_pace.quietWallSeconds))
            return;
        m_behind = true;
        m_behindSince = now;
        m_made = 0;
        m_skipped = skipped;
        return;
    }
    ++m_made;
    m_skipped += skipped;
    const double wall = std::chrono::duration<double>(now - m_behindSince).count();
    if (wall < m_pace.accountWallSeconds)
        return;
    m_behind = false;
    m_reportedAt = now;
    // Sets per PLC second: 300 sets in 60 s at rate 2 make 2.5, which against an interval of 0.2
    // (nominal 5) is 50 %.
    const double made = m_made / (wall * m_rate), nominal = 1.0 / interval;
    char line[320];
    std::snprintf(
        line, sizeof line,
        "plcsim: %s fell behind%s at --rate %g and skipped %llu %s to stay in time; over the next %.0f s "
        "this machine made %.1f of its %.1f %s a PLC second (%.0f %%)",
        m_source.Name(), m_reports++ > 0 ? " again" : "", m_rate, static_cast<unsigned long long>(m_skipped),
        m_source.Unit(), wall, made, nominal, m_source.Unit(), 100.0 * made / nominal);
    if (m_reporter)
        m_reporter(line);
}

void CStreamWorker::Loop()
{
#ifdef __linux__
    // Named after its sensor, so top and perf show which stream a busy thread makes.
    pthread_setname_np(pthread_self(), ("plc " + std::string(m_source.Name())).substr(0, 15).c_str());
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    bool lowered = false;
    std::vector<MadeRecord> made;
    while (!m_stop)
    {
        if (m_live && !lowered)
        {
            Background();
            lowered = true;
        }
        double limit = 0.0;
        if (!Ready(limit))
        {
            if (!m_live)
                m_changed.wait(lock);
            else if (m_outboxBytes >= MaxOutboxBytes)
                m_changed.wait_for(lock, std::chrono::milliseconds(5));
            else
            {
                // PLC seconds become wall seconds: 2 s ahead at rate 4 is 0.5 s, cut to 0.1 so
                // that the clock is read again soon.
                const double wait = std::clamp((m_due - limit) / m_rate, 0.0002, 0.1);
                m_changed.wait_for(lock, std::chrono::duration<double>(wait));
            }
            continue;
        }
        // Kept from before the unlock, as Live may be called while the set is being made.
        const bool live = m_live;
        const double due = m_due;
        // Too far behind to catch up: the next set is made for now, and the account says so.
        const double t = live && limit - due > m_pace.slackWallSeconds * m_rate ? limit : due;
        double interval = 0.0;
        lock.unlock();
        made.clear();
        {
            std::lock_guard<std::mutex> source(m_sourceMutex);
            // The floor keeps m_due moving forward and the divisions in Lagging away from zero.
            interval = std::max(m_source.Interval(), 1e-4);
            m_source.Make(t, made);
        }
        lock.lock();
        // m_due moves and the records enter the outbox under one hold of the lock, so Collect
        // cannot see the new time without its records.
        m_due = t + interval;
        if (live)
            Lagging(due, t, interval);
        for (MadeRecord& r : made)
        {
            r.source = m_index;
            m_outboxBytes += r.bytes.size();
            m_outbox.push_back(std::move(r));
        }
        m_changed.notify_all();
        if (live && !made.empty() && m_wake)
        {
            // Called from a copy and without the lock, so the function may call Take, and Live may
            // replace m_wake meanwhile.
            const std::function<void()> wake = m_wake;
            lock.unlock();
            wake();
            lock.lock();
        }
    }
}

} // namespace plcsim
