// The whole road of a sonar ping on screen: the library's data callback queues the record and posts
// 0x8004, the event loop delivers it, the intake decodes, scales and builds the line into the sinks, and
// the waterfall window adds it and asks for a paint every 2nd (side-scan) or 5th (sub-bottom) line. Needs an
// X display (Xvfb).
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "settings/Settings.h"
#include "waterfall/SbpDisplay.h"
#include "waterfall/WaterfallDisplay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <random>

namespace
{
struct Road
{
    Road()
    {
        manager.SetWindowFactory([this](int index) -> CDisplayWindow*
                                 { return MakeProgramDisplay(index, config); });
        manager.CreateDisplays();
        for (int i = 0; i < 3; ++i)
        {
            manager.Display(i)->setGeometry(40 + 660 * i, 60, 640, 560);
            manager.ShowDisplay(i);
            QElapsedTimer waited;
            waited.start();
            while (!(manager.Display(i)->windowHandle() && manager.Display(i)->windowHandle()->isExposed()) &&
                   waited.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        SubscribeDisplays(sinks, manager);
        CRecordIntake::Receivers to;
        to.sinks = &sinks;
        intake.SetReceivers(to);
        QApplication::processEvents();
    }
    CSettings config;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CDisplayManager manager;
    CRecordSinks sinks;
    CRecordIntake intake{boxes, clock};
};

Road* g_road = nullptr;

std::vector<unsigned char> SideScanRecord(int samples)
{
    std::mt19937 rng(3);
    QvSideScanPing ping;
    ping.port.resize(samples);
    ping.starboard.resize(samples);
    for (int i = 0; i < samples; ++i)
    {
        ping.port[i] = uint16_t(rng() % 20000);
        ping.starboard[i] = uint16_t(rng() % 20000);
    }
    ping.portIntervalNs = ping.starboardIntervalNs = 20000;
    return QvBuildSideScan(11002, QvTime{}, ping);
}

std::vector<unsigned char> SubBottomRecord(int samples)
{
    std::mt19937 rng(5);
    QvSubBottomPing ping;
    ping.re.resize(samples);
    ping.im.resize(samples);
    for (int i = 0; i < samples; ++i)
    {
        ping.re[i] = int16_t(rng() % 8000);
        ping.im[i] = int16_t(rng() % 8000);
    }
    ping.intervalNs = 40000;
    return QvBuildSubBottom(11000, QvTime{}, ping);
}

void RunRoad(benchmark::State& state, std::vector<unsigned char> record)
{
    for (auto _ : state)
    {
        CRecordIntake::DataCallback(&g_road->intake, record.data(), record.size());
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RoadSideScanHf(benchmark::State& state)
{
    RunRoad(state, SideScanRecord(int(state.range(0))));
}
void BM_RoadSubBottom(benchmark::State& state)
{
    RunRoad(state, SubBottomRecord(int(state.range(0))));
}
// Samples per channel for the side-scan, complex samples for the sub-bottom profiler.
BENCHMARK(BM_RoadSideScanHf)->Arg(1000)->Arg(4000)->Arg(16000)->UseRealTime();
BENCHMARK(BM_RoadSubBottom)->Arg(2000)->Arg(8000)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    const QString folder = QDir::tempPath() + "/marl-road-bench/";
    QDir().mkpath(folder);
    platform::SetProgramFolder(folder.toStdString());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Road road;
        g_road = &road;
        benchmark::RunSpecifiedBenchmarks();
        g_road = nullptr;
        // The pings must have reached the pictures, or the figures above measure nothing.
        for (int i : {0, 2})
        {
            auto* w = static_cast<CWaterfallDisplay*>(road.manager.Display(i));
            std::printf("display %d: %u lines kept, %d paints\n", i, w->Image().History().Count(),
                        w->Canvas()->PaintCount());
        }
        UnsubscribeDisplays(road.sinks, road.manager);
        road.manager.DestroyDisplays();
    }
    QDir(folder).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
