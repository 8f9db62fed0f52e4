// What one record of each simulated stream costs to make, so the PLC's share of a core at a given rate can
// be worked out: pings per second times the time per ping.
#include "plcsim/EdgeTechSonar.h"
#include "plcsim/Multibeam.h"
#include "plcsim/Reports.h"
#include "plcsim/Scene.h"
#include "plcsim/StreamWorker.h"
#include "plcsim/Vehicle.h"

#include <benchmark/benchmark.h>

using namespace plcsim;

namespace
{
struct World
{
    CScene scene{1};
    CVehicle vehicle{scene};
};
World& TheWorld()
{
    static World w;
    return w;
}
} // namespace

// The side-scans as plcsim runs them: both sides at once (arg 1) or one after the other (arg 0).
static void SideScanPing(benchmark::State& state, const SideScanModel& model, double interval)
{
    CSideScanSonar sonar(TheWorld().scene, 11002, model, {"HF_540kHz_FM_2ms.spf"}, 1);
    CTeam team(1);
    if (state.range(0))
        sonar.RunPartsWith([&](const std::vector<std::function<void()>>& jobs) { team.Run(jobs); });
    double t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sonar.PingRecord(TheWorld().vehicle.At(t), {}, 1));
        t += interval;
    }
}
static void BM_SideScanHfPing(benchmark::State& state)
{
    SideScanPing(state, {10, 150, 50, 18, 40, 0.012, 30}, 0.068);
}
BENCHMARK(BM_SideScanHfPing)->Arg(0)->Arg(1)->UseRealTime();
static void BM_SideScanLfPing(benchmark::State& state)
{
    SideScanPing(state, {25, 500, 75, 12, 50, 0.003, 15, 0.15, 0.35}, 0.102);
}
BENCHMARK(BM_SideScanLfPing)->Arg(0)->Arg(1)->UseRealTime();

static void BM_SubBottomPing(benchmark::State& state)
{
    CSubBottomProfiler sbp(TheWorld().scene, 11000, {"SB_2-16kHz_FM_20ms.spf"}, 1);
    double t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(sbp.PingRecord(TheWorld().vehicle.At(t), {}, 1));
        t += 0.25;
    }
}
BENCHMARK(BM_SubBottomPing);

static void BM_MultibeamPing(benchmark::State& state)
{
    CMultibeam mb(TheWorld().scene, MultibeamDevice, 1);
    double t = 0;
    for (auto _ : state)
    {
        const MultibeamPing ping = mb.Ping(TheWorld().vehicle.At(t));
        benchmark::DoNotOptimize(QvBuildBathymetry(MultibeamDevice, {}, ping.travelTimes, 1));
        benchmark::DoNotOptimize(
            QvBuildImagery(MultibeamDevice, {}, MultibeamBeams, MultibeamImageSamples, ping.image, 2));
        t += 0.25;
    }
}
BENCHMARK(BM_MultibeamPing);

static void BM_VehicleState(benchmark::State& state)
{
    double t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TheWorld().vehicle.At(t));
        t += 0.1;
    }
}
BENCHMARK(BM_VehicleState);

BENCHMARK_MAIN();
