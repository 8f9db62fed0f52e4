// One side-scan ping into the mosaic against its floor. The ping is the HF's at its 50 m range (2 000
// samples a side, 10 cm cells) on a survey line at 2 m/s and 14.7 pings a second, askew to the grid
// (030°, and 000° square to the grid), each filled back to the one before; the mosaic keeps every tile in
// memory, so the store's disk is left out. The floor writes the same number of cells, under the same nearest
// rule, one after the other from a table of values: what any mosaic must pay for its cells, without placing
// them. Both run in one process; the ratio of the medians (ping / floor) is printed at the end.
#include "contacts/ContactGeometry.h"
#include "intake/RecordSinks.h"
#include "mosaic/SideScanMosaic.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <iostream>
#include <map>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr double Deg = std::numbers::pi / 180.0;
constexpr double Lat0 = 56.412 * Deg, Lon0 = -5.486 * Deg;
constexpr uint32_t Samples = 2000;
constexpr uint32_t IntervalNs = 34333; // 51.5 m over 2 000 samples
constexpr double Step = 2.0 / 14.7;    // m between pings
constexpr int LinePings = 3600;        // 490 m of line, then it starts again

std::vector<unsigned char> Samples8()
{
    std::mt19937 rng(5);
    std::vector<unsigned char> v(2 * Samples);
    for (auto& s : v)
        s = static_cast<unsigned char>(40 + rng() % 90);
    return v;
}

std::map<std::string, double> g_medians;

struct Line
{
    std::vector<contactgeo::Pose> poses;
    std::vector<QvTime> times;
    explicit Line(double headingDeg)
    {
        for (int k = 0; k < LinePings; ++k)
        {
            contactgeo::Pose p;
            const double along = k * Step;
            contactgeo::Offset(Lat0, Lon0, along * std::cos(headingDeg * Deg),
                               along * std::sin(headingDeg * Deg), p.latitude, p.longitude);
            p.heading = headingDeg * Deg;
            p.altitude = 12.0;
            poses.push_back(p);
            QvTime t;
            t.year = 2026;
            t.day = 100;
            const double s = 3600.0 + k / 14.7;
            t.hours = uint8_t(s / 3600);
            t.minutes = uint8_t(std::fmod(s, 3600.0) / 60);
            t.seconds = float(std::fmod(s, 60.0));
            times.push_back(t);
        }
    }
};

void BM_PingIntoMosaic(benchmark::State& state)
{
    const Line line(double(state.range(0)));
    const std::vector<unsigned char> samples = Samples8();
    SideScanLine l;
    l.samples = samples.data();
    l.count = int(2 * Samples);
    l.ping.portSamples = l.ping.starboardSamples = Samples;
    l.ping.portIntervalNs = l.ping.starboardIntervalNs = IntervalNs;
    CSideScanMosaic::Options o;
    o.cellSize = 0.1;
    o.maxResidentTiles = 4096;
    CSideScanMosaic mosaic(o);
    int k = 0;
    for (auto _ : state)
    {
        l.ping.time = line.times[size_t(k)];
        benchmark::DoNotOptimize(mosaic.Add(l, line.poses[size_t(k)]));
        if (++k == LinePings)
        {
            k = 0;
            mosaic.Break();
        }
    }
    state.counters["cells/ping"] =
        double(mosaic.CellsOffered()) / double(std::max<uint64_t>(mosaic.Laid(), 1));
    state.SetItemsProcessed(state.iterations());
}

// The cells a ping offers, in order: about 2 x 485 across times 1.4 rows along.
void BM_Floor(benchmark::State& state)
{
    const int cells = int(state.range(0));
    std::vector<MosaicCell> tile(size_t(256) * 256 * 4);
    const std::vector<unsigned char> values = Samples8();
    for (auto _ : state)
    {
        MosaicCell* out = tile.data();
        for (int c = 0; c < cells; ++c)
        {
            const int b = c % 1000;
            const uint16_t rank = uint16_t(b + 1);
            MosaicCell& m = out[c];
            if (m.rank == 0 || rank < m.rank)
                m = {values[size_t(b)], 0, rank};
        }
        benchmark::ClobberMemory();
        // The next ping finds the cells empty again, as a new strip of seabed would be.
        std::fill(tile.begin(), tile.begin() + cells, MosaicCell{});
    }
    state.SetItemsProcessed(state.iterations());
}

class CMedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                g_medians[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }
};
} // namespace

// On a line of 030° a ping crosses some 485 rows of cells, on one of 000° two.
BENCHMARK(BM_PingIntoMosaic)->Arg(30)->Arg(0);
BENCHMARK(BM_Floor)->Arg(1360);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* heading : {"30", "0"})
    {
        const std::string ping = std::string("BM_PingIntoMosaic/") + heading;
        if (g_medians.count(ping) && g_medians.count("BM_Floor/1360"))
            std::cout << "ping at " << heading
                      << " degrees / floor: " << g_medians[ping] / g_medians["BM_Floor/1360"] << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
