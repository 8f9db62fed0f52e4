// plcsim's survey made in the test's process, every navigation and side-scan record through the record
// road (the intake, as a player feeds it), and the road's receivers that the map needs.
#pragma once

#include "intake/RecordIntake.h"
#include "map/SurveyMap.h"
#include "plcsim/Simulator.h"

#include <functional>
#include <vector>

namespace plcsimfeed
{
// The road's receivers that the map needs: the navigation fixes and the side-scan pings.
class CMapFeed : public IDisplayRecords, public INavigationFixes
{
public:
    explicit CMapFeed(CSurveyMap& map) : m_map(map) {}
    void AddFix(const QvNavigation& nav) override
    {
        m_map.OnNavigation(nav);
        if (alsoFixes)
            alsoFixes->AddFix(nav);
    }
    void AddSonarPing(int index, const unsigned char* samples, int count, const SonarPing& ping) override
    {
        if (index > 1)
            return;
        SideScanLine line;
        line.sonar = index;
        line.samples = samples;
        line.count = count;
        line.ping = ping;
        m_map.OnSideScan(line);
        if (onPing)
            onPing(line);
    }
    // Where else the fixes go (the contacts' track), and who else sees each side-scan line.
    INavigationFixes* alsoFixes = nullptr;
    std::function<void(const SideScanLine&)> onPing;
    void AddSonarLine(int, const unsigned char*, int) override {}
    void ShowSonarRange(int, int) override {}
    void OnNavigation(const QvNavigation&) override {}
    void OnSonarSettings(const QvSonarSettings&) override {}
    void SetBeamSpacing(double) override {}
    void OnBeamAngles(const float*, uint32_t) override {}
    void OnBeamRanges(const float*, uint32_t) override {}
    void OnImageData(const unsigned char*, uint32_t, uint32_t) override {}

private:
    CSurveyMap& m_map;
};

// seconds of plcsim's survey (seed 1, no alarms); after each record, after(type) says whether to go on.
inline void Play(CRecordIntake& intake, double seconds, const std::function<bool(uint32_t)>& after)
{
    struct : plcsim::CPlcSimulator::ISink
    {
        void Send(plcsim::CPlcSimulator::ClientId, const std::vector<unsigned char>&, bool) override {}
        void Close(plcsim::CPlcSimulator::ClientId) override {}
    } sink;
    plcsim::SimConfig config;
    config.alarms = false;
    config.seed = 1;
    config.startUnix = 1775779200.0; // 2026-04-10
    plcsim::CPlcSimulator sim(config, &sink);
    bool go = true;
    sim.SetTap(
        [&](const std::vector<unsigned char>& record)
        {
            const uint32_t type = record.size() >= 36 ? QvGetU32(&record[32]) : 0;
            // The map takes navigation and side-scan; the rest of the road is tested elsewhere.
            if (!go || (type != 3100 && type != 3000))
                return;
            CRecordIntake::DataCallback(&intake, const_cast<unsigned char*>(record.data()),
                                        (unsigned long)record.size());
            intake.OnDataReady();
            go = after(type);
        });
    for (double t = 0.0; t <= seconds && go; t += 0.05)
        sim.Advance(t);
}
} // namespace plcsimfeed
