/*
 * Queues survey jobs from a caller's thread in a fixed ring of slots and carries them out in order
 * on a worker thread, or on the caller's when none was started. Each job method claims a slot,
 * copies its data in and commits it under one lock; Work takes slots from the head, lets go of the
 * lock while Do passes them to the survey, and frees them afterwards. Tasks wait in a list of
 * their own, each stamped with the number of jobs that must be done before it. One condition wakes
 * the worker, the other tells Drain that something has finished.
 */
#include "mosaic/MosaicWorker.h"

#include "mosaic/MosaicSurvey.h"

#include <algorithm>

// At least one slot is made, since the ring's arithmetic divides by their number. All buffers are
// in place before the thread starts, and the vector is never resized, so a reference to a slot
// stays good while the lock is let go.
CMosaicWorker::CMosaicWorker(std::unique_ptr<CMosaicSurvey> survey, bool start, size_t slotCount)
    : m_survey(std::move(survey)), m_slots(std::max<size_t>(slotCount, 1))
{
    for (Slot& s : m_slots)
    {
        s.samples = std::make_unique<unsigned char[]>(MaxSamples);
        s.first = std::make_unique<float[]>(MaxBeams);
        s.second = std::make_unique<float[]>(MaxBeams);
    }
    if (start)
        m_thread = std::thread([this] { Loop(); });
}

// Stopping is not abandoning: the worker looks at m_stop only when the ring is empty and no task
// is due, so everything queued is finished before the join returns. Without a thread, whatever
// still waits is discarded.
CMosaicWorker::~CMosaicWorker()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

size_t CMosaicWorker::Waiting() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_count;
}

// Only finds the slot; nothing counts as queued until Commit, so the caller must hold the lock
// from one to the other. With 4 slots, head 3 and 2 waiting, slots 3 and 0 are taken and (3 + 2) %
// 4 = 1 is the next.
CMosaicWorker::Slot* CMosaicWorker::Claim()
{
    // The slot being worked on is the one at the head; it stays counted until done.
    if (m_count >= m_slots.size())
        return nullptr;
    return &m_slots[(m_head + m_count) % m_slots.size()];
}

// m_committed never goes down, unlike m_count; Run uses it to fix a task's place among the jobs.
void CMosaicWorker::Commit()
{
    ++m_count;
    ++m_committed;
    m_wake.notify_one();
}

// Copies the samples into the slot's buffer, so the line's own need to last only for the call. A
// negative count is taken as 0.
void CMosaicWorker::CopyLine(const SideScanLine& line, Slot& s)
{
    s.sonar = line.sonar;
    s.ping = line.ping;
    const uint32_t n = uint32_t(std::max(line.count, 0));
    if (n <= MaxSamples)
    {
        std::copy(line.samples, line.samples + n, s.samples.get());
        s.count = n;
        return;
    }
    // Too long a ping: each side brought down by the same factor, neighbours averaged, nearest first
    // kept apart from the far end (port stays reversed).
    const uint32_t step = (n + MaxSamples - 1) / MaxSamples;
    // The step is rounded up so that the result fits. With 20000 samples a side, 40000 in all,
    // step is 3 and each side keeps 6666, or 13332 together.
    const uint32_t port = line.ping.portSamples / step, starboard = line.ping.starboardSamples / step;
    const unsigned char* in = line.samples;
    unsigned char* out = s.samples.get();
    // Adding half the step rounds to the nearest value: 10, 11 and 11 add up to 32, and (32 + 1) /
    // 3 gives 11.
    const auto mean = [step](const unsigned char* p)
    {
        uint32_t sum = 0;
        for (uint32_t k = 0; k < step; ++k)
            sum += p[k];
        return static_cast<unsigned char>((sum + step / 2) / step);
    };
    // Port is far range first: its nearest samples are its last.
    const uint32_t portStart = line.ping.portSamples - port * step;
    // Samples that don't fill a whole group are left out at the far end on both sides. In the
    // example above port starts at 20000 - 19998 = 2, and starboard leaves its last two unread.
    for (uint32_t i = 0; i < port; ++i)
        out[i] = mean(in + portStart + size_t(i) * step);
    for (uint32_t i = 0; i < starboard; ++i)
        out[port + i] = mean(in + line.ping.portSamples + size_t(i) * step);
    // Fewer samples at a proportionally longer interval cover the same range: 6666 samples at
    // three times the interval stand for 19998 of the 20000.
    s.ping.portSamples = port;
    s.ping.starboardSamples = starboard;
    s.ping.portIntervalNs *= step;
    s.ping.starboardIntervalNs *= step;
    s.count = port + starboard;
}

