// plcsim's survey made in the test's process, every navigation and side-scan record through the record
// road (the intake, as a player feeds it) into the sinks its receivers subscribe to.
#pragma once

#include "intake/RecordIntake.h"
#include "intake/RecordSinks.h"
#include "plcsim/Simulator.h"

#include <functional>
#include <vector>

namespace plcsimfeed
{
// Who else sees each side-scan line.
class CSideScanTap : public ISideScanSink
{
public:
    std::function<void(const SideScanLine&)> take;
    void OnSideScan(const SideScanLine& line) override
    {
        if (take)
            take(line);
    }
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
