// The whole road of a sonar ping on screen: the library's data callback queues the record and posts
// 0x8004, the event loop delivers it, the intake decodes, scales and builds the line, and the waterfall
// window adds it and draws every 2nd (side-scan) or 5th (sub-bottom) line. Needs an X display (Xvfb).
#include "displays/DisplayManager.h"
#include "settings/DryEndConfig.h"
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/ProgramFolder.h"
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
// What the console's targets do for sonar lines: hand them to the display manager.
class CManagerTargets : public IIntakeTargets
{
public:
    explicit CManagerTargets(CDisplayManager& m) : m_manager(m) {}
    void AddSonarLine(int index, const unsigned char* samples, int count) override
    {
        m_manager.AddSonarLine(index, samples, count);
    }

private:
    CDisplayManager& m_manager;
};

// Stands for the console's event handler: one record per 0x8004.
class CNotify : public QObject
{
public:
    CRecordIntake* intake = nullptr;
    bool event(QEvent* e) override
    {
        if (e->type() == CAppMessageEvent::EventType() &&
            static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::DataReady)
        {
            intake->OnDataReady();
            return true;
        }
        return QObject::event(e);
    }
};

struct Road
{
    Road()
    {
        manager.SetWindowFactory(
            [](int index) -> CDisplayWindow*
            {
                if (index == 0 || index == 1)
                    return new CWaterfallDisplay(index);
                if (index == 2)
                    return new CSbpDisplay;
                return nullptr;
            });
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
        notify.intake = &intake;
        QApplication::processEvents();
    }
    CDisplayManager manager;
    CNotify notify;
    CManagerTargets targets{manager};
    CRecordIntake intake{&notify, &targets};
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
        road.manager.DestroyDisplays();
    }
    QDir(folder).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
