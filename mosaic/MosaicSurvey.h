#pragma once

#include "map/SurveyFrame.h"
#include "mosaic/DepthGrid.h"
#include "mosaic/MosaicJobs.h"
#include "mosaic/SideScanMosaic.h"
#include "mosaic/TileStore.h"

#include <memory>
#include <string>

// What a survey is mosaicked with.
struct MosaicSurveyOptions
{
    bool sideScan[2] = {true, true}; // HF, LF
    SideScanMosaicOptions mosaic;    // the cell size (0: from each sonar's first ping) and the overlap rule
    bool depth = true;
    DepthGridOptions depthGrid;
};

struct MosaicSettings;
// The survey's options from the console's settings: both side-scans mosaicked (the map shows one), the
// cell sizes and the overlap rule as kept.
MosaicSurveyOptions SurveyOptionsFrom(const MosaicSettings& settings);

// The mosaics of both side-scans and the depth grid of one survey, in one frame (the first placed
// ping's, or one given), with one tile store. Takes what the feed hands on. One thread only.
class CMosaicSurvey : public IMosaicJobs
{
public:
    explicit CMosaicSurvey(const MosaicSurveyOptions& options = {});

    // The frame of a map the survey is drawn on; only before the first ping.
    bool SetFrame(const CSurveyFrame& frame);
    const CSurveyFrame& Frame() const { return m_frame; }
    // Tiles beyond the memory budget go to a store in a folder under parent. False (with the store's
    // reason) when it cannot be made: the survey then grows only as far as memory allows.
    bool OpenStore(const std::string& parent, std::string& error);
    CTileStore& Store() { return m_store; }

    void SideScan(const SideScanLine& line, const contactgeo::Pose& pose) override;
    void SideScanUnplaced(int sonar) override;
    void Geometry(const BeamGeometry& geometry) override;
    void SoundSpeed(double metresPerSecond) override;
    void Bathymetry(const MultibeamPing& ping, const contactgeo::Pose& pose,
                    const CNavigationTrack::Motion& motion) override;
    void BathymetryUnplaced() override;

    // sonar 0 HF, 1 LF; null when that sonar is not mosaicked.
    CSideScanMosaic* Mosaic(int sonar) { return sonar == 0 || sonar == 1 ? m_mosaic[sonar].get() : nullptr; }
    const CSideScanMosaic* Mosaic(int sonar) const
    {
        return sonar == 0 || sonar == 1 ? m_mosaic[sonar].get() : nullptr;
    }
    CDepthGrid* Depth() { return m_depth.get(); }
    const CDepthGrid* Depth() const { return m_depth.get(); }

private:
    bool EnsureFrame(const contactgeo::Pose& pose);

    CSurveyFrame m_frame;
    CTileStore m_store;
    std::unique_ptr<CSideScanMosaic> m_mosaic[2];
    std::unique_ptr<CDepthGrid> m_depth;
};
