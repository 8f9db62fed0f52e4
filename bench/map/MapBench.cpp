// The survey map's costs: one navigation fix and one side-scan ping into its layers, each against the
// floor of appending the same record to a vector; and one redraw of the map window's view at three
// zooms over 1 hour and over 24 hours of survey, steady (a new fix and ping a frame, as live) and
// whole (after a zoom). The redraw should not grow with the survey's length. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include "map/Chart.h"
#include "map/MapExport.h"
#include "map/MapView.h"
#include "map/SurveyMap.h"
#include "tests/map/ChartFixtures.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
constexpr double Pi = std::numbers::pi;
constexpr double Lat0 = 56.412, Lon0 = -5.486;
constexpr double MPerDegLat = 111320.0;
const double MPerDegLon = 111320.0 * std::cos(Lat0 * Pi / 180.0);

QvTime TimeAt(double t)
{
    QvTime s;
    s.year = 2026;
    s.day = uint16_t(100 + int(t / 86400.0));
    const double d = std::fmod(t, 86400.0);
    s.hours = uint8_t(d / 3600);
    s.minutes = uint8_t(std::fmod(d, 3600.0) / 60);
    s.seconds = float(std::fmod(d, 60.0));
    return s;
}

// Fix n of a survey of 500 m lines 40 m apart at 2 m/s, 10 fixes a second, half-circle turns.
QvNavigation Fix(long n)
{
    const double t = 0.1 * double(n), s = 2.0 * t;
    const double turn = Pi * 20.0, period = 500.0 + turn;
    const auto line = long(s / period);
    const double u = std::fmod(s, period);
    const bool up = line % 2 == 0;
    double east = line * 40.0, north = 0.0, heading = up ? 0.0 : Pi;
    if (u < 500.0)
        north = up ? u : 500.0 - u;
    else
    {
        const double a = (u - 500.0) / 20.0;
        east += 20.0 - 20.0 * std::cos(a);
        north = up ? 500.0 + 20.0 * std::sin(a) : -20.0 * std::sin(a);
        heading = up ? a : Pi + a;
    }
    QvNavigation nav;
    nav.stamp = TimeAt(t);
    nav.latitude = (Lat0 + north / MPerDegLat) * Pi / 180.0;
    nav.longitude = (Lon0 + east / MPerDegLon) * Pi / 180.0;
    nav.yaw = float(heading);
    nav.altitude = 12.0;
    nav.northingRate = float(2.0 * std::cos(heading));
    nav.eastingRate = float(2.0 * std::sin(heading));
    return nav;
}

SideScanLine Ping(long n)
{
    SideScanLine line;
    line.ping.time = TimeAt(0.1 * double(n) + 0.01);
    line.ping.number = uint32_t(n);
    line.ping.portSamples = line.ping.starboardSamples = 2500;
    line.ping.portIntervalNs = line.ping.starboardIntervalNs = 26667; // 50 m
    line.count = 5000;
    return line;
}

void BM_NavigationFixIntoMap(benchmark::State& state)
{
    CSurveyMap map;
    long n = 0;
    for (auto _ : state)
        map.OnNavigation(Fix(n++));
    state.counters["track_MB"] = double(map.Track().MemoryBytes()) / 1e6;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavigationFixIntoMap);