void CMosaicWorker::SideScan(const SideScanLine& line, const contactgeo::Pose& pose)
{
    std::lock_guard<std::mutex> g(m_lock);
    Slot* s = Claim();
    if (!s)
    {
        ++m_notTakenPings;
        return;
    }
    s->kind = Kind::SideScan;
    CopyLine(line, *s);
    s->pose = pose;
    Commit();
}

// An unplaced ping goes through the ring too, so the survey hears of it in its turn among the
// others.
void CMosaicWorker::SideScanUnplaced(int sonar)
{
    std::lock_guard<std::mutex> g(m_lock);
    Slot* s = Claim();
    if (!s)
    {
        ++m_notTakenPings;
        return;
    }
    s->kind = Kind::SideScanUnplaced;
    s->sonar = sonar;
    Commit();
}

void CMosaicWorker::Geometry(const BeamGeometry& geometry)
{
    std::lock_guard<std::mutex> g(m_lock);
    Slot* s = Claim();
    if (!s)
    {
        ++m_notTakenOther;
        return;
    }
    // 3000 beams give step 2 and beams 0, 2, 4 and so on, 1500 in all; up to 2048 beams are kept
    // whole. Zero beams would give step 0, so it is raised to 1.
    const uint32_t step = (geometry.count + MaxBeams - 1) / MaxBeams;
    m_geometryStep = std::max<uint32_t>(step, 1);
    s->kind = Kind::Geometry;
    s->time = geometry.time;
    s->count = 0;
    // If either array is null, the job is still queued, with no beams.
    if (geometry.along && geometry.across)
        for (uint32_t b = 0; b < geometry.count; b += m_geometryStep, ++s->count)
        {
            s->first[s->count] = geometry.along[b];
            s->second[s->count] = geometry.across[b];
        }
    Commit();
}

void CMosaicWorker::SoundSpeed(double metresPerSecond)
{
    std::lock_guard<std::mutex> g(m_lock);
    Slot* s = Claim();
    if (!s)
    {
        ++m_notTakenOther;
        return;
    }
    // Queued like a ping, so that the new speed reaches the survey after the jobs before it and
    // ahead of those that follow.
    s->kind = Kind::SoundSpeed;
    s->value = metresPerSecond;
    Commit();
}

void CMosaicWorker::Bathymetry(const MultibeamPing& ping, const contactgeo::Pose& pose,
                               const CNavigationTrack::Motion& motion)
{
    std::lock_guard<std::mutex> g(m_lock);
    Slot* s = Claim();
    if (!s)
    {
        ++m_notTakenSoundings;
        return;
    }
    s->kind = Kind::Bathymetry;
    s->time = ping.time;
    s->number = ping.number;
    s->count = 0;
    // Thinned as the geometry was: a record of another beam count is refused by the grid either way.
    const uint32_t step = std::max<uint32_t>((ping.count + MaxBeams - 1) / MaxBeams, 1);
    // Null times leave a record of zero beams, which is still handed on.
    if (ping.times)
        for (uint32_t b = 0; b < ping.count; b += step, ++s->count)
            s->first[s->count] = ping.times[b];
    s->pose = pose;
    s->motion = motion;
    Commit();
}

void CMosaicWorker::BathymetryUnplaced()
{
    std::lock_guard<std::mutex> g(m_lock);
    Slot* s = Claim();
    if (!s)
    {
        ++m_notTakenSoundings;
        return;
    }
    s->kind = Kind::BathymetryUnplaced;
    Commit();
}

