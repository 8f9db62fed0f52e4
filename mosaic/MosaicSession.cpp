/*
 * Ties the feed, the worker and the pictures of one survey together. The constructor hands the
 * survey over to the worker, and from then on this class reaches it only through tasks given to
 * Run. Results come back by two ways: pictures published after batches, and the callbacks of the
 * exports.
 */
#include "mosaic/MosaicSession.h"

#include "mosaic/MosaicFeed.h"
#include "mosaic/MosaicPictures.h"
#include "mosaic/MosaicWorker.h"
#include "settings/DryEndConfig.h"

#include <filesystem>

// A settings path without a folder part gives an empty string.
std::string CMosaicSession::DataFolder()
{
    return std::filesystem::path(CDryEndConfig::FilePath()).parent_path().string();
}

CMosaicSession::CMosaicSession(const MosaicSurveyOptions& options, const std::string& storeParent)
    : m_pictures(std::make_shared<CMosaicPictures>())
{
    auto survey = std::make_unique<CMosaicSurvey>(options);
    // A store that fails to open does not stop the session. Callers tell failure by a non-empty
    // text, so one is supplied where the store gave none.
    if (!survey->OpenStore(storeParent, m_storeError) && m_storeError.empty())
        m_storeError = "no tile store";
    m_worker = std::make_unique<CMosaicWorker>(std::move(survey));
    std::shared_ptr<CMosaicPictures> pictures = m_pictures;
    // The task holds its own shared pointer instead of the session, so the pictures last as long
    // as either needs them.
    m_worker->SetAfterBatch([pictures](CMosaicSurvey& s) { pictures->Publish(s); }, PublishEveryMs);
    m_feed = std::make_unique<CMosaicFeed>(*m_worker);
}

CMosaicSession::~CMosaicSession()
{
    // The worker goes first: its thread may be in a task that uses the survey.
    m_feed.reset();
    // The feed was built with a reference to the worker, so it is destroyed while the worker still
    // exists.
    m_worker.reset();
}

void CMosaicSession::SubscribeTo(CRecordSinks& sinks)
{
    m_feed->SubscribeTo(sinks);
}

void CMosaicSession::UnsubscribeFrom(CRecordSinks& sinks)
{
    m_feed->UnsubscribeFrom(sinks);
}

void CMosaicSession::SetFrame(const CSurveyFrame& frame)
{
    if (!frame.IsSet())
        return;
    // The frame's PROJ objects are the worker's own copy, made on its thread.
    const int zone = frame.Zone();
    const bool north = frame.North();
    m_worker->Run(
        [zone, north](CMosaicSurvey& s)
        {
            // If the zone cannot be set, the survey is left to choose a frame from its first
            // usable ping. A survey that already has a frame refuses this one, and the refusal is
            // not reported.
            CSurveyFrame mine;
            if (mine.Set(zone, north))
                s.SetFrame(mine);
        });
}

// Path and callback are captured by value because the task may run after this call has returned. A
// sonar without a mosaic still reaches done, with a message in place of a file.
void CMosaicSession::ExportMosaic(int sonar, const std::string& path, Done done)
{
    m_worker->Run(
        [sonar, path, done](CMosaicSurvey& s)
        {
            mosaicexport::Result r;
            if (CSideScanMosaic* m = s.Mosaic(sonar))
                r = mosaicexport::WriteMosaic(*m, path);
            else
                r.message = "that sonar is not mosaicked";
            if (done)
                done(r);
        });
}

void CMosaicSession::ExportDepth(const std::string& path, Done done)
{
    m_worker->Run(
        [path, done](CMosaicSurvey& s)
        {
            mosaicexport::Result r;
            if (CDepthGrid* d = s.Depth())
                r = mosaicexport::WriteDepth(*d, path);
            else
                r.message = "no depth grid";
            if (done)
                done(r);
        });
}

// Both counts appear once either is above zero, for example "3 side-scan and 0 multibeam".
std::string CMosaicSession::BehindText() const
{
    const uint64_t pings = m_worker->NotTakenPings(), soundings = m_worker->NotTakenSoundings();
    if (pings == 0 && soundings == 0)
        return {};
    return "Mosaic behind: " + std::to_string(pings) + " side-scan and " + std::to_string(soundings) +
           " multibeam pings not taken";
}

uint64_t CMosaicSession::NotTaken() const
{
    return m_worker->NotTakenPings() + m_worker->NotTakenSoundings();
}

// The first wait lets the pings be laid; the explicit Publish then picks up what the timed one may
// not have shown yet, and the second wait sees that publication through.
void CMosaicSession::Drain()
{
    m_worker->Drain();
    std::shared_ptr<CMosaicPictures> pictures = m_pictures;
    m_worker->Run([pictures](CMosaicSurvey& s) { pictures->Publish(s); });
    m_worker->Drain();
}
