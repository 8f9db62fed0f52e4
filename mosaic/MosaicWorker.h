#pragma once

#include "intake/RecordSinks.h"
#include "mosaic/MosaicJobs.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CMosaicSurvey;

// Fills a survey's mosaics and depth grid on a thread of its own. The feed's jobs are copied, on the
// caller's thread, into a ring of slots whose buffers are had once; the worker takes them in order. A
// job that finds the ring full is not taken, and counted: the caller is never held up, and nothing is
// dropped without a trace. The survey is the worker's alone while it runs; Run hands the worker a task
// on it (an export, drawing what changed).
class CMosaicWorker : public IMosaicJobs
{
public:
    static constexpr size_t DefaultSlots = 256;
    // A ping with more samples is brought to this many by averaging neighbours (its spacing grows to
    // match); a multibeam record of more beams keeps every n-th beam, its geometry alike.
    static constexpr uint32_t MaxSamples = 16384;
    static constexpr uint32_t MaxBeams = 2048;

    // The survey belongs to the worker from now on. Without start, jobs wait until RunPending (tests).
    CMosaicWorker(std::unique_ptr<CMosaicSurvey> survey, bool start = true, size_t slotCount = DefaultSlots);
    ~CMosaicWorker() override;
    CMosaicWorker(const CMosaicWorker&) = delete;
    CMosaicWorker& operator=(const CMosaicWorker&) = delete;

    void SideScan(const SideScanLine& line, const contactgeo::Pose& pose) override;
    void SideScanUnplaced(int sonar) override;
    void Geometry(const BeamGeometry& geometry) override;
    void SoundSpeed(double metresPerSecond) override;
    void Bathymetry(const MultibeamPing& ping, const contactgeo::Pose& pose,
                    const CNavigationTrack::Motion& motion) override;
    void BathymetryUnplaced() override;

    // Jobs the full ring could not take, since the start: side-scan pings, multibeam pings, others.
    uint64_t NotTakenPings() const { return m_notTakenPings.load(); }
    uint64_t NotTakenSoundings() const { return m_notTakenSoundings.load(); }
    uint64_t NotTakenOther() const { return m_notTakenOther.load(); }
    size_t Waiting() const;
    size_t Slots() const { return m_slots.size(); }

    // Runs task on the worker's thread after the jobs taken so far (on the caller's, from RunPending,
    // without a thread). The task is copied once; meant for the rare: an export, a picture.
    void Run(std::function<void(CMosaicSurvey&)> task);
    // Without a thread: does every job waiting, then the tasks, on the caller's thread.
    void RunPending();
    // Waits until every job and task given so far is done.
    void Drain();

    // Called on the worker's thread after a batch of jobs, with the survey (to publish what changed): at
    // most once every minInterval ms while jobs keep coming, and always once the ring is empty.
    void SetAfterBatch(std::function<void(CMosaicSurvey&)> after, int minIntervalMs = 0);

private:
    enum class Kind : uint8_t
    {
        SideScan,
        SideScanUnplaced,
        Geometry,
        SoundSpeed,
        Bathymetry,
        BathymetryUnplaced,
    };
    struct Slot
    {
        Kind kind = Kind::SideScan;
        int sonar = 0;
        SonarPing ping;
        QvTime time;
        uint32_t number = 0;
        uint32_t count = 0;
        double value = 0.0;
        contactgeo::Pose pose;
        CNavigationTrack::Motion motion;
        std::unique_ptr<unsigned char[]> samples;
        std::unique_ptr<float[]> first, second;
    };

    struct Task
    {
        uint64_t after = 0; // runs once this many jobs are done
        std::function<void(CMosaicSurvey&)> run;
    };

    // A free slot to fill, under the lock; null when the ring is full.
    Slot* Claim();
    void Commit();
    void Loop();
    // Does what waits, with the lock held by lock (let go while a job runs); until none is left, or
    // stop.
    void Work(std::unique_lock<std::mutex>& lock, bool untilStop);
    void Do(Slot& s);
    void CopyLine(const SideScanLine& line, Slot& s);

    std::unique_ptr<CMosaicSurvey> m_survey;
    std::vector<Slot> m_slots;
    mutable std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    size_t m_head = 0, m_count = 0; // the oldest waiting slot, how many wait
    bool m_busy = false;            // a slot is being worked on
    bool m_stop = false;
    uint64_t m_committed = 0, m_processed = 0;
    std::deque<Task> m_tasks;
    std::function<void(CMosaicSurvey&)> m_after;
    int m_afterInterval = 0;
    std::chrono::steady_clock::time_point m_afterLast{};
    std::atomic<uint64_t> m_notTakenPings{0}, m_notTakenSoundings{0}, m_notTakenOther{0};
    // The geometry last copied, so that a bathymetry record is thinned as its angles were.
    uint32_t m_geometryStep = 1;
    std::thread m_thread;
};