// Called without the lock. Slots are reused, so fields of other kinds may hold old values, and
// each case reads only what its own job method filled in. The pointers passed on lead into the
// slot's buffers and are good only until the slot is freed after the call.
void CMosaicWorker::Do(Slot& s)
{
    CMosaicSurvey& survey = *m_survey;
    switch (s.kind)
    {
    case Kind::SideScan:
    {
        SideScanLine line;
        line.sonar = s.sonar;
        line.samples = s.samples.get();
        line.count = int(s.count);
        line.ping = s.ping;
        survey.SideScan(line, s.pose);
        break;
    }
    case Kind::SideScanUnplaced:
        survey.SideScanUnplaced(s.sonar);
        break;
    case Kind::Geometry:
    {
        BeamGeometry g;
        g.time = s.time;
        g.along = s.first.get();
        g.across = s.second.get();
        g.count = s.count;
        survey.Geometry(g);
        break;
    }
    case Kind::SoundSpeed:
        survey.SoundSpeed(s.value);
        break;
    case Kind::Bathymetry:
    {
        MultibeamPing p;
        p.time = s.time;
        p.number = s.number;
        p.times = s.first.get();
        p.count = s.count;
        survey.Bathymetry(p, s.pose, s.motion);
        break;
    }
    case Kind::BathymetryUnplaced:
        survey.BathymetryUnplaced();
        break;
    }
}

void CMosaicWorker::Work(std::unique_lock<std::mutex>& lock, bool untilStop)
{
    for (;;)
    {
        // Looking at the front is enough: tasks are added under the lock with a count that never
        // falls, so none behind it can be due sooner.
        if (!m_tasks.empty() && m_tasks.front().after <= m_processed)
        {
            std::function<void(CMosaicSurvey&)> task = std::move(m_tasks.front().run);
            m_tasks.pop_front();
            // The task has already left the list, so m_busy is all that tells Drain that it is
            // still running.
            m_busy = true;
            lock.unlock();
            task(*m_survey);
            lock.lock();
            m_busy = false;
            m_done.notify_all();
            continue;
        }
        if (m_count == 0)
        {
            if (!untilStop || m_stop)
                return;
            // A wake-up without cause does no harm, since the loop tests tasks, ring and stop
            // afresh.
            m_wake.wait(lock);
            continue;
        }
        // A batch: every slot waiting now, then what changed is published once.
        size_t batch = m_count;
        m_busy = true;
        while (batch-- > 0)
        {
            // The head moves on only after the job is done. Until then the slot stays counted, and
            // Claim can't hand it out while Do reads it without the lock.
            Slot& s = m_slots[m_head];
            lock.unlock();
            Do(s);
            lock.lock();
            m_head = (m_head + 1) % m_slots.size();
            --m_count;
            ++m_processed;
            // Leaves the batch early so that a due task runs exactly after the jobs given before
            // it, and not after later ones.
            if (!m_tasks.empty() && m_tasks.front().after <= m_processed)
                break;
        }
        const auto now = std::chrono::steady_clock::now();
        // With an interval of 200 ms, a batch ending 50 ms after the last call is passed over if
        // more jobs wait, but an empty ring calls regardless, so the last changes are not held
        // back.
        if (m_after && (m_count == 0 || now - m_afterLast >= std::chrono::milliseconds(m_afterInterval)))
        {
            m_afterLast = now;
            lock.unlock();
            m_after(*m_survey);
            lock.lock();
        }
        // Cleared only after the callback returns, so Drain waits for that as well.
        m_busy = false;
        m_done.notify_all();
    }
}

void CMosaicWorker::Loop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    Work(lock, true);
}

// Does nothing when a thread was started, because the survey is then that thread's to use.
void CMosaicWorker::RunPending()
{
    if (m_thread.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    Work(lock, false);
}

// If 7 jobs are committed and 5 done, the task is stamped 7 and runs after two more. Jobs the full
// ring turned away don't count.
void CMosaicWorker::Run(std::function<void(CMosaicSurvey&)> task)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_tasks.push_back({m_committed, std::move(task)});
    }
    m_wake.notify_one();
}

// Must not be called from a task or the after-batch callback on the worker's thread: m_busy is set
// there, and the wait would never end.
void CMosaicWorker::Drain()
{
    if (!m_thread.joinable())
    {
        RunPending();
        return;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [this] { return m_count == 0 && m_tasks.empty() && !m_busy; });
}

void CMosaicWorker::SetAfterBatch(std::function<void(CMosaicSurvey&)> after, int minIntervalMs)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_after = std::move(after);
    // A negative interval becomes 0, which means a call after each batch.
    m_afterInterval = std::max(minIntervalMs, 0);
}