// The floor: the same record made and appended to a vector.
template <class Record, class Make> void Floor(benchmark::State& state, Make make)
{
    std::vector<Record> v;
    long n = 0;
    for (auto _ : state)
    {
        v.push_back(make(n++));
        benchmark::DoNotOptimize(v.back());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NavigationFixFloor(benchmark::State& state)
{
    Floor<QvNavigation>(state, Fix);
}
BENCHMARK(BM_NavigationFixFloor);

void BM_SideScanFootprintIntoMap(benchmark::State& state)
{
    CSurveyMap map;
    long n = 0;
    for (; n < 10; ++n)
        map.OnNavigation(Fix(n));
    for (auto _ : state)
    {
        // A fix before each ping, as the road brings them; the fix is timed apart below.
        state.PauseTiming();
        map.OnNavigation(Fix(n));
        state.ResumeTiming();
        map.OnSideScan(Ping(n++));
    }
    state.counters["cells_MB"] = double(map.Coverage().MemoryBytes()) / 1e6;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SideScanFootprintIntoMap);

void BM_SideScanFootprintFloor(benchmark::State& state)
{
    Floor<SideScanLine>(state, Ping);
}
BENCHMARK(BM_SideScanFootprintFloor);

// Maps of 1 and 24 hours, made once; next is the fix that continues the survey (every run goes on from
// where the last left it).
CSurveyMap& Survey(int hours, long*& next)
{
    static std::map<int, std::pair<std::unique_ptr<CSurveyMap>, long>> made;
    auto& m = made[hours];
    if (!m.first)
    {
        m.first = std::make_unique<CSurveyMap>();
        const long fixes = long(hours) * 36000;
        for (long n = 0; n < fixes; ++n)
        {
            m.first->OnNavigation(Fix(n));
            m.first->OnSideScan(Ping(n));
        }
        m.second = fixes;
    }
    next = &m.second;
    return *m.first;
}

// args: hours, metres a pixel x 100, whole (1) or steady (0).
void BM_MapRedraw(benchmark::State& state)
{
    long* next = nullptr;
    CSurveyMap& map = Survey(int(state.range(0)), next);
    const double mpp = state.range(1) / 100.0;
    const bool whole = state.range(2) != 0;
    CMapView view(map);
    view.resize(1000, 700);
    const auto& v = map.CurrentVehicle();
    view.SetViewport(v.e, v.n, mpp);
    // Live, the view follows the vehicle; after a zoom it stays where it was put.
    view.SetFollow(!whole);
    QImage target(view.size(), QImage::Format_RGB32);
    {
        QPainter p(&target);
        view.Draw(p);
    }
    const int full0 = view.FullRenders();
    long k = 0;
    for (auto _ : state)
    {
        if (whole)
            view.SetViewport(view.Viewport().centreE, view.Viewport().centreN, mpp * (k % 2 ? 1.0 : 1.001));
        else
        {
            // The survey goes on: one fix and one ping a frame (the copy of the map grows by them).
            map.OnNavigation(Fix(*next));
            map.OnSideScan(Ping((*next)++));
        }
        ++k;
        view.Tick();
        QPainter p(&target);
        view.Draw(p);
    }
    state.counters["full_renders"] = double(view.FullRenders() - full0);
    state.counters["track_points"] = double(map.Track().Count());
}
BENCHMARK(BM_MapRedraw)
    ->ArgsProduct({{1, 24}, {10, 100, 1000}, {0, 1}})
    ->ArgNames({"hours", "cm_per_px", "whole"})
    ->Unit(benchmark::kMicrosecond);
// The exports of a day's survey: the track (864 000 fixes with their times) and the coverage outline.
void BM_ExportDay(benchmark::State& state)
{
    long* next = nullptr;
    CSurveyMap& map = Survey(24, next);
    QTemporaryDir dir;
    const bool track = state.range(0) == 0;
    for (auto _ : state)
    {
        QString error;
        const QString path = dir.filePath(track ? "track.geojson" : "coverage.geojson");
        if (!(track ? mapexport::WriteTrack(map, path, error) : mapexport::WriteCoverage(map, path, error)))
            state.SkipWithError(error.toStdString().c_str());
        state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
    }
}
BENCHMARK(BM_ExportDay)->Arg(0)->Arg(1)->ArgName("coverage")->Unit(benchmark::kSecond)->Iterations(1);

// A chart of a million point features (soundings) under the survey: a whole redraw at a zoom that shows
// them all and at one that shows a few thousand.
void BM_MapRedrawMillionPointChart(benchmark::State& state)
{
    static std::shared_ptr<const Chart> chart;
    if (!chart)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("million.gpkg");
        const bool written = chartfixtures::Points(path, 1000000, Lon0, Lat0);
        auto c = std::make_shared<Chart>();
        QString error;
        if (!written || !chartreader::Read(path, 30, true, *c, error, [](double) { return true; }))
        {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        chart = c;
    }
    long* next = nullptr;
    CSurveyMap& map = Survey(1, next);
    const double mpp = state.range(0) / 100.0;
    CMapView view(map);
    view.resize(1000, 700);
    view.AddChart(chart);
    view.SetFollow(false);
    const double e = (chart->minE + chart->maxE) / 2.0, n = (chart->minN + chart->maxN) / 2.0;
    QImage target(view.size(), QImage::Format_RGB32);
    long k = 0;
    for (auto _ : state)
    {
        view.SetViewport(e, n, mpp * (k++ % 2 ? 1.0 : 1.001));
        QPainter p(&target);
        view.Draw(p);
    }
}
BENCHMARK(BM_MapRedrawMillionPointChart)
    ->Arg(100)
    ->Arg(10)
    ->ArgName("cm_per_px")
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
