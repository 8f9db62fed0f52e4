// AddLine into a 600 x 500 side-scan picture against its floor: the block move of the two pixel buffers
// plus one row of resampling, written as plainly as it can be. The picture is put on screen through a
// surface that draws nothing, so the drawing cost is left out; the ratio is printed at the end of the run.
#include "waterfall/WaterfallImage.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <vector>

namespace
{
constexpr int Width = 600, Height = 500;

class CNullSurface : public CWaterfallSurface
{
public:
    bool Area(ImageRect& area) const override
    {
        area = ImageRect{0, 0, Width, Height};
        return true;
    }
    bool Present(const CDibBuffer&, int, const ImageRect&) override { return true; }
};

std::vector<uint8_t> Line(int n)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> v(n);
    for (auto& s : v)
        s = uint8_t(rng());
    return v;
}

void BM_AddLine(benchmark::State& state)
{
    const int n = int(state.range(0));
    CNullSurface surface;
    CWaterfallImage image;
    image.Init(&surface, 65536, 100, 2, 0);
    const std::vector<uint8_t> line = Line(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(image.AddLine(line.data(), n));
    state.SetItemsProcessed(state.iterations());
}

void BM_Floor(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<uint8_t> a(size_t(Width) * Height), b(size_t(Width) * Height);
    const std::vector<uint8_t> line = Line(n);
    // Bin edges worked out once: the floor pays only for the sums and one division a pixel.
    std::vector<int> edge(Width + 1);
    for (int x = 0; x <= Width; ++x)
        edge[x] = x * n / Width;
    for (auto _ : state)
    {
        std::memmove(a.data() + Width, a.data(), size_t(Width) * (Height - 1));
        std::memmove(b.data() + Width, b.data(), size_t(Width) * (Height - 1));
        std::memset(a.data(), 0, Width);
        std::memset(b.data(), 0, Width);
        // The mean of each bin.
        uint8_t* row = a.data();
        for (int x = 0; x < Width; ++x)
        {
            const int from = edge[x], to = edge[x + 1];
            unsigned sum = 0;
            for (int i = from; i < to; ++i)
                sum += line[i];
            row[x] = uint8_t(sum / unsigned(to - from));
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AddLine)->Arg(1000)->Arg(4000)->Arg(16000);
BENCHMARK(BM_Floor)->Arg(1000)->Arg(4000)->Arg(16000);

// Keeps the per-line times so the ratio can be printed after the table.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark; a single run stands for itself.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !times.count(r.run_name.str()))
                times[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nsamples  AddLine ns  floor ns  AddLine/floor\n";
    for (int n : {1000, 4000, 16000})
    {
        const auto add = reporter.times.find("BM_AddLine/" + std::to_string(n));
        const auto floor = reporter.times.find("BM_Floor/" + std::to_string(n));
        // Times are in ns per line.
        if (add != reporter.times.end() && floor != reporter.times.end() && floor->second > 0)
            std::cout << n << "  " << add->second << "  " << floor->second << "  "
                      << add->second / floor->second << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
