// AddLine against its floor, in the default side-scan window and in a maximised one (1900 x 1100). The
// floor is the work any waterfall must do for a line, written as plainly as it can be: keep the line (one
// copy into a history slot), reduce it to the row by the mean of each bin with the bins worked out in
// advance, map the row through the brightness/contrast table into the shown row, and clear the two rows
// it writes. The picture goes to a surface that draws nothing, so the drawing cost is left out. Both run
// in one process; the ratios of the medians (AddLine / floor, and maximised / default) are printed at the
// end of the run.
#include "waterfall/WaterfallImage.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <vector>

namespace
{
// The default window's drawing area (302 x 257 dialog units less the menu bar), one as wide but as tall
// as a maximised one (the height alone), and a maximised one.
struct Window
{
    int width, height;
    const char* name;
};
constexpr Window Windows[] = {{453, 396, "default"}, {453, 1100, "tall"}, {1900, 1100, "maximised"}};
constexpr int WindowCount = 3;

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
    const Window& win = Windows[state.range(1)];
    CWaterfallImage image;
    image.Init(ImageRect{0, 0, win.width, win.height}, 65536, 100, 2, 0);
    image.SetContrast(20); // a mapping that is not the identity
    const std::vector<uint8_t> line = Line(n);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(image.AddLine(line.data(), n));
        // What the window asks after each line: is a paint due.
        benchmark::DoNotOptimize(image.TakePaint());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(win.name);
}

void BM_Floor(benchmark::State& state)
{
    const int n = int(state.range(0));
    const Window& win = Windows[state.range(1)];
    const int width = (win.width + 3) & ~3, rows = win.height;
    std::vector<uint8_t> raw(size_t(width) * rows), shown(size_t(width) * rows);
    std::vector<uint8_t> history(size_t(65536) * 100);
    const std::vector<uint8_t> line = Line(n);
    uint8_t levels[256];
    for (int v = 0; v < 256; ++v)
        levels[v] = uint8_t(255 - v);
    // Bins worked out once: the floor pays only for the sums and a multiplication a pixel (a stretch,
    // for lines shorter than the row, repeats the sample of each pixel). Every bin holds q or q + 1
    // samples: q are summed in a loop of fixed length, the last one without a branch.
    std::vector<uint32_t> edge(width + 1);
    for (int x = 0; x <= width; ++x)
        edge[x] =
            n > width ? uint32_t((uint64_t(x) * n + width - 1) / width) : uint32_t(uint64_t(x) * n / width);
    const uint32_t q = uint32_t(n / width);
    const double inverse[2] = {1.0 / std::max(q, 1u), 1.0 / (q + 1)};
    int r = 0, slot = 0;
    for (auto _ : state)
    {
        std::memcpy(history.data() + size_t(slot) * 65536, line.data(), size_t(n));
        slot = (slot + 1) % 100;
        r = r == 0 ? rows - 1 : r - 1;
        uint8_t* rawRow = raw.data() + size_t(r) * width;
        uint8_t* shownRow = shown.data() + size_t(r) * width;
        std::memset(rawRow, 0, size_t(width));
        std::memset(shownRow, 0, size_t(width));
        if (n > width)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* bin = line.data() + edge[x];
                const uint32_t extra = edge[x + 1] - edge[x] - q;
                uint32_t sum = bin[q - 1 + extra] * extra;
                for (uint32_t i = 0; i < q; ++i)
                    sum += bin[i];
                rawRow[x] = uint8_t((double(sum) + 0.5) * inverse[extra]);
            }
        else
            for (int x = 0; x < width; ++x)
                rawRow[x] = line[edge[x]];
        for (int x = 0; x < width; ++x)
            shownRow[x] = levels[rawRow[x]];
        benchmark::DoNotOptimize(rawRow);
        benchmark::DoNotOptimize(shownRow);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(win.name);
}

BENCHMARK(BM_AddLine)->ArgsProduct({{1000, 4000, 16000}, {0, 1, 2}});
BENCHMARK(BM_Floor)->ArgsProduct({{1000, 4000, 16000}, {0, 1, 2}});

// Keeps the per-line times so the ratios can be printed after the table.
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
    double Time(const char* bench, int n, int window) const
    {
        const auto it =
            times.find(std::string(bench) + "/" + std::to_string(n) + "/" + std::to_string(window));
        return it == times.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nsamples  window  AddLine ns  floor ns  AddLine/floor  AddLine/default window's\n";
    for (int n : {1000, 4000, 16000})
        for (int w = 0; w < WindowCount; ++w)
        {
            const double add = reporter.Time("BM_AddLine", n, w), floor = reporter.Time("BM_Floor", n, w);
            if (add <= 0 || floor <= 0)
                continue;
            std::cout << n << "  " << Windows[w].name << "  " << add << "  " << floor << "  " << add / floor;
            const double def = reporter.Time("BM_AddLine", n, 0);
            if (w > 0 && def > 0)
                std::cout << "  " << add / def;
            std::cout << "\n";
        }
    benchmark::Shutdown();
    return 0;
}
