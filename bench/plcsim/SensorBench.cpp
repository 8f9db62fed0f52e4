// What one record of each simulated stream costs to make, so the PLC's share of a core at a given rate can
// be worked out: pings per second times the time per ping.
#include "plcsim/EdgeTechSonar.h"
#include "plcsim/Multibeam.h"
#include "plcsim/Reports.h"
#include "plcsim/Scene.h"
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

static void BM_SideScanHfPing(benchmark::State& state)
{
    CSideScanSonar hf(TheWorld().scene, 11002, {10, 150, 50, 18, 40, 0.012, 30}, {"HF_540kHz_FM_2ms.spf"}, 1);
    double t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(hf.PingRecord(TheWorld().vehicle.At(t), {}, 1));
        t += 0.068;
    }
}
BENCHMARK(BM_SideScanHfPing);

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
