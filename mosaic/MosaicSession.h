#pragma once

#include "mosaic/MosaicExport.h"
#include "mosaic/MosaicSurvey.h"

#include <functional>
#include <memory>
#include <string>

class CMosaicFeed;
class CMosaicPictures;
class CMosaicWorker;
class CRecordSinks;
class CSurveyFrame;

// The console's mosaic of the survey under way, live or replayed: the feed on the GUI thread, the worker
// that fills the tiles, the pictures it hands over for the map, and the exports, which run on the worker
// so that the GUI thread never waits for the disk.
class CMosaicSession
{
public:
    // Publishing what changed at most this often while pings come (and once they stop).
    static constexpr int PublishEveryMs = 250;

    // storeParent: the folder the tile store goes under.
    CMosaicSession(const MosaicSurveyOptions& options, const std::string& storeParent = DataFolder());
    // The console's data folder: the folder of its settings file, "DryEndConfig.cfg".
    static std::string DataFolder();
    ~CMosaicSession();
    CMosaicSession(const CMosaicSession&) = delete;
    CMosaicSession& operator=(const CMosaicSession&) = delete;

    void SubscribeTo(CRecordSinks& sinks);
    void UnsubscribeFrom(CRecordSinks& sinks);
    // The map's frame, so that the mosaic's cells lie on its grid; only before the first ping.
    void SetFrame(const CSurveyFrame& frame);

    std::shared_ptr<CMosaicPictures> Pictures() const { return m_pictures; }
    // Why the tile store could not be had (empty when it is open): the mosaic then grows as far as
    // memory allows.
    const std::string& StoreError() const { return m_storeError; }

    // done runs on the worker's thread with the result.
    using Done = std::function<void(const mosaicexport::Result&)>;
    void ExportMosaic(int sonar, const std::string& path, Done done);
    void ExportDepth(const std::string& path, Done done);

    // What the operator should know in one line: the pings the worker could not take (it fell behind),
    // or empty.
    std::string BehindText() const;
    // The side-scan and multibeam pings the worker could not take, since the start.
    uint64_t NotTaken() const;
    // Waits until every ping given so far is laid and published (tests, the end of a replay).
    void Drain();

private:
    std::shared_ptr<CMosaicPictures> m_pictures;
    std::unique_ptr<CMosaicWorker> m_worker;
    std::unique_ptr<CMosaicFeed> m_feed;
    std::string m_storeError;
};
